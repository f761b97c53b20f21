// Loads the real views over the real view model, drives them through every
// page on generated files, and writes one window grab per page and theme into
// the folder given as argument. Exits with 1 on any QML warning.
//   build/tools/page_grabs OUT_DIR      (offscreen by default, or under Xvfb)
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "container/services.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "ui/desktop.hpp"
#include "ui/viewmodels/app_view_model.hpp"

using namespace skarvelin;
namespace t = skarvelin::testing;
namespace fs = std::filesystem;

namespace {

QStringList qml_warnings;

void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    bool from_qml = (context.file && QString(context.file).contains(".qml")) || message.contains(".qml:") ||
                    (context.category && (QString(context.category) == "qml" || QString(context.category) == "js"));
    if (type != QtDebugMsg && type != QtInfoMsg && from_qml) qml_warnings << message;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Saves to the folder that the tool writes to; never opens a real dialog.
class FixedDialogs : public ui::Dialogs {
public:
    explicit FixedDialogs(QString folder) : folder_(std::move(folder)) {}
    std::optional<QString> open_file(const QString&) override { return std::nullopt; }
    std::optional<QString> open_folder(const QString&) override { return std::nullopt; }
    std::optional<QString> save_file(const QString&, const QString& name) override { return folder_ + "/" + name; }
    std::optional<QString> save_clean_file(const QString&, const QString& path, const QString&) override {
        return folder_ + "/" + QFileInfo(path).fileName();
    }

private:
    QString folder_;
};

void settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qInstallMessageHandler(record);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: page_grabs PASTA_DE_SAIDA\n");
        return 2;
    }
    ui::load_fonts();
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(".");

    t::TempDir dir;
    fs::path photo = dir / "praia.jpg";
    t::write_file(photo, t::tiny_jpeg(64, 48));
    t::exiftool({"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-IFD0:Model=EOS 5D", "-GPS:GPSLatitude=22.9083",
                 "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=43.1964", "-GPS:GPSLongitudeRef=W",
                 "-IFD0:ImageDescription=/home/ana/Clientes/ACME/capa.psd", "-overwrite_original", "--",
                 photo.string()});
    fs::path folder = dir / "Documentos";
    fs::create_directories(folder / "contratos");
    t::write_file(folder / "relatorio.pdf", t::simple_pdf("/Author (Ana Souza) /Title (Relatório)"));
    t::write_file(folder / "contratos" / "contrato.docx",
                  t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator>"), t::app_xml("<Company>ACME</Company>")));
    t::write_file(folder / "notas.txt", "x");
    fs::copy_file(photo, folder / "foto.jpg");
    fs::path empty = dir / "Sem documentos";
    fs::create_directories(empty);
    t::write_file(empty / "lista.txt", "x");

    // One document at a time, so the cancelled run shows what it left.
    auto services = build_default(t::dev_exiftool(), 1);
    QSettings settings(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    auto dialogs = std::make_unique<FixedDialogs>(QString::fromStdString(dir.path().string()));
    ui::AppViewModel vm(*services, nullptr, std::move(dialogs), nullptr, &settings);
    auto engine = ui::create_engine(&vm);
    if (engine->rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    if (!window) return 1;

    auto grab = [&](const QString& name) {
        settle();
        QImage image = window->grabWindow();
        QString path = out.filePath(name + ".png");
        image.save(path);
        std::printf("%s\n", path.toLocal8Bit().constData());
    };
    for (const char* theme : {"dark", "light"}) {
        vm.setThemeMode(theme);
        vm.goHome();
        grab(QString("home-") + theme);
        // The busy state, seen while the analysis runs.
        auto busy = QObject::connect(&vm, &ui::AppViewModel::stateChanged, [&] {
            static QString seen;
            if (vm.busy() && seen != theme) {
                seen = theme;
                grab(QString("busy-") + theme);
            }
        });
        vm.analyzePath(QString::fromStdString(photo.string()));
        QObject::disconnect(busy);
        grab(QString("analysis-") + theme);
        vm.clean();
        grab(QString("result-") + theme);
        vm.saveClean();
        grab(QString("result-saved-") + theme);
        vm.scanFolder(QString::fromStdString(folder.string()));
        grab(QString("batch-scanned-") + theme);
        vm.startBatch();
        grab(QString("batch-finished-") + theme);
        vm.resetBatch();
        fs::remove_all(folder / "Skarvelin_Clean");
        // A run seen while it works, then cancelled after its first document.
        vm.scanFolder(QString::fromStdString(folder.string()));
        bool seen = false;
        auto during = QObject::connect(&vm, &ui::AppViewModel::batchChanged, [&] {
            if (seen || !vm.batchRunning() || vm.batchDone() != 1) return;
            seen = true;
            grab(QString("batch-running-") + theme);
            vm.cancelBatch();
            grab(QString("batch-cancelling-") + theme);
        });
        vm.startBatch();
        QObject::disconnect(during);
        grab(QString("batch-cancelled-") + theme);
        vm.resetBatch();
        fs::remove_all(folder / "Skarvelin_Clean");
        vm.scanFolder(QString::fromStdString(empty.string()));
        grab(QString("batch-empty-") + theme);
        vm.scanFolder(QString::fromStdString((dir / "sumiu").string()));
        grab(QString("batch-error-") + theme);
    }
    if (!qml_warnings.isEmpty()) {
        std::fprintf(stderr, "%lld QML warning(s)\n", static_cast<long long>(qml_warnings.size()));
        return 1;
    }
    return 0;
}
