// Loads the real views over the real view model, drives them through every
// page on generated files, and writes one window grab per page and theme into
// the folder given as argument. Exits with 1 on any QML warning.
//   build/tools/page_grabs OUT_DIR      (offscreen by default, or under Xvfb)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "container/services.hpp"
#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/open_packages.hpp"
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
    std::optional<QString> save_file(const QString&, const QString& path) override {
        return folder_ + "/" + QFileInfo(path).fileName();
    }
    std::optional<QString> save_clean_file(const QString&, const QString& path, const QString&) override {
        if (next_clean_save) return std::exchange(next_clean_save, std::nullopt);
        return folder_ + "/" + QFileInfo(path).fileName();
    }
    bool confirm(const QString&, const QString&, const QString&) override { return false; }
    std::optional<QString> next_clean_save;  // a destination the user types once

private:
    QString folder_;
};

// The item of that name among the visual children of `root`, at any depth.
QQuickItem* item_named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = item_named(child, name)) return found;
    return nullptr;
}

// Every visible button of the pages that the error bar or the notice covers, by text.
QStringList buttons_under(QQuickItem* root, const QString& cover) {
    QQuickItem* bar = item_named(root, cover);
    if (!bar || !bar->isVisible()) return {};
    QRectF bar_rect = bar->mapRectToScene(bar->boundingRect());
    QStringList covered;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item == bar || !item->isVisible()) return;
        if (QString(item->metaObject()->className()).startsWith("ActionButton") &&
            item->mapRectToScene(item->boundingRect()).intersects(bar_rect))
            covered << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return covered;
}

// Where each visible button of the pages stands, by text, in scene coordinates.
std::map<QString, QRectF> button_places(QQuickItem* root) {
    std::map<QString, QRectF> places;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (QString(item->metaObject()->className()).startsWith("ActionButton"))
            places[item->property("text").toString()] = item->mapRectToScene(item->boundingRect());
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return places;
}

// Compiles pt_BR into a private folder and makes it the process's locale, as
// a Brazilian desktop has it; false when the system cannot build it.
bool use_brazilian_locale(const fs::path& folder) {
    ChildResult r = run_child({"localedef", "-i", "pt_BR", "-f", "UTF-8", (folder / "pt_BR.UTF-8").string()}, {}, 120);
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    return r.status == 0 && std::setlocale(LC_ALL, "") != nullptr;
}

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
    if (argc < 2) {
        std::fprintf(stderr, "uso: page_grabs PASTA_DE_SAIDA\n");
        return 2;
    }
    // The whole run under a Brazilian locale, which the application adopts.
    t::TempDir locales;
    bool brazilian = use_brazilian_locale(locales.path());
    if (!brazilian) std::fprintf(stderr, "pt_BR indisponível: relatório sob o locale do sistema\n");
    QApplication app(argc, argv);
    ui::load_fonts();
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(".");

    t::TempDir dir;
    int failures = 0;
    fs::path photo = dir / "praia.jpg";
    t::write_file(photo, t::tiny_jpeg(64, 48));
    t::exiftool({"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-IFD0:Model=EOS 5D", "-GPS:GPSLatitude=22.9083",
                 "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=43.1964", "-GPS:GPSLongitudeRef=W",
                 "-IPTC:City=Rio de Janeiro", "-IFD0:ImageDescription=/home/ana/Clientes/ACME/capa.psd",
                 "-overwrite_original", "--", photo.string()});
    fs::path folder = dir / "Documentos";
    fs::create_directories(folder / "contratos");
    t::write_file(folder / "relatorio.pdf", t::simple_pdf("/Author (Ana Souza) /Title (Relatório)"));
    t::write_file(
        folder / "contratos" / "contrato.docx",
        t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator>"), t::app_xml("<Company>ACME</Company>")));
    // Cleaned with its comment's text kept: its row says so.
    t::write_file(folder / "ata.odt", t::opendocument_with_metadata("odt"));
    t::write_file(folder / "notas.txt", "x");
    fs::copy_file(photo, folder / "foto.jpg");
    fs::path hidden = dir / "contrato-com-vinculos.docx";
    t::write_file(hidden, t::docx_with_hidden_data());
    fs::path camera = dir / "retrato.jpg";
    t::write_file(camera, t::jpeg_with_metadata());
    std::string whole_photo = t::read_file(photo);
    fs::path damaged = dir / "foto-cortada.jpg";
    t::write_file(damaged, whole_photo.substr(0, whole_photo.size() - 40));
    // The company's name also names the document's styles: cleaned, and said.
    fs::path styled = dir / "proposta.docx";
    t::write_file(
        styled,
        t::make_office("docx", t::core_xml("<dc:creator>Ana Souza</dc:creator>"), t::app_xml("<Company>ACME</Company>"),
                       {{"word/styles.xml",
                         "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"T\"><w:name "
                         "w:val=\"ACME Título\"/></w:style></w:styles>"}}));
    // An author's name where cleaning should have emptied it: refused, saying where.
    fs::path leaky = dir / "parecer.pdf";
    t::write_file(leaky, t::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Revisor (Ana Souza) >>",
                                      "<< /Author (Ana Souza) >>"},
                                     "/Info 4 0 R"));
    fs::path empty = dir / "Sem documentos";
    fs::create_directories(empty);
    t::write_file(empty / "lista.txt", "x");

    // One document at a time, so the cancelled run shows what it left.
    auto services = build_default(t::dev_exiftool(), 1);
    QSettings settings(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    auto dialogs = std::make_unique<FixedDialogs>(QString::fromStdString(dir.path().string()));
    FixedDialogs* chooser = dialogs.get();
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
        // A damaged file: said so, never called clean.
        vm.analyzePath(QString::fromStdString(damaged.string()));
        grab(QString("damaged-") + theme);
        vm.dismissError();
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
        if (std::string(theme) == "dark") {
            // The report as a Brazilian desktop writes it: points, not commas.
            vm.exportReport();
            fs::path report = dir / "relatorio_praia.txt";
            fs::copy_file(report, fs::path(out.filePath("relatorio-pt_BR.txt").toStdString()),
                          fs::copy_options::overwrite_existing);
            if (t::read_file(report).find("Coordenadas decimais: -22.908300, -43.196400") == std::string::npos) {
                std::fprintf(stderr, "relatório sem as coordenadas decimais com ponto\n");
                ++failures;
            }
        }
        vm.clean();
        grab(QString("result-") + theme);
        // A destination refused after the dialog: the error bar with the page's buttons.
        chooser->next_clean_save = QString::fromStdString(photo.string());
        vm.saveClean();
        grab(QString("result-error-") + theme);
        if (QStringList covered = buttons_under(window->contentItem(), "errorBar"); !covered.isEmpty()) {
            std::fprintf(stderr, "a barra de erro cobre: %s\n", covered.join(", ").toLocal8Bit().constData());
            ++failures;
        }
        vm.dismissError();
        vm.saveClean();
        grab(QString("result-saved-") + theme);
        // A notice moves nothing: every button stands where it stands without it.
        if (QQuickItem* notice = item_named(window->contentItem(), "toast")) {
            auto with_notice = button_places(window->contentItem());
            notice->setProperty("opacity", 0.0);
            QElapsedTimer fading;  // the notice fades out before it is gone
            fading.start();
            while (notice->isVisible() && fading.elapsed() < 2000) QCoreApplication::processEvents();
            window->grabWindow();  // lays the page out again, as a frame would
            if (button_places(window->contentItem()) != with_notice) {
                std::fprintf(stderr, "o aviso moveu os botões da página\n");
                ++failures;
            }
        }
        if (QStringList covered = buttons_under(window->contentItem(), "toast"); !covered.isEmpty()) {
            std::fprintf(stderr, "o aviso cobre: %s\n", covered.join(", ").toLocal8Bit().constData());
            ++failures;
        }
        vm.analyzePath(QString::fromStdString(camera.string()));
        grab(QString("analysis-camera-") + theme);
        // The end of the list: the technical details, folded.
        if (auto* list = engine->rootObjects().first()->findChild<QQuickItem*>("fields")) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            grab(QString("analysis-camera-end-") + theme);
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        }
        vm.analyzePath(QString::fromStdString(hidden.string()));
        grab(QString("analysis-hidden-") + theme);
        // Focus reaching the list (as Tab gives it) marks a row at once.
        if (auto* list = engine->rootObjects().first()->findChild<QQuickItem*>("fields")) {
            list->setProperty("currentIndex", -1);
            list->forceActiveFocus(Qt::TabFocusReason);
            grab(QString("analysis-focus-") + theme);
            if (list->property("currentIndex").toInt() < 0) {
                std::fprintf(stderr, "a lista recebe o foco sem marcar uma linha\n");
                ++failures;
            }
            list->setFocus(false);
        }
        vm.clean();
        grab(QString("result-partial-") + theme);
        vm.discardClean();
        vm.analyzePath(QString::fromStdString(styled.string()));
        vm.clean();
        grab(QString("result-kept-") + theme);
        vm.discardClean();
        vm.analyzePath(QString::fromStdString(leaky.string()));
        vm.clean();
        grab(QString("clean-refused-") + theme);
        vm.dismissError();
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
    // The smallest window the program allows and a full-HD one, on the pages
    // that hold the most: the analysis and the batch's end.
    for (QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        window->resize(size);
        QString tag = QString("-%1x%2").arg(size.width()).arg(size.height());
        vm.analyzePath(QString::fromStdString(hidden.string()));
        grab("analysis" + tag);
        vm.scanFolder(QString::fromStdString(folder.string()));
        vm.startBatch();
        grab("batch-finished" + tag);
        vm.resetBatch();
        fs::remove_all(folder / "Skarvelin_Clean");
    }
    if (failures) return 1;
    if (!qml_warnings.isEmpty()) {
        std::fprintf(stderr, "%lld QML warning(s)\n", static_cast<long long>(qml_warnings.size()));
        return 1;
    }
    return 0;
}
