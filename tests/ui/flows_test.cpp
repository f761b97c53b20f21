// The view model's single-file and batch flows in inline mode, over the real
// services and generated files.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "container/services.hpp"
#include "infra/crypto/crypto.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"
#include "support/samples.hpp"
#include "ui/viewmodels/app_view_model.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Answers dialogs from a queue; an empty answer cancels.
class ScriptedDialogs : public Dialogs {
public:
    // Taken from the front, one per dialog. Once the queue is empty each further dialog counts as
    // cancelled, so a test that forgets an answer sees a cancel and does not hang.
    std::deque<std::optional<QString>> answers;
    // What each dialog was asked, in order, cancelled ones included. The parts are joined with " |
    // ", so a test can compare title, suggested path and extension in one string.
    QStringList asked;
    // Every dialog goes through here: the question is noted first, then the next answer is taken
    // off the queue.
    std::optional<QString> next(const QString& what) {
        asked << what;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> open_file(const QString& title) override { return next(title); }
    std::optional<QString> open_folder(const QString& title) override { return next(title); }
    std::optional<QString> save_file(const QString& title, const QString& name) override {
        return next(title + " | " + name);
    }
    std::optional<QString> save_clean_file(const QString& title, const QString& path, const QString& ext) override {
        return next(title + " | " + path + " | " + ext);
    }
    // Any answer accepts.
    bool confirm(const QString& title, const QString&, const QString& accept) override {
        return next(title + " | " + accept).has_value();
    }
};

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Records what the desktop asks of the system; `broken` makes reveal and open
// fail as they do where the system has no program for them.
class RecordingSystem : public SystemActions {
public:
    // One line per request, the verb first, such as "open /x/a.pdf".
    QStringList calls;
    bool broken = false;
    // The call is noted before it can throw, so a test with `broken` set still sees what was
    // tried. Copying text does not go through record() and so never fails here.
    void reveal(const fs::path& path) override { record("reveal " + q(path)); }
    void open(const fs::path& path) override { record("open " + q(path)); }
    void copy_text(const QString& text) override { calls << "copy " + text; }

private:
    void record(const QString& call) {
        calls << call;
        if (broken) throw std::runtime_error("no opener");
    }
};

// Gives each test a view model with no thread pool, so analyzePath(), clean(), saveClean() and
// startBatch() have finished their work when they return and the checks can follow directly. The
// members are built in the order written and destroyed in reverse: the view model needs the
// services, dialogs and settings before it, and the spy needs the view model.
class Flow : public ::testing::Test {
protected:
    // First, so that it is destroyed last, after everything that may hold a file in it.
    TempDir dir;
    // One document at a time, so that where a cancel lands does not depend on the cores.
    std::unique_ptr<Services> services = build_default(testing::dev_exiftool(), 1);
    QSettings settings{q(dir / "s.ini"), QSettings::IniFormat};
    // Owned by the view model through the unique_ptr below; this raw pointer is kept to queue
    // answers and read the questions.
    ScriptedDialogs* dialogs = new ScriptedDialogs;
    AppViewModel vm{*services, nullptr, std::unique_ptr<Dialogs>(dialogs), nullptr, &settings};
    QSignalSpy toasts{&vm, &AppViewModel::toast};

    fs::path pdf(const std::string& name, const std::string& info = "/Author (Ana Souza) /Title (Contrato)") {
        fs::path p = dir / name;
        testing::write_file(p, testing::simple_pdf(info));
        return p;
    }
    // Empty when no toast was shown yet, so a comparison fails plainly instead of reading past the
    // list.
    QString last_toast() const { return toasts.isEmpty() ? QString() : toasts.last().at(0).toString(); }
    // A folder "lote" with one PDF to clean, run to its end.
    fs::path finished_batch() {
        fs::path root = dir / "lote";
        fs::create_directories(root);
        testing::write_file(root / "a.pdf", testing::simple_pdf("/Author (Ana)"));
        vm.scanFolder(q(root));
        vm.startBatch();
        return root;
    }
};

TEST_F(Flow, AnalyseCleanAndSave) {
    fs::path original = pdf("contrato.pdf");
    // Taken before anything runs and compared after the save, to show that the original keeps its
    // bytes.
    std::string digest = crypto::sha256_file_hex(original);
    vm.analyzePath(q(original));
    EXPECT_EQ(vm.page(), "analysis");
    EXPECT_EQ(vm.fileName(), "contrato.pdf");
    EXPECT_TRUE(vm.fileMeta().startsWith("PDF · "));
    EXPECT_TRUE(vm.needsCleaning());
    EXPECT_GT(vm.metadata_model()->rowCount(), 0);

    vm.clean();
    EXPECT_EQ(vm.page(), "result");
    EXPECT_EQ(vm.resultStatus(), "clean");
    EXPECT_EQ(vm.resultTitle(), "Limpeza concluída");
    EXPECT_FALSE(vm.resultSaved());
    EXPECT_EQ(vm.outputName(), "contrato_clean.pdf");
    EXPECT_EQ(vm.outputPath(), "");
    EXPECT_TRUE(vm.resultSummary().endsWith(
        "Verificação concluída: nenhuma informação identificável restante. O arquivo ainda não foi salvo."));
    EXPECT_GT(vm.diff_model()->rowCount(), 0);
    vm.clean();  // ignored while a copy is pending

    // The answer has no extension: "salvo" must come out as "salvo.pdf".
    dialogs->answers.push_back(q(dir / "salvo"));
    vm.saveClean();
    // The suggested path is the original's folder with the name of the clean copy, and the
    // extension is handed over apart.
    EXPECT_EQ(dialogs->asked.last(), "Salvar arquivo sanitizado como… | " + q(dir / "contrato_clean.pdf") + " | .pdf");
    EXPECT_TRUE(vm.resultSaved());
    EXPECT_EQ(vm.outputPath(), q(dir / "salvo.pdf"));
    EXPECT_TRUE(fs::exists(dir / "salvo.pdf"));
    EXPECT_EQ(last_toast(), "Arquivo limpo salvo como salvo.pdf em " + QDir::toNativeSeparators(q(dir.path())) +
                                ". O original não foi modificado.");
    EXPECT_FALSE(vm.resultSummary().contains("ainda não foi salvo"));
    EXPECT_EQ(crypto::sha256_file_hex(original), digest);

    vm.clean();  // a saved result can be cleaned again
    EXPECT_FALSE(vm.resultSaved());
    // The second clean left an unsaved copy; going home drops it without asking, along with the
    // rows of the analysis.
    vm.goHome();
    EXPECT_EQ(vm.page(), "home");
    EXPECT_EQ(vm.metadata_model()->rowCount(), 0);
    EXPECT_FALSE(vm.has_pending_copy());
}

// Every number of both pages is recounted from their rows, and the reports and
// the command line give the same numbers: one field as people see it (the
// GPS position is one, the author written twice is one), technical fields
// counted apart.
TEST_F(Flow, ThePageTheCommandLineAndTheReportCountAlike) {
    // One file of every format.
    const auto& cases = testing::EVERY_FORMAT_SAMPLE();
    // A format added without a sample here stops the test, instead of going unchecked.
    ASSERT_EQ(cases.size(), all_formats().size());
    // The sentence that both the report and the command line must contain word for word.
    // count_line(5, 4, 2) gives "5 metadados encontrados, 4 potencialmente identificáveis, 2
    // críticos."
    auto count_line = [](int total, int identifying, int critical) {
        return std::to_string(total) + " metadados encontrados, " + std::to_string(identifying) +
               " potencialmente identificáveis, " + std::to_string(critical) + " críticos.";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / c.name;
        testing::write_file(file, c.make());

        // The analysis page: each card counted once, the folded technical ones apart.
        vm.analyzePath(q(file));
        ASSERT_EQ(vm.page(), "analysis");
        const RoleModel& cards = *vm.metadata_model();
        int shown = 0, identifying = 0, critical = 0, technical = 0;
        for (int i = 0; i < cards.rowCount(); ++i) {
            // Technical rows leave the loop here, so they enter neither the total nor the
            // identifying and critical counts.
            if (cards.value(i, "section").toString() == TECHNICAL_SECTION) {
                ++technical;
                continue;
            }
            ++shown;
            // A bool adds 0 or 1. The two flags are counted independently, so one card can raise
            // both.
            identifying += cards.value(i, "privacyRelevant").toBool();
            critical += cards.value(i, "critical").toBool();
        }
        EXPECT_GT(shown, 0);
        EXPECT_EQ(vm.totalCount(), shown);
        EXPECT_EQ(vm.identifyingCount(), identifying);
        EXPECT_EQ(vm.criticalCount(), critical);
        EXPECT_EQ(vm.technicalCount(), technical);
        // The sections' own counts add up to the cards above them.
        QVariantMap sections = vm.sectionCounts();
        EXPECT_EQ(sections.value(TECHNICAL_SECTION).toInt(), technical);
        // The page splits identifying cards over two sections, the location having its own, so it
        // takes both to reach the count.
        EXPECT_EQ(sections.value("Potencialmente identificáveis").toInt() + sections.value("Localização").toInt(),
                  identifying);
        // The space before the number keeps a count of 2 from matching inside "12 dados", and
        // stopping at "dado" accepts singular and plural.
        if (technical > 0)
            EXPECT_TRUE(vm.countNote().contains(QString(" %1 dado").arg(technical))) << vm.countNote().toStdString();
        std::string found = count_line(shown, identifying, critical);
        // Queued before the export, which would otherwise count as cancelled. The same report name
        // is used for each sample, so every export must replace the text of the one before.
        dialogs->answers.push_back(q(dir / "analise.txt"));
        vm.exportReport();
        EXPECT_NE(testing::read_file(dir / "analise.txt").find(found), std::string::npos) << found;
        // A HOME inside the temporary folder keeps the program away from the real user's files.
        auto analysed = testing::run_program({"analyze", file.string()}, {{"HOME", dir.path().string()}});
        EXPECT_NE(analysed.out.find(found), std::string::npos) << analysed.out;

        // The result page: what was found is what was there before, every
        // field a row that says whether it went.
        vm.clean();
        ASSERT_EQ(vm.page(), "result");
        EXPECT_EQ(vm.beforeTotal(), shown);
        EXPECT_EQ(vm.diff_model()->rowCount(), shown);
        // A row with an empty "after" is a field that went; the others were kept, and the two
        // together must give the total found.
        int removed_rows = 0;
        for (int i = 0; i < vm.diff_model()->rowCount(); ++i)
            removed_rows += vm.diff_model()->value(i, "after").toString().isEmpty();
        EXPECT_EQ(vm.removedCount(), removed_rows);
        EXPECT_EQ(vm.removedCount() + vm.keptCount(), vm.beforeTotal());
        QString summary = vm.resultSummary();
        // Fourth word of the summary, counting from 0: in "5 metadados removidos, 4 …" the words
        // are "5", "metadados", "removidos," and "4". The identifying count is read from the text
        // so that the report and the command line can be held to the same number.
        QString identifying_removed = summary.section(' ', 3, 3);
        EXPECT_TRUE(summary.startsWith(QString("%1 metadados removidos, ").arg(vm.removedCount())))
            << summary.toStdString();
        dialogs->answers.push_back(q(dir / "limpeza.txt"));
        vm.exportReport();
        std::string report = testing::read_file(dir / "limpeza.txt");
        std::string removed = std::to_string(vm.removedCount());
        EXPECT_NE(report.find(removed + " campos removidos, " + identifying_removed.toStdString() +
                              " deles potencialmente identificáveis."),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(vm.resultCountNote().toStdString()), std::string::npos) << report;
        // The page's copy was never saved and the original is unchanged, so the command line
        // starts from the same input.
        auto cli = testing::run_program({"clean", file.string()}, {{"HOME", dir.path().string()}});
        EXPECT_EQ(cli.status, 0) << cli.err;
        EXPECT_NE(cli.out.find(removed + " campos removidos (" + identifying_removed.toStdString() +
                               " potencialmente identificáveis)"),
                  std::string::npos)
            << cli.out;

        // The photo has values whose rows are known beforehand, so here the counts are checked
        // against fixed content and not just against each other.
        if (std::string(c.name) == "foto.jpg") {
            // Both serial numbers are rows; the place is one, as people write it.
            QStringList before;
            for (int i = 0; i < vm.diff_model()->rowCount(); ++i)
                before << vm.diff_model()->value(i, "before").toString();
            for (const char* value : {"SN-1", "LS-2", "22°54′0″ S, 43°12′0″ O"})
                EXPECT_TRUE(before.contains(QString::fromUtf8(value)))
                    << value << " in " << before.join(" | ").toStdString();
            EXPECT_EQ(vm.beforeTotal(), 5);  // author, two serial numbers, place, other GPS data
        }
        // Drops the unsaved copy before the next sample, since clean() is ignored while one is
        // pending.
        vm.goHome();
    }
}

TEST_F(Flow, CancelledSaveKeepsTheCopyToSaveAgain) {
    vm.analyzePath(q(pdf("a.pdf")));
    vm.clean();
    // The dialog opens and is cancelled: the copy has to stay pending, with its status unchanged.
    dialogs->answers.push_back(std::nullopt);
    vm.saveClean();
    EXPECT_EQ(vm.page(), "result");
    EXPECT_TRUE(vm.has_pending_copy());
    EXPECT_EQ(vm.resultStatus(), "clean");
    EXPECT_EQ(last_toast(), "Salvamento cancelado. Nenhum arquivo foi gravado; o original não foi alterado.");
    dialogs->answers.push_back(q(dir / "agora.pdf"));
    // No new clean() in between: this saves the very copy whose first save was cancelled.
    vm.saveClean();
    EXPECT_TRUE(vm.resultSaved());
    EXPECT_TRUE(fs::exists(dir / "agora.pdf"));
    // Leaving an unsaved result (Esc) asks first: kept when refused, then back
    // to the analysis; from there, home.
    vm.clean();
    // Cleared so that the whole list can be compared below, which also shows that exactly one
    // question was asked.
    dialogs->asked.clear();
    // The queue is empty, so the question is refused.
    vm.goBack();
    EXPECT_EQ(vm.page(), "result");
    EXPECT_TRUE(vm.has_pending_copy());
    EXPECT_EQ(dialogs->asked, QStringList{"Descartar a cópia limpa | Descartar"});
    // An empty string is still an answer, unlike nullopt, so this one accepts and the copy is
    // discarded.
    dialogs->answers.push_back(QString());
    vm.goBack();
    EXPECT_EQ(vm.page(), "analysis");
    EXPECT_FALSE(vm.has_pending_copy());
    vm.goBack();
    EXPECT_EQ(vm.page(), "home");
    // Home is the end of the way back; going back from there changes nothing.
    vm.goBack();
    EXPECT_EQ(vm.page(), "home");
}

// What stays only as the document's own content is said, and the copy saves;
// a copy that failed names what remained.
TEST_F(Flow, KeptContentIsShownAndSavedAndAFailureSaysWhatRemained) {
    // The company stands in two places: in the properties, where it can be removed, and inside the
    // name of a custom style, which is part of the document's content.
    fs::path docx = dir / "estilos.docx";
    std::string styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style "
        "w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"A\"><w:name w:val=\"Acme Título\"/></w:style></w:styles>";
    testing::write_file(docx,
                        testing::make_office("docx", testing::core_xml(""), testing::app_xml("<Company>Acme</Company>"),
                                             {{"word/styles.xml", styles}}));
    vm.analyzePath(q(docx));
    vm.clean();
    // Partial, yet savable: what remains is content and is named in keptElsewhere(). Compare
    // PartialResultCannotBeSaved, where the same status blocks the save.
    EXPECT_EQ(vm.resultStatus(), "partial");
    EXPECT_TRUE(vm.resultSavable());
    EXPECT_EQ(vm.keptElsewhere(), "Empresa: também aparece nos nomes de estilo do documento (word/styles.xml)");
    dialogs->answers.push_back(q(dir / "estilos_limpo.docx"));
    vm.saveClean();
    EXPECT_EQ(vm.errorText(), "");
    EXPECT_TRUE(fs::exists(dir / "estilos_limpo.docx"));

    // The author's name is also put in an extra key of the page. The third entry of the list is
    // object 3 and the fourth is the Info dictionary, as "/Info 4 0 R" says, so the leftover must
    // be reported in object 3.
    fs::path pdf = dir / "vazado.pdf";
    testing::write_file(
        pdf, testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Extra (Ana Souza) >>",
                                "<< /Author (Ana Souza) >>"},
                               "/Info 4 0 R"));
    vm.analyzePath(q(pdf));
    vm.clean();
    EXPECT_TRUE(vm.errorText().endsWith("Permanecem: Autor (em objeto 3).")) << vm.errorText().toStdString();
}

TEST_F(Flow, PartialResultCannotBeSaved) {
    fs::path docx = dir / "direitos.docx";
    // Two fields with different fates: the creator is removed, while the rights statement remains
    // and makes the result partial.
    testing::write_file(docx, testing::make_office("docx",
                                                   testing::core_xml("<dc:rights>ACME</dc:rights>"
                                                                     "<dc:creator>Ana</dc:creator>"),
                                                   ""));
    vm.analyzePath(q(docx));
    vm.clean();
    EXPECT_EQ(vm.resultStatus(), "partial");
    EXPECT_EQ(vm.resultTitle(), "Limpeza concluída · atenção necessária");
    EXPECT_EQ(vm.remainingSummary(), "Direitos autorais");
    // Refused before any dialog opens, as the empty `asked` shows, and the copy stays pending
    // until it is discarded.
    vm.saveClean();
    EXPECT_EQ(vm.errorText(), "Este resultado não foi verificado como limpo e não pode ser salvo como arquivo limpo.");
    EXPECT_TRUE(vm.has_pending_copy());
    EXPECT_TRUE(dialogs->asked.isEmpty());
    vm.discardClean();
    EXPECT_FALSE(vm.has_pending_copy());
    EXPECT_EQ(vm.page(), "analysis");
}

TEST_F(Flow, DroppedFilesAndFolders) {
    // Counts signals, so it would also catch an error that was set and cleared again, which
    // errorText() alone would miss.
    QSignalSpy errors(&vm, &AppViewModel::errorChanged);
    // An empty drop and a blank entry are passed over in silence.
    vm.openUrls({});
    vm.openUrls({QVariant(QString())});
    EXPECT_EQ(errors.count(), 0);
    // Two files at once open neither: the user is pointed to the batch page.
    vm.openUrls({QUrl::fromLocalFile(q(pdf("a.pdf"))), QUrl::fromLocalFile(q(pdf("b.pdf")))});
    EXPECT_EQ(vm.errorText(), "Solte um arquivo por vez. Para vários documentos, use a Limpeza em lote.");
    vm.openUrls({QUrl::fromLocalFile(q(dir.path()))});
    EXPECT_EQ(vm.errorText(), "Você soltou uma pasta. Use a Limpeza em lote para processar pastas.");
    // The entry may be a URL given as text as well as a QUrl. Opening a file that works also
    // clears the error of the drop before.
    vm.openUrls({QVariant(QUrl::fromLocalFile(q(dir / "a.pdf")).toString())});
    EXPECT_EQ(vm.errorText(), "");
    EXPECT_EQ(vm.page(), "analysis");
    // A web address is no local file. The failure sets an error but leaves the page and the file
    // shown as they were.
    vm.openUrls({QVariant(QString("https://exemplo.com/x.pdf"))});
    EXPECT_EQ(vm.errorText(), "Não foi possível acessar este arquivo.");
    EXPECT_EQ(vm.fileName(), "a.pdf");  // the previous analysis stays
}

TEST_F(Flow, ExportsBothReports) {
    // With nothing analysed there is nothing to report, so no dialog opens.
    vm.exportReport();
    EXPECT_TRUE(dialogs->asked.isEmpty());
    vm.analyzePath(q(pdf("contrato.pdf")));
    dialogs->answers.push_back(q(dir / "analise.txt"));
    vm.exportReport();
    // The dialog opens in the file's folder.
    EXPECT_EQ(dialogs->asked.last(), "Exportar relatório | " + q(dir / "relatorio_contrato.txt"));
    EXPECT_NE(testing::read_file(dir / "analise.txt").find("RELATÓRIO DE METADADOS"), std::string::npos);
    EXPECT_EQ(last_toast(), "Relatório exportado em " + QDir::toNativeSeparators(q(dir / "analise.txt")) + ".");
    vm.clean();
    // Once a result exists the same call exports the cleaning report, named after the clean copy:
    // contrato_clean.pdf gives relatorio_contrato_clean.txt.
    dialogs->answers.push_back(q(dir / "limpeza.txt"));
    vm.exportReport();
    EXPECT_EQ(dialogs->asked.last(), "Exportar relatório | " + q(dir / "relatorio_contrato_clean.txt"));
    EXPECT_NE(testing::read_file(dir / "limpeza.txt").find("RELATÓRIO DE LIMPEZA"), std::string::npos);
    // The folder "nao" does not exist, so writing fails and must end in an error message, not in
    // an exception leaving the view model.
    dialogs->answers.push_back(q(dir / "nao" / "x.txt"));
    vm.exportReport();
    EXPECT_EQ(vm.errorText(), "Ocorreu um erro inesperado.");
}

TEST_F(Flow, BatchProgressAndSummary) {
    fs::path root = dir / "Fotos";
    fs::create_directories(root);
    testing::write_file(root / "a.pdf", testing::simple_pdf("/Author (Ana)"));
    testing::write_file(root / "b.pdf", testing::simple_pdf("/Author (Bia)"));
    // Not a supported format: it is counted as ignored, stays out of the total of 2, and comes
    // back in the summary as "1 não suportado".
    testing::write_file(root / "c.txt", "x");
    vm.scanFolder(q(root));
    EXPECT_EQ(vm.page(), "batch");
    EXPECT_EQ(vm.batchSupportedCount(), 2);
    EXPECT_EQ(vm.batchIgnoredCount(), 1);
    EXPECT_EQ(vm.batchFormatSummary(), "PDF 2");
    EXPECT_EQ(vm.batchTotal(), 2);
    std::vector<double> progress;
    std::vector<int> done;
    // Runs inside each signal, so the two lists hold what a bound page would read at that moment.
    // Both need the same length: a signal more or less shows up as a mismatch.
    QObject::connect(&vm, &AppViewModel::batchChanged, [&] {
        progress.push_back(vm.batchProgress());
        done.push_back(vm.batchDone());
    });
    vm.startBatch();
    // The rows are reset, the run starts, each document starts and ends, the run ends.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.0, 0.0, 0.5, 0.5, 1.0, 1.0}));
    // Progress is documents done over the total: 0/2 = 0.0, 1/2 = 0.5, 2/2 = 1.0. A document's
    // start leaves both numbers alone; its end moves them.
    EXPECT_EQ(done, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
    EXPECT_TRUE(vm.batchFinished());
    EXPECT_FALSE(vm.batchRunning());
    EXPECT_EQ(vm.batchSummary(), "2 analisados · 2 sanitizados · 0 já estavam limpos · 0 com erro · 1 não suportado");
    EXPECT_EQ(vm.batchOutputDirName(), "Skarvelin_Clean");
    dialogs->answers.push_back(q(dir / "lote.txt"));
    vm.exportBatchReport();
    EXPECT_EQ(dialogs->asked.last(), "Exportar relatório do lote | " + q(root / "relatorio_lote_Fotos.txt"));
    EXPECT_NE(testing::read_file(dir / "lote.txt").find("Sanitizados: 2"), std::string::npos);
    // Takes the rows away as well as leaving the page, so no old batch is left behind it.
    vm.resetBatch();
    EXPECT_EQ(vm.page(), "home");
    EXPECT_EQ(vm.batch_model()->rowCount(), 0);
}

TEST_F(Flow, CancelledBatchLeavesTheRestPending) {
    fs::path root = dir / "lote";
    fs::create_directories(root);
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        testing::write_file(root / name, testing::simple_pdf("/Author (Ana)"));
    vm.scanFolder(q(root));
    // Cancel as soon as the first document has finished.
    QObject::connect(&vm, &AppViewModel::batchChanged, [&] {
        // Called from within the signal, on the thread that runs the batch, so the request is in
        // place before the second document would start. The condition can hold for more than one
        // signal, so cancelling twice must do no harm.
        if (vm.batchDone() == 1) vm.cancelBatch();
    });
    bool said_cancelling = false;
    // The cancelling state is over when startBatch() returns, so it is caught on the way and kept
    // with |=. Qt calls slots in the order they were connected, so this one sees a cancel
    // requested by the one above.
    QObject::connect(&vm, &AppViewModel::batchChanged, [&] { said_cancelling |= vm.batchCancelling(); });
    vm.startBatch();
    EXPECT_EQ(vm.batchDone(), 1);
    EXPECT_TRUE(said_cancelling);
    EXPECT_FALSE(vm.batchCancelling());
    EXPECT_DOUBLE_EQ(vm.batchProgress(), 1.0 / 3);  // where the run stopped, not a full bar
    EXPECT_EQ(vm.batchCurrentRow(), 0);             // the list followed the one document cleaned
    // Every file counted once: the one read, the two left.
    EXPECT_TRUE(vm.batchSummary().startsWith("1 analisado · 1 sanitizado · ")) << vm.batchSummary().toStdString();
    // 3 documents minus the 1 done leaves 2 not processed.
    EXPECT_TRUE(vm.batchSummary().endsWith("cancelado (2 não processados)")) << vm.batchSummary().toStdString();
    // As the report says it.
    EXPECT_EQ(vm.batch_model()->value(2, "statusLabel").toString(), "não processado");
}

TEST_F(Flow, ABatchWritesWhereChosenAndRunsAgainOnlyWhenAsked) {
    fs::path root = dir / "lote";
    fs::create_directories(root);
    testing::write_file(root / "a.pdf", testing::simple_pdf("/Author (Ana)"));
    fs::path elsewhere = dir / "pendrive";
    fs::create_directories(elsewhere);
    vm.scanFolder(q(root));
    EXPECT_EQ(vm.batchOutputPlace(), "Skarvelin_Clean em " + q(root));
    dialogs->answers.push_back(q(elsewhere));
    // The user picks the parent folder; the output folder is created inside it under its usual
    // name.
    vm.chooseBatchOutput();
    EXPECT_EQ(vm.batchOutputPlace(), "Skarvelin_Clean em " + q(elsewhere));
    vm.startBatch();
    EXPECT_TRUE(fs::exists(elsewhere / "Skarvelin_Clean" / "a.pdf"));
    EXPECT_FALSE(fs::exists(root / "Skarvelin_Clean"));
    // The next run goes beside this one, and the page says so.
    EXPECT_EQ(vm.batchOutputPlace(), "Skarvelin_Clean_2 em " + q(elsewhere));

    // Starting a finished batch again asks first; "no" changes nothing.
    dialogs->answers.push_back(std::nullopt);
    // The cancelled answer counts as "no", so neither a new folder nor a change of state may
    // follow.
    vm.startBatch();
    EXPECT_EQ(dialogs->asked.last(), "Limpar a pasta novamente | Limpar novamente");
    EXPECT_FALSE(fs::exists(elsewhere / "Skarvelin_Clean_2"));
    EXPECT_TRUE(vm.batchFinished());
    dialogs->answers.push_back(QString("sim"));
    // Confirmed, the run writes to the folder with the suffix, since the first one is already
    // taken by the earlier output.
    vm.startBatch();
    EXPECT_TRUE(fs::exists(elsewhere / "Skarvelin_Clean_2" / "a.pdf"));

    // "Novo lote" asks for a folder; cancelled, the batch stays as it was.
    dialogs->answers.push_back(std::nullopt);
    vm.newBatch();
    EXPECT_EQ(dialogs->asked.last(), "Selecionar pasta para limpeza em lote");
    EXPECT_TRUE(vm.batchFinished());
    dialogs->answers.push_back(q(root));
    vm.newBatch();
    EXPECT_FALSE(vm.batchFinished());
    // A new scan forgets the place chosen before and goes back to the scanned folder. No suffix
    // here: both runs wrote elsewhere, so the name is still free in this folder.
    EXPECT_EQ(vm.batchOutputPlace(), "Skarvelin_Clean em " + q(root));
}

TEST_F(Flow, ARunningBatchIsNeverMixedWithAnother) {
    fs::path root = dir / "lote";
    fs::create_directories(root);
    for (const char* name : {"a.pdf", "b.pdf"}) testing::write_file(root / name, testing::simple_pdf("/Author (Ana)"));
    fs::path other = dir / "outra";
    fs::create_directories(other);
    testing::write_file(other / "c.pdf", testing::simple_pdf("/Author (Bia)"));
    vm.scanFolder(q(root));
    // Lets the block below run once. The calls in it may themselves signal a change and come back
    // into this same slot.
    bool tried = false;
    QString error_while_running, page_after_pick;
    QObject::connect(&vm, &AppViewModel::batchChanged, [&] {
        // The first signals can come before the run has started, so they are let through until
        // batchRunning() is true.
        if (tried || !vm.batchRunning()) return;
        tried = true;
        vm.goHome();
        vm.pickFolder();  // leads back to the running batch, asks for no folder
        page_after_pick = vm.page();
        // Another folder and a single file are both tried while the batch runs. Neither may touch
        // its rows, and the message is read after the second attempt.
        vm.scanFolder(q(other));
        vm.openUrls({QUrl::fromLocalFile(q(other / "c.pdf"))});
        error_while_running = vm.errorText();
    });
    vm.startBatch();
    ASSERT_TRUE(tried);
    EXPECT_EQ(page_after_pick, "batch");
    EXPECT_TRUE(error_while_running.startsWith("Uma limpeza em lote está em andamento."))
        << error_while_running.toStdString();
    // Still 2 and not 3: the file of the other folder never entered the running batch.
    EXPECT_EQ(vm.batchDone(), 2);
    EXPECT_EQ(vm.batch_model()->rowCount(), 2);
    EXPECT_TRUE(vm.batchSummary().startsWith("2 analisados · 2 sanitizados")) << vm.batchSummary().toStdString();
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

TEST_F(Flow, AFailedRescanLeavesNoStaleBatch) {
    // A complete batch comes first, so there are rows that a failed scan could leave behind.
    finished_batch();
    ASSERT_EQ(vm.batch_model()->rowCount(), 1);
    // This folder was never created. The old rows must go even though no new ones take their
    // place.
    vm.scanFolder(q(dir / "sumiu"));
    EXPECT_EQ(vm.batch_model()->rowCount(), 0);
    EXPECT_EQ(vm.batchTotal(), 0);
    EXPECT_EQ(vm.errorText(),
              "Não foi possível ler a pasta \"sumiu\": ela não existe mais, não é uma pasta ou não pode "
              "ser lida.");
    vm.startBatch();  // nothing to start
    EXPECT_EQ(vm.batch_model()->rowCount(), 0);
}

TEST_F(Flow, WithoutAnOpenerTheUserIsTold) {
    finished_batch();
    // Copied into a string because the pointer from getenv() may no longer hold after setenv().
    // PATH is changed for the one call below and put back before the check, so that later tests
    // still find their programs.
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", dir.path().c_str(), 1);  // no xdg-open to be found
    vm.revealBatchFolder();
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(vm.errorText().startsWith("Este sistema não tem um programa para mostrar arquivos e pastas."))
        << vm.errorText().toStdString();
}

TEST_F(Flow, RevealOpenAndCopyGoThroughTheSystemPort) {
    // A view model of its own, because the fixture's is built without a recording system. Both raw
    // pointers are owned by it and stay usable as long as `own` lives.
    auto* answers = new ScriptedDialogs;
    auto* system = new RecordingSystem;
    AppViewModel own{*services, nullptr,   std::unique_ptr<Dialogs>(answers),
                     nullptr,   &settings, std::unique_ptr<SystemActions>(system)};
    // The fixture's spy listens to `vm`, so `own` needs one for its toasts.
    QSignalSpy notices{&own, &AppViewModel::toast};
    own.analyzePath(q(pdf("contrato.pdf")));
    own.clean();
    own.revealOutput();  // nothing to show before the copy is saved
    own.openOutput();
    EXPECT_TRUE(system->calls.isEmpty());
    answers->answers.push_back(q(dir / "salvo.pdf"));
    own.saveClean();
    own.revealOutput();
    own.openOutput();
    own.copyToClipboard("texto copiado");
    own.copyToClipboard("");  // nothing to copy
    // Comparing the whole list also proves what is missing: the empty text left no call.
    EXPECT_EQ(system->calls,
              QStringList({"reveal " + q(dir / "salvo.pdf"), "open " + q(dir / "salvo.pdf"), "copy texto copiado"}));
    EXPECT_EQ(notices.last().at(0).toString(), "Copiado.");

    fs::path root = dir / "lote";
    fs::create_directories(root);
    testing::write_file(root / "a.pdf", testing::simple_pdf("/Author (Ana)"));
    own.scanFolder(q(root));
    own.startBatch();
    // Set after the run, so that the failure belongs to revealing the folder and not to the
    // cleaning.
    system->broken = true;
    own.revealBatchFolder();
    // The batch folder is opened itself, where a saved file is revealed in its place. The call is
    // on record even though it threw.
    EXPECT_EQ(system->calls.last(), "open " + q(root / OUTPUT_DIR_NAME));
    // The exception from the system ends here as a message that carries the path, so the user can
    // still find the folder by hand.
    EXPECT_EQ(own.errorText(), "Este sistema não tem um programa para mostrar arquivos e pastas. Abra manualmente: " +
                                   q(root / OUTPUT_DIR_NAME));
}

TEST_F(Flow, StartBatchWithoutAScanDoesNothing) {
    // Counting the signals shows that the page is not even told of a change, beyond the batch not
    // running.
    QSignalSpy changed(&vm, &AppViewModel::batchChanged);
    vm.startBatch();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(vm.batchRunning());
}

}  // namespace
}  // namespace skarvelin::ui

namespace skarvelin::ui {
namespace {

// On a real pool the user may move on while a save still runs on a worker.
TEST(PoolFlow, ANewAnalysisDuringASaveKeepsTheNewFileShown) {
    // The locals are destroyed in reverse order: the view model goes first, then the pool, the
    // settings and the services it was given.
    TempDir dir;
    auto services = build_default(testing::dev_exiftool());
    QSettings settings(q(dir / "s.ini"), QSettings::IniFormat);
    auto* dialogs = new ScriptedDialogs;
    QThreadPool pool;
    AppViewModel vm(*services, &pool, std::unique_ptr<Dialogs>(dialogs), nullptr, &settings);
    // Waits for work done on the pool. The results reach the view model through this thread's
    // event loop, so it has to turn and not sleep; `done` is tried every 5 ms. After 30 seconds
    // the loop ends anyway, and the last call of `done` tells a timeout from success.
    auto settle = [&](const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(5);
        // With the loop as its context, the timer is dropped when the loop is gone, so a wait that
        // ends early leaves nothing behind to fire later.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    };
    testing::write_file(dir / "a.pdf", testing::simple_pdf("/Author (Ana Souza)"));
    testing::write_file(dir / "b.pdf", testing::simple_pdf("/Author (Bia Lima)"));

    vm.analyzePath(q(dir / "a.pdf"));
    // Both conditions are needed: not being busy could also be true before the work shows, and the
    // page tells that the result arrived.
    ASSERT_TRUE(settle([&] { return !vm.busy() && vm.page() == "analysis"; }));
    vm.clean();
    ASSERT_TRUE(settle([&] { return !vm.busy() && vm.page() == "result"; }));
    dialogs->answers.push_back(q(dir / "a_limpo.pdf"));
    // Returns without waiting for the file to be written, so the next analysis may overlap it.
    vm.saveClean();
    vm.analyzePath(q(dir / "b.pdf"));  // while the save may still run
    // An idle pool shows that the save is over as well; the other two conditions speak just for
    // the view model and the new file.
    ASSERT_TRUE(settle([&] { return pool.activeThreadCount() == 0 && !vm.busy() && vm.fileName() == "b.pdf"; }));
    // Handles what a worker may have queued at its very end, so that a late save result has its
    // chance to disturb the page before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(dir / "a_limpo.pdf"));
    EXPECT_EQ(vm.fileName(), "b.pdf");
    // The save belonged to the first file: its copy is on disk, but no status, saved mark or
    // pending copy of it may appear with the second.
    EXPECT_EQ(vm.resultStatus(), "");
    EXPECT_FALSE(vm.resultSaved());
    EXPECT_FALSE(vm.has_pending_copy());
    // The second file must still go through a normal clean, with a pending copy and a name of its
    // own.
    vm.clean();
    ASSERT_TRUE(settle([&] { return !vm.busy() && vm.page() == "result"; }));
    EXPECT_TRUE(vm.has_pending_copy());
    EXPECT_EQ(vm.outputName(), "b_clean.pdf");
}

}  // namespace
}  // namespace skarvelin::ui
