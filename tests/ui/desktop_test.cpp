#include "ui/desktop.hpp"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QVariant>
#include <gtest/gtest.h>

#include "support/fixtures.hpp"
#include "ui/viewmodels/app_view_model.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;

TEST(StartUp, QtsOwnTextsArePortuguese) {
    EXPECT_EQ(load_qt_translations(*QCoreApplication::instance()), 2);
    // A button of every file dialog and of the replace question.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    QString replace = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    EXPECT_TRUE(replace.startsWith(QString::fromUtf8("%1 já existe."))) << replace.toStdString();
}

TEST(StartUp, WindowIconSearchOrder) {
    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
    EXPECT_EQ(window_icon_path(folder), "");
    testing::write_file(dir / "Skarvelin.icns", "x");
    EXPECT_TRUE(window_icon_path(folder).endsWith("Skarvelin.icns"));
    testing::write_file(dir / "Skarvelin-1024.png", "x");
    EXPECT_TRUE(window_icon_path(folder).endsWith("Skarvelin-1024.png"));
    testing::write_file(dir / "Skarvelin.png", "x");
    EXPECT_TRUE(window_icon_path(folder).endsWith("Skarvelin.png"));
}

TEST(StartUp, ActivationShowsAHiddenWindowAgain) {
    TempDir dir;
    QSettings settings(QString::fromStdString((dir / "s.ini").string()), QSettings::IniFormat);
    Services none;
    AppViewModel vm(none, nullptr, nullptr, nullptr, &settings);
    auto engine = create_engine(&vm);
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    QObject* window = engine->rootObjects().first();
    EXPECT_TRUE(window->property("visible").toBool());
    install_macos_persistence(*qApp, *engine);
    EXPECT_FALSE(qApp->quitOnLastWindowClosed());
    window->setProperty("visible", false);
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &activate);
    EXPECT_TRUE(window->property("visible").toBool());
    qApp->setQuitOnLastWindowClosed(true);
}

}  // namespace
}  // namespace skarvelin::ui
