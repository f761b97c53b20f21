#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

namespace skarvelin::ui {

// Whether the platform reports anything but a light colour scheme.
bool system_prefers_dark();

// The colour theme: "system", "light" or "dark", kept in the settings under
// "ui/theme"; "system" follows the platform where Qt can tell.
class Theme : public QObject {
    Q_OBJECT
public:
    explicit Theme(QSettings& settings, QObject* parent = nullptr);

    QString mode() const { return mode_; }
    bool is_dark() const;
    void set_mode(const QString& mode);
    void toggle();

Q_SIGNALS:
    void changed();

private:
    QSettings& settings_;
    QString mode_;
};

}  // namespace skarvelin::ui
