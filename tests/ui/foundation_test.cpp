/*
 * Exercises the Qt layer from task delivery up to a loaded window, taking in list models, text and
 * path helpers, icons, theme and start-up. Models are filled through a set call and then read by
 * row and role name. Tasks and view models report back through signals: inline tests can check
 * results right after the call, while the pool test has to spin an event loop first. Tests that
 * build a view model give it an ini file in a temporary folder, which keeps them apart from the
 * user's settings. The application object is shared, so the last test restores the flag it changes
 * there.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QEventLoop>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QColor>

#include "app/qt_text.hpp"
#include "app/task.hpp"
#include "core/analyzer.hpp"
#include "core/errors.hpp"
#include "support/fixtures.hpp"
#include "ui/desktop.hpp"
#include "ui/icon_provider.hpp"
#include "ui/viewmodels/app_view_model.hpp"
#include "ui/viewmodels/list_models.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;

// Runs the event loop until `done` holds or a few seconds pass.
bool wait_for(const std::function<bool()>& done, int ms = 10000) {
    // Spinning a loop, rather than sleeping, is what lets queued signals reach this thread and
    // make `done` true. The condition is first looked at on a timer tick, so even a condition that
    // already holds costs about 5 ms.
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    timer.start(5);
    // The loop is the receiver, so when `done` ends the wait early and the loop is destroyed, Qt
    // drops this pending call with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more because the loop may have ended through the deadline; the answer tells the
    // two endings apart.
    return done();
}

// A runner built without a pool calls the function in the submitting thread, and its direct
// connections deliver the result before submit() returns. That is why the checks need no event
// loop.
TEST(Runner, InlineModeRunsBeforeSubmitReturns) {
    app::Runner runner;
    EXPECT_FALSE(runner.is_async());
    EXPECT_EQ(runner.connection_type(), Qt::DirectConnection);
    auto task = std::make_shared<app::Task>([](app::Task&) { return QVariant(42); });
    int finished = 0, failed = 0;
    // Adding instead of assigning makes a repeated delivery visible: two would give 84.
    QObject::connect(task->signals(), &app::TaskSignals::finished, [&](const QVariant& v) { finished += v.toInt(); });
    QObject::connect(task->signals(), &app::TaskSignals::failed, [&] { ++failed; });
    runner.submit(task);
    EXPECT_EQ(finished, 42);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(runner.active_count(), 0);
}

// An exception leaving the task's function becomes the failed signal with two texts. The user's
// sentence is a general one, while the technical text holds the type name, the message and a line
// break.
TEST(Runner, FailuresCarryTheUserMessageAndTheTechnicalText) {
    app::Runner runner;
    auto task = std::make_shared<app::Task>([](app::Task&) -> QVariant { throw FileAccessError("Arquivo vazio: a.pdf"); });
    QString user, technical;
    int finished = 0;
    QObject::connect(task->signals(), &app::TaskSignals::finished, [&] { ++finished; });
    QObject::connect(task->signals(), &app::TaskSignals::failed, [&](const QString& u, const QString& t) {
        user = u;
        technical = t;
    });
    runner.submit(task);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(user, "Não foi possível acessar este arquivo.");
    // Just the start is compared, so whatever follows the first line break stays free to change.
    EXPECT_TRUE(technical.startsWith("FileAccessError: Arquivo vazio: a.pdf\n")) << technical.toStdString();
}

// The worker's signals are queued to this thread, so the task, which owns the way to its signals,
// has to outlive the function's return until the handlers have run.
TEST(Runner, PoolModeKeepsTheTaskActiveUntilItsDeliveryRan) {
    // Declared before the runner, which is given its address, so that it is destroyed after it.
    QThreadPool pool;
    app::Runner runner(&pool);
    EXPECT_EQ(runner.connection_type(), Qt::QueuedConnection);
    auto task = std::make_shared<app::Task>([](app::Task& self) {
        self.report_progress(QVariant(1));
        return QVariant(QString("feito"));
    });
    // Taken now because the shared pointer is dropped below; it serves to ask the runner about
    // this task from inside the handler.
    const app::Task* raw = task.get();
    QString result;
    bool active_during_handler = false;
    int progress = 0;
    // The runner as context object makes the handlers run in its thread, which is this one. They
    // can therefore write to the locals without a lock.
    QObject::connect(task->signals(), &app::TaskSignals::progress, &runner, [&] { ++progress; }, Qt::QueuedConnection);
    QObject::connect(task->signals(), &app::TaskSignals::finished, &runner, [&](const QVariant& v) {
        result = v.toString();
        active_during_handler = runner.is_active(raw);
    }, Qt::QueuedConnection);
    runner.submit(task);
    // Gives up the test's own reference, so the delivery now depends on the runner's side keeping
    // the task alive.
    task.reset();
    // Holds however quickly the worker finishes: queued calls cannot run before wait_for() starts
    // its loop.
    EXPECT_EQ(runner.active_count(), 1);
    ASSERT_TRUE(wait_for([&] { return runner.active_count() == 0; }));
    EXPECT_EQ(result, "feito");
    EXPECT_TRUE(active_during_handler);
    EXPECT_EQ(progress, 1);
}

// Cancelling before submit() does not keep the function from running. It runs, reads true from
// should_cancel() and ends through finished, so stopping early is up to the function itself.
TEST(Runner, CancelIsAFlagTheFunctionPolls) {
    app::Runner runner;
    auto task = std::make_shared<app::Task>([](app::Task& self) { return QVariant(self.should_cancel()); });
    task->cancel();
    bool seen = false;
    QObject::connect(task->signals(), &app::TaskSignals::finished, [&](const QVariant& v) { seen = v.toBool(); });
    runner.submit(task);
    EXPECT_TRUE(seen);
    task->cancel();  // after the end: no effect
}

// Builds a field whose tag and label follow from its key, so two fields with one key also share a
// tag unless a test replaces it. Sensitivity follows the category: TECHNICAL gives TECHNICAL_ONLY,
// and the other categories give IDENTIFYING.
MetadataField field(const std::string& key, const std::string& value, Category c, Severity s = Severity::NORMAL) {
    MetadataField f;
    f.key = key;
    f.raw_tag = "G:" + key;
    f.display_value = value;
    f.label = key;
    f.category = c;
    f.sensitivity = c == Category::TECHNICAL ? Sensitivity::TECHNICAL_ONLY : Sensitivity::IDENTIFYING;
    f.severity = s;
    f.known = true;
    return f;
}

// Six fields become five rows. The two author/Ana fields merge, Bia keeps a row of her own, and
// title/Ana stays apart because the key counts as well as the value.
TEST(ListModels, MetadataRowsPerKeyAndValue) {
    MetadataListModel model;
    // Watches the model's signals and structure during the calls below; Fatal ends the run at the
    // first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    AnalysisResult r;
    r.fields = {field("author", "Ana", Category::IDENTIFYING), field("author", "Ana", Category::IDENTIFYING),
                field("author", "Bia", Category::IDENTIFYING), field("title", "Ana", Category::DESCRIPTIVE),
                field("mime_type", "x", Category::TECHNICAL, Severity::NORMAL),
                field("unknown:x", "/home/a", Category::IDENTIFYING, Severity::CRITICAL)};
    model.set_result(r);
    ASSERT_EQ(model.rowCount(), 5);
    // Role numbers count up from Qt::UserRole. Checking the first and the twelfth name catches a
    // role inserted or removed between them.
    EXPECT_EQ(model.roleNames().value(Qt::UserRole), "key");
    EXPECT_EQ(model.roleNames().value(Qt::UserRole + 11), "known");
    EXPECT_EQ(model.value(0, "key").toString(), "author");
    EXPECT_EQ(model.value(0, "section").toString(), "Potencialmente identificáveis");
    EXPECT_EQ(model.value(0, "sensitivityLabel").toString(), "Potencialmente identificável");
    // Row 3 is mime_type: a technical field carries no sensitivity label.
    EXPECT_EQ(model.value(3, "sensitivityLabel").toString(), "");
    EXPECT_EQ(model.value(4, "severityLabel").toString(), "Crítico");
    EXPECT_TRUE(model.value(4, "critical").toBool());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // With five rows, index(5) is an invalid index, and data() has to answer it with an invalid
    // value.
    EXPECT_FALSE(model.data(model.index(5), Qt::UserRole).isValid());
    model.set_result(std::nullopt);
    EXPECT_EQ(model.rowCount(), 0);
}

// Three fields sharing the key gps_position fold into one row at the place of the first, with
// their tags joined in order. The value comes from the pair: 22 + 54/60 + 29.88/3600 = 22.9083,
// negative for S, and 43 + 11/60 + 47.04/3600 = 43.1964, negative for W.
TEST(ListModels, GpsCoordinatesAreOneDecimalRow) {
    MetadataListModel model;
    AnalysisResult r;
    MetadataField lat = field("gps_position", "22 deg 54' 29.88\" S", Category::LOCATION);
    lat.raw_tag = "GPS:GPSLatitude";
    MetadataField ref = field("gps_position", "South", Category::LOCATION);
    ref.raw_tag = "GPS:GPSLatitudeRef";
    MetadataField pair = field("gps_position", "22 deg 54' 29.88\" S, 43 deg 11' 47.04\" W", Category::LOCATION);
    pair.raw_tag = "Composite:GPSPosition";
    r.fields = {field("author", "Ana", Category::IDENTIFYING), lat, ref, pair,
                field("gps_altitude", "10 m", Category::LOCATION)};
    model.set_result(r);
    // Five fields, three rows: author, the place and the altitude, which has its own key.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.value(1, "key").toString(), "gps_position");
    EXPECT_EQ(model.value(1, "value").toString(), "-22.908300, -43.196400");
    EXPECT_EQ(model.value(1, "rawTag").toString(), "GPS:GPSLatitude, GPS:GPSLatitudeRef, Composite:GPSPosition");
    EXPECT_EQ(model.value(2, "key").toString(), "gps_altitude");

    // The before-and-after list shows the same coordinates.
    DiffListModel diff;
    // The empty second result stands for a file with nothing left; row 0 is the author, so the
    // place is row 1.
    diff.set_diff(r, AnalysisResult{});
    ASSERT_GE(diff.rowCount(), 2);
    EXPECT_EQ(diff.value(1, "before").toString(), "-22.908300, -43.196400");

    // Without a pair to convert, the first value stands as read.
    r.fields = {lat, ref};
    // Latitude and its reference still share a key and so a row, but one half of a position cannot
    // be converted.
    model.set_result(r);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "value").toString(), "22 deg 54' 29.88\" S");
}

// Five fields before are expected as three rows: author, title and keywords. Bia shares the author
// row, and mime_type is left out as technical.
TEST(ListModels, DiffSkipsTechnicalAndRepeats) {
    DiffListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    AnalysisResult before, after;
    before.fields = {field("author", "Ana", Category::IDENTIFYING), field("author", "Bia", Category::IDENTIFYING),
                     field("title", "", Category::DESCRIPTIVE), field("mime_type", "x", Category::TECHNICAL),
                     field("keywords", "k", Category::DESCRIPTIVE)};
    after.fields = {field("keywords", "k", Category::DESCRIPTIVE)};
    model.set_diff(before, after);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.value(0, "after").toString(), "");
    // The author is gone afterwards, which counts as changed; keywords has the same value on both
    // sides and does not.
    EXPECT_TRUE(model.value(0, "changed").toBool());
    EXPECT_FALSE(model.value(1, "changed").toBool());  // empty before and after
    EXPECT_FALSE(model.value(2, "changed").toBool());
}

// Paths are shown relative to the root when they lie under it, and as the bare file name when they
// do not. Later updates find their row by the item's path.
TEST(ListModels, BatchRowsRelativePathsAndUpdates) {
    BatchListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One item under the root, one outside it, and one with no format, whose format and output
    // columns must come out empty rather than fail.
    std::vector<BatchItem> items = {{"/r/fotos/a.jpg", Format::JPEG}, {"/outro/b.pdf", Format::PDF},
                                    {"/r/c.txt", std::nullopt, BatchItemStatus::IGNORED, std::nullopt, "x", ""}};
    model.set_items(items, Path("/r"));
    EXPECT_EQ(model.value(0, "relpath").toString(), "fotos/a.jpg");
    EXPECT_EQ(model.value(1, "relpath").toString(), "b.pdf");
    EXPECT_EQ(model.value(0, "statusLabel").toString(), "aguardando");
    EXPECT_EQ(model.value(2, "formatLabel").toString(), "");
    EXPECT_EQ(model.value(2, "output").toString(), "");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A copy with the same path, which is what ties the update to row 0.
    BatchItem done = items[0];
    done.status = BatchItemStatus::CLEANED;
    done.output = Path("/r/Skarvelin_Clean/fotos/a.jpg");
    model.update_item(done);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of the first emission is the top-left index of the changed range.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.value(0, "statusLabel").toString(), "concluído");
    // A path that is not in the list neither adds a row nor signals a change.
    model.update_item({"/r/nao_listado.jpg", Format::JPEG});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    // Without a root there is nothing to be relative to, so the file name is shown.
    model.set_items({{"/r/fotos/a.jpg", Format::JPEG}}, std::nullopt);
    EXPECT_EQ(model.value(0, "relpath").toString(), "a.jpg");
}

TEST(FmtSize, DecimalComma) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1,0 KB"}, {1536, "1,5 KB"}, {1048575, "1024,0 KB"},
                 {1048576, "1,0 MB"}, {5ULL << 40, "5120,0 GB"}};
    for (const auto& c : cases) EXPECT_EQ(fmt_size(c.bytes).toStdString(), c.text);
}

// Non-ASCII names have to survive the way to QString and back unchanged, or a file picked in the
// interface could not be opened under its own name.
TEST(Helpers, PathsCrossToQtInTheSystemsOwnForm) {
    for (const char* name : {"/tmp/relatório ação.pdf", "/tmp/日本語/文書.docx", "/tmp/emoji 😀.png"}) {
        SCOPED_TRACE(name);
        QString shown = app::from_path(name);
        EXPECT_EQ(shown, QString::fromUtf8(name));
        EXPECT_EQ(app::to_path(shown), std::filesystem::path(name));
    }
    // A Latin-1 name is a valid name here: it is shown, not refused.
    QString latin1;
    // The lone byte E9 is not valid UTF-8. The checks look at the text on both sides of it and
    // leave open what is shown in its place.
    EXPECT_NO_THROW(latin1 = app::from_path("/tmp/caf\xe9.pdf"));
    EXPECT_TRUE(latin1.startsWith("/tmp/caf")) << latin1.toStdString();
    EXPECT_TRUE(latin1.endsWith(".pdf")) << latin1.toStdString();
}

// The extension is matched without regard to case and is what follows the last dot, so
// "dados.tar.gz" is judged by ".gz". A name that merely starts with a dot has none.
TEST(Helpers, SupportedExtensionsAndDestinations) {
    EXPECT_TRUE(is_supported_extension("FOTO.JPG"));
    EXPECT_FALSE(is_supported_extension("dados.tar.gz"));
    EXPECT_FALSE(is_supported_extension("nota."));
    EXPECT_FALSE(is_supported_extension(".pdf"));
    EXPECT_FALSE(is_supported_extension(""));
    // The source's extension is added unless the chosen name already ends in it, in either case.
    // "documento.pdf_clean" ends in ".pdf_clean", so it gains ".pdf".
    EXPECT_EQ(normalize_destination("/d/documento", "/x/a.pdf"), "/d/documento.pdf");
    EXPECT_EQ(normalize_destination("/d/documento.PDF", "/x/a.pdf"), "/d/documento.PDF");
    EXPECT_EQ(normalize_destination("/d/documento.pdf_clean", "/x/a.pdf"), "/d/documento.pdf_clean.pdf");
    // The source has no extension, so there is nothing to add.
    EXPECT_EQ(normalize_destination("/d/x", "/x/semext"), "/d/x");
    EXPECT_EQ(normalize_destination("/d/.pdf", "/x/a.pdf"), "/d/.pdf");
    EXPECT_EQ(clean_file_filter(".pdf"), "PDF (*.pdf)");
}

// A request reads "name/colour"; the colour takes the place of currentColor in the SVG.
// files_read() shows the cache at work: the repeated request leaves it at 1, and a new size raises
// it to 2.
TEST(IconProvider, CachesPerNameColourAndSize) {
    TempDir dir;
    testing::write_file(dir / "check.svg",
                        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' "
                        "fill='currentColor'/></svg>");
    IconProvider provider(QString::fromStdString(dir.path().string()));
    QSize size;
    QImage a = provider.requestImage("check/22C55E", &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_EQ(a.pixelColor(12, 12), QColor("#22C55E"));
    provider.requestImage("check/22C55E", &size, QSize(24, 24));
    EXPECT_EQ(provider.files_read(), 1);
    EXPECT_EQ(provider.requestImage("check/22C55E", &size, QSize(32, 32)).size(), QSize(32, 32));
    EXPECT_EQ(provider.files_read(), 2);
    // Without a colour part the icon is drawn in #0F172A, and an empty size means 48 x 48.
    EXPECT_EQ(provider.requestImage("check", &size, QSize()).pixelColor(5, 5), QColor("#0F172A"));
    EXPECT_EQ(size, QSize(48, 48));
    // A zero width counts as no size, so the height of 10 is not used either.
    EXPECT_EQ(provider.requestImage("check/1/2", &size, QSize(0, 10)).size(), QSize(48, 48));
    // The name ends at the first slash, so "../x" names ".." inside the folder.
    QImage outside = provider.requestImage("../../etc/check", &size, QSize(16, 16));
    // A name that leads to no file yields a transparent image of the requested size instead of a
    // null one.
    EXPECT_EQ(outside.pixelColor(8, 8).alpha(), 0);
    QImage absent = provider.requestImage("nada/000000", &size, QSize(16, 16));
    EXPECT_EQ(absent.pixelColor(8, 8).alpha(), 0);
}

// The folder is declared before the settings: their path is built from it, and at the end the
// settings write out their file while the folder still exists.
class ThemeSettings : public ::testing::Test {
protected:
    TempDir dir;
    QSettings settings{QString::fromStdString((dir / "s.ini").string()), QSettings::IniFormat};
};

// Accepted modes are stored at once and announced; an unknown mode or the current one changes
// nothing and sends no signal.
TEST_F(ThemeSettings, ModesAreStoredAndValidated) {
    Services none;
    AppViewModel vm(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(vm.themeMode(), "system");
    EXPECT_TRUE(vm.isDark());  // Qt 6.4 cannot be asked for the scheme
    QSignalSpy spy(&vm, &AppViewModel::themeChanged);
    vm.setThemeMode("rosa");
    vm.setThemeMode("system");
    EXPECT_EQ(spy.count(), 0);
    // "system" counts as dark here, so toggling goes to the opposite of what is shown, "light".
    vm.toggleTheme();
    EXPECT_EQ(vm.themeMode(), "light");
    EXPECT_FALSE(vm.isDark());
    EXPECT_EQ(spy.count(), 1);
    // QSettings objects on the same file within one process share their values, so this sees the
    // new mode without a sync().
    QSettings reread(QString::fromStdString((dir / "s.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(reread.value("ui/theme").toString(), "light");
    vm.setThemeMode("dark");
    EXPECT_TRUE(vm.isDark());

    // An unknown stored mode is read as "system", but the stored text is left as it was.
    settings.setValue("ui/theme", "roxo");
    AppViewModel other(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(other.themeMode(), "system");
    EXPECT_EQ(settings.value("ui/theme").toString(), "roxo");
}

// WCAG contrast ratio of two "#RRGGBB" colours.
double contrast(const QString& a, const QString& b) {
    // Weights the linearised channels by how bright the eye finds them. White gives 1 and black 0,
    // so their ratio is 1.05 / 0.05 = 21, the largest possible; equal colours give 1.
    auto luminance = [](const QString& hex) {
        QColor c(hex);
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // Putting the lighter colour on top makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reads the colours from the real Theme.qml in the source tree, so a palette edit is measured
// here. 4.5 is the WCAG AA minimum for normal text.
TEST(ThemeColours, TextIsReadableInBothThemes) {
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QString(SKARVELIN_DEV_ROOT) + "/skarvelin/ui/qml/Theme.qml"));
    // The caller owns what create() returns. Declared after the engine, it is destroyed first; a
    // null result means the QML did not load.
    std::unique_ptr<QObject> theme(component.create());
    ASSERT_TRUE(theme) << component.errorString().toStdString();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The colours read below follow this property through their bindings, so its name has to
        // match the one in the QML.
        theme->setProperty("dark", dark);
        auto colour = [&](const char* name) { return theme->property(name).toString(); };
        EXPECT_GE(contrast(colour("accentText"), colour("accent")), 4.5);  // primary buttons
        EXPECT_GE(contrast(colour("text"), colour("surface")), 4.5);
        EXPECT_GE(contrast(colour("muted"), colour("surface")), 4.5);
        EXPECT_GE(contrast(colour("danger"), colour("surface")), 4.5);
    }
}

// State of a view model before a file is chosen, along with the fixed texts the interface shows.
// The version is spelled out, so raising it means changing this line too.
TEST_F(ThemeSettings, SurfaceConstants) {
    Services none;
    AppViewModel vm(none, nullptr, nullptr, nullptr, &settings);
    EXPECT_EQ(vm.page(), "home");
    EXPECT_EQ(vm.supportedFormatsText(), "PDF · DOCX · XLSX · PPTX · JPG · PNG");
    EXPECT_EQ(vm.version(), "3.0.1");
    EXPECT_EQ(vm.revealLabel(), "Mostrar na pasta");
    EXPECT_EQ(vm.batchOutputDirName(), "Skarvelin_Clean");
    EXPECT_EQ(vm.fileMeta(), "");
    EXPECT_FALSE(vm.busy());
}

}  // namespace
}  // namespace skarvelin::ui

namespace skarvelin::ui {
namespace {

// One alone takes the singular; zero goes with the plural.
TEST(Helpers, CountsAgreeWithTheirWords) {
    EXPECT_EQ(counted(0, "ignorado", "ignorados"), "0 ignorados");
    EXPECT_EQ(counted(1, "ignorado", "ignorados"), "1 ignorado");
    EXPECT_EQ(counted(2, "já estava limpo", "já estavam limpos"), "2 já estavam limpos");
}

// translate() returns the source text when no translation is loaded, so a missing catalogue would
// show up here as English. Context and source have to match Qt's own strings exactly.
TEST(StartUp, QtsOwnTextsArePortuguese) {
    EXPECT_EQ(load_qt_translations(*QCoreApplication::instance()), 2);
    // A button of every file dialog and of the replace question.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    QString replace = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    EXPECT_TRUE(replace.startsWith(QString::fromUtf8("%1 já existe."))) << replace.toStdString();
}

// Files are added from the least to the most preferred, and each new one must win over those
// already there: .icns, then the 1024 PNG, then the plain PNG.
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
    // The engine works with the view model's address, so the view model is declared first and
    // outlives it.
    auto engine = create_engine(&vm);
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    QObject* window = engine->rootObjects().first();
    EXPECT_TRUE(window->property("visible").toBool());
    install_macos_persistence(*qApp, *engine);
    EXPECT_FALSE(qApp->quitOnLastWindowClosed());
    window->setProperty("visible", false);
    QEvent activate(QEvent::ApplicationActivate);
    // sendEvent() delivers before it returns, so the event may live on the stack and the window
    // can be checked on the next line.
    QCoreApplication::sendEvent(qApp, &activate);
    EXPECT_TRUE(window->property("visible").toBool());
    // Other tests share this application object and expect Qt's default.
    qApp->setQuitOnLastWindowClosed(true);
}

}  // namespace
}  // namespace skarvelin::ui
