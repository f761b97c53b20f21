/*
 * Runs the desktop interface from start to shutdown. run_desktop sets up the application, its
 * language, icon and fonts, builds the services if none were given, then creates the view model
 * and the QML engine that shows it. Each object uses those declared before it, so the order of the
 * locals is also what makes them go away in the right order. After the event loop ends, the thread
 * pool is drained before anything is destroyed.
 */
#include "ui/desktop.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QThreadPool>
#include <QUrl>

#include <iostream>

#include "app/qt_text.hpp"
#include "container/services.hpp"
#include "container/version.hpp"
#include "core/errors.hpp"
#include "infra/platform/app_paths.hpp"
#include "infra/platform/interrupts.hpp"
#include "ui/icon_provider.hpp"
#include "ui/portuguese_qt.hpp"
#include "ui/viewmodels/app_view_model.hpp"

namespace skarvelin::ui {

namespace {

QString resource_dir(const char* relative) {
    return QDir(app::from_path(app_paths().resource_root)).filePath(relative);
}

// Shows the engine's hidden windows again when the application is activated.
class ReopenOnActivate : public QObject {
public:
    // The engine is the parent, so the filter is deleted with it and engine_ does not outlive its
    // target.
    explicit ReopenOnActivate(QQmlApplicationEngine* engine) : QObject(engine), engine_(engine) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationActivate) {
            for (QObject* root : engine_->rootObjects()) {
                if (root->property("visible").toBool()) continue;
                root->setProperty("visible", true);
                if (auto* window = qobject_cast<QWindow*>(root)) {
                    window->raise();
                    window->requestActivate();
                }
            }
        }
        // The base class returns false, so the activation event still reaches the application.
        return QObject::eventFilter(watched, event);
    }

private:
    QQmlApplicationEngine* engine_;
};

}  // namespace

QString window_icon_path(const QString& icon_dir) {
    // The first existing file wins. With none the result is empty and run_desktop leaves the icon
    // unset.
    for (const char* name : {"Skarvelin.png", "Skarvelin-1024.png", "Skarvelin.icns"}) {
        QString path = QDir(icon_dir).filePath(name);
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

void load_fonts() {
    QDir fonts(resource_dir("resources/fonts"));
    if (!fonts.exists()) return;
    for (const QString& name : fonts.entryList({"*.ttf"}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    // Without the family, or without an application object, the default font stays as it was.
    if (QFontDatabase::families().contains("Geist") && QCoreApplication::instance()) {
        QFont font("Geist");
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
}

std::unique_ptr<QQmlApplicationEngine> create_engine(AppViewModel* app_vm) {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine->addImageProvider("icons", new IconProvider(resource_dir("resources/icons")));
    QString qml = resource_dir("ui/qml");
    engine->addImportPath(qml);
    // Set before load(), since Main.qml's bindings look up the name while it loads. The engine
    // does not own the view model: the caller must keep it alive longer than the engine.
    engine->rootContext()->setContextProperty("app", app_vm);
    engine->load(QUrl::fromLocalFile(QDir(qml).filePath("Main.qml")));
    return engine;
}

void install_macos_persistence(QApplication& app, QQmlApplicationEngine& engine) {
    // Otherwise closing the last window would end the event loop, leaving nothing to activate
    // again.
    app.setQuitOnLastWindowClosed(false);
    app.installEventFilter(new ReopenOnActivate(&engine));
}

int run_desktop(const std::vector<std::string>& args, std::unique_ptr<Services> services) {
    // A window closed by the session's end or a kill leaves no ExifTool and no
    // working files behind, as a command does.
    InterruptCleanup interrupts;
    // QApplication keeps using argc and argv for its whole life, so storage, argv and argc are
    // declared before it. It also needs at least one argument, hence the substitute name.
    std::vector<std::string> storage = args.empty() ? std::vector<std::string>{"skarvelin"} : args;
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    int argc = static_cast<int>(argv.size());
    QApplication app(argc, argv.data());
    QApplication::setApplicationName("Skarvelin");
    QApplication::setOrganizationName("Skarvelin");
    QApplication::setApplicationVersion(VERSION);
    // Ties the window to its menu entry (icon and name on Wayland docks).
    QGuiApplication::setDesktopFileName("io.github.skarvelin.Skarvelin");
    // Done before the engine exists, so that the first texts shown are already translated.
    speak_portuguese(app);
    if (QString icon = window_icon_path(resource_dir("resources/icon")); !icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));
    load_fonts();
    try {
        if (!services) services = build_default();
    } catch (const std::exception& e) {
        std::cerr << error_kind(std::current_exception()) << ": " << e.what() << "\n";
        return 1;
    }
    // The view model works on these services. It is declared after them and before the engine, so
    // the engine goes first and the services last.
    AppViewModel view_model(*services, QThreadPool::globalInstance());
    auto engine = create_engine(&view_model);
    // A Main.qml that fails to load leaves no root object, and the event loop would run without a
    // window.
    if (engine->rootObjects().isEmpty()) return 1;
    if (current_platform() == Platform::MacOS) install_macos_persistence(app, *engine);
    // A file or folder given at start (a file manager's "Abrir com") opens at once.
    if (storage.size() > 1) {
        // storage[0] is the program path, so the first file or folder is storage[1]; later ones
        // are not opened.
        QString path = QFile::decodeName(storage[1].c_str());
        if (QFileInfo(path).isDir())
            view_model.scanFolder(path);
        else
            view_model.analyzePath(path);
    }
    int status = QApplication::exec();
    // Running tasks hold references into the services: a batch stops after its
    // current document, and every task finishes before they go away.
    view_model.cancelBatch();
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

}  // namespace skarvelin::ui
