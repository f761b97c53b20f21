/*
 * Answers the QML engine's icon requests by recolouring an SVG file and drawing it into a square
 * image. The name, colour and edge length form the cache key, and one mutex covers both the lookup
 * and the drawing.
 */
#include "ui/icon_provider.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace skarvelin::ui {

IconProvider::IconProvider(QString icons_dir)
    : QQuickImageProvider(QQuickImageProvider::Image), icons_dir_(std::move(icons_dir)) {}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    qsizetype slash = id.indexOf('/');
    QString name = slash < 0 ? id : id.left(slash);
    QString colour = slash < 0 ? QString() : id.mid(slash + 1);
    // A request of 32 by 16 gives a 32 by 32 image; one without a usable width gives 48 by 48.
    int edge = requested_size.isValid() && requested_size.width() > 0 ? requested_size.width() : 48;
    // The null characters keep the parts apart: without them "ab" with "c" and "a" with "bc" would
    // share a key.
    QString key = name + QChar(0) + colour + QChar(0) + QString::number(edge);

    // Held while drawing too, so threads asking for the same icon draw it once.
    QMutexLocker lock(&mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Only the last path component names a file: nothing outside the folder.
        QFile file(QDir(icons_dir_).filePath(QFileInfo(name).fileName() + ".svg"));
        if (!QFileInfo(name).fileName().isEmpty() && file.open(QIODevice::ReadOnly)) {
            ++files_read_;
            QString svg = QString::fromUtf8(file.readAll());
            // "name/FF0000" draws in #FF0000; a bare "name" gets #0F172A.
            svg.replace("currentColor", "#" + (colour.isEmpty() ? QStringLiteral("0F172A") : colour));
            QSvgRenderer renderer(svg.toUtf8());
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            renderer.render(&painter);
        }
        // An icon that could not be read is cached as well, as a transparent image, so its file is
        // not tried again.
        it = cache_.insert(key, image);
    }
    if (size) *size = it->size();
    return *it;
}

}  // namespace skarvelin::ui
