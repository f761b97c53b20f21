/*
 * Keeps the chosen theme in the settings and resolves it to dark or light, asking the platform on
 * each call while the mode is "system".
 */
#include "ui/viewmodels/theme.hpp"

#include <QGuiApplication>
#include <QStringList>
#include <QStyleHints>

namespace skarvelin::ui {

namespace {

const QStringList THEME_MODES = {"system", "light", "dark"};

}  // namespace

bool system_prefers_dark() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application there are no style hints to ask, so dark is assumed.
    if (!app) return true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return app->styleHints()->colorScheme() != Qt::ColorScheme::Light;
#else
    // Qt before 6.5 cannot be asked: treated as dark.
    return true;
#endif
}

Theme::Theme(QSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    mode_ = settings_.value("ui/theme", "system").toString();
    // An unknown stored value falls back in memory only; the settings are not rewritten.
    if (!THEME_MODES.contains(mode_)) mode_ = "system";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app->styleHints(), &QStyleHints::colorSchemeChanged, this, &Theme::changed);
#endif
}

bool Theme::is_dark() const {
    if (mode_ == "dark") return true;
    if (mode_ == "light") return false;
    return system_prefers_dark();
}

void Theme::set_mode(const QString& mode) {
    // An unknown or repeated mode neither writes the settings nor emits changed.
    if (!THEME_MODES.contains(mode) || mode == mode_) return;
    mode_ = mode;
    settings_.setValue("ui/theme", mode);
    settings_.sync();
    Q_EMIT changed();
}

// On a dark platform in "system" mode this stores "light", which ends following the platform.
void Theme::toggle() { set_mode(is_dark() ? "light" : "dark"); }

}  // namespace skarvelin::ui
