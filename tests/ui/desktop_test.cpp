/*
 * Checks what the desktop sets up before anyone uses the window: Qt's own texts and file list in
 * Portuguese, the icon picked from a folder, and the window coming back on activation. The
 * language checks go through state shared by the whole process, so the setup call comes before any
 * lookup, and the activation test puts back the quit setting it changes. Files and settings live
 * in a temporary folder per test.
 */
#include "ui/desktop.hpp"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QThread>
#include <QVariant>
#include <gtest/gtest.h>

#include "support/fixtures.hpp"
#include "ui/portuguese_qt.hpp"
#include "ui/viewmodels/app_view_model.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// ctest runs the window's tests under LANG=C.UTF-8: Qt's own words and forms
// are Portuguese all the same.
TEST(StartUp, QtsOwnTextsArePortugueseWhateverTheSystemSays) {
    // translate() and a default-built QLocale both read application-wide state, so this has to run
    // before the lookups below.
    EXPECT_EQ(speak_portuguese(*QCoreApplication::instance()), 2);
    EXPECT_EQ(QLocale().name(), "pt_BR");
    // A button of every file dialog, the replace question, and a text the catalogue lacks.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    // translate() fills in no arguments, so the result still holds a literal %1.
    QString replace = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    EXPECT_TRUE(replace.startsWith(QString::fromUtf8("%1 já existe."))) << replace.toStdString();
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), "Pasta");

    // Qt's own file dialog lists a folder and a file as the program writes sizes and dates.
    TempDir dir;
    fs::create_directories(dir / "fotos");
    // 30000 bytes / 1024 = 29.297, shown below as "29,3 KB" with a decimal comma.
    testing::write_file(dir / "contrato.pdf", std::string(30000, 'x'));
    QFile file(QString::fromStdString((dir / "contrato.pdf").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt sets a file time on an open file, hence the open() before it. The fixed local time makes
    // the date column predictable.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(22, 5)), QFileDevice::FileModificationTime));
    file.close();
    QFileDialog dialog(nullptr, "Selecionar arquivo", QString::fromStdString(dir.path().string()));
    // Keeps Qt's own widget dialog, whose models are read below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    portuguese_file_list(dialog);
    QAbstractProxyModel* list = dialog.proxyModel();
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
    ASSERT_NE(files, nullptr);
    // Maps the file's source index to its row in the proxy, then swaps in column n under the same
    // parent.
    auto column = [&](const fs::path& path, int n) {
        QModelIndex row = list->mapFromSource(files->index(QString::fromStdString(path.string())));
        return list->index(row.row(), n, row.parent()).data().toString();
    };
    // The list is read in the background.
    for (int i = 0; i < 100 && column(dir / "contrato.pdf", 1).isEmpty(); ++i) {
        // Lets the model's queued results arrive. After 100 rounds the loop gives up and the
        // checks below fail.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_EQ(column(dir / "contrato.pdf", 1), "29,3 KB");
    EXPECT_EQ(column(dir / "contrato.pdf", 2), "Documento PDF");
    EXPECT_EQ(column(dir / "contrato.pdf", 3), "17/12/2026 22:05");
    EXPECT_EQ(column(dir / "fotos", 2), "Pasta");
    EXPECT_EQ(column(dir / "fotos", 1), "");
}

TEST(StartUp, WindowIconSearchOrder) {
    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
    // Files are added from last choice to first, so each new one must win over those already
    // there.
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
    // sendEvent() delivers before it returns, so the window can be checked at once.
    QCoreApplication::sendEvent(qApp, &activate);
    EXPECT_TRUE(window->property("visible").toBool());
    // qApp is shared by the tests of this process, so the default is restored.
    qApp->setQuitOnLastWindowClosed(true);
}

}  // namespace
}  // namespace skarvelin::ui
