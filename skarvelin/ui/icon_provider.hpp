#pragma once

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

#include <atomic>

namespace skarvelin::ui {

// Draws the monochrome SVG icons of resources/icons in any colour:
// "image://icons/{name}/{rrggbb}". Images are cached for the engine's life;
// the engine may call from its image-loading threads.
class IconProvider : public QQuickImageProvider {
public:
    explicit IconProvider(QString icons_dir);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
    int files_read() const { return files_read_.load(); }

private:
    QString icons_dir_;
    QMutex mutex_;
    QHash<QString, QImage> cache_;
    std::atomic<int> files_read_{0};
};

}  // namespace skarvelin::ui
