/*
 * Holds the state behind the desktop's pages and carries out what the user asks of a single file.
 * analyzePath fills analysis_, clean turns it into a temporary copy in pending_ with its outcome
 * in result_, and saveClean writes that copy where the user chooses. These slow steps go through
 * run, which hands the work to the thread pool and deals with the busy state, logging and errors.
 * Most getters compute their value from analysis_, result_ and pending_ at each call, so a change
 * to those must be followed by stateChanged.
 */
#include "ui/viewmodels/app_view_model.hpp"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/qt_text.hpp"
#include "container/version.hpp"
#include "core/errors.hpp"
#include "core/naming.hpp"
#include "core/reports.hpp"
#include "core/shown_fields.hpp"
#include "core/text.hpp"
#include "infra/filesystem/report_file.hpp"
#include "infra/logging/logger.hpp"
#include "infra/platform/platform.hpp"
#include "ui/viewmodels/kept_fields.hpp"

namespace skarvelin::ui {

namespace fs = std::filesystem;

using app::from_path;
using app::q;
using app::to_path;

namespace {

// Nothing happened on screen: the user is told so, and where the file is.
const QString NO_OPENER = "Este sistema não tem um programa para mostrar arquivos e pastas. Abra manualmente: ";

// Keeps a technical message of several lines to a single log line.
std::string first_line(const QString& text) { return text.section('\n', 0, 0).toStdString(); }

// The extension rule of the single-file flow: from the last dot of the last
// component, unless that dot is the component's first character.
QString extension_of(const QString& name) {
    QString last = QFileInfo(name).fileName();
    qsizetype dot = last.lastIndexOf('.');
    // Covers both no dot (-1) and a leading dot (0): ".perfil" has no extension, while "a.tar.gz"
    // gives ".gz".
    if (dot <= 0) return {};
    return last.mid(dot);
}

}  // namespace

// Makes the saved file keep the source's extension. For a source "foto.JPG", "limpa" becomes
// "limpa.JPG", "limpa.jpg" stays as typed because case is ignored, and "limpa.png" becomes
// "limpa.png.JPG" rather than losing what the user typed.
QString normalize_destination(const QString& chosen, const Path& source) {
    QString source_ext = extension_of(from_path(source.filename()));
    if (source_ext.isEmpty()) return chosen;
    // A name that is only the extension (".pdf") already has it.
    if (chosen.mid(chosen.lastIndexOf('/') + 1).compare(source_ext, Qt::CaseInsensitive) == 0) return chosen;
    if (extension_of(chosen).compare(source_ext, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + source_ext;
}

// Null dialogs or system actions are replaced by the native ones, so both can be used without a
// check. Settings passed in stay the caller's and must outlive this object.
AppViewModel::AppViewModel(const Services& services, QThreadPool* pool, std::unique_ptr<Dialogs> dialogs,
                           QObject* parent, QSettings* settings, std::unique_ptr<SystemActions> system)
    : QObject(parent),
      services_(services),
      runner_(pool),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<NativeDialogs>()),
      system_(system ? std::move(system) : std::make_unique<NativeSystemActions>()),
      log_(get_logger()),
      settings_(settings) {
    // Has to be settled before the theme is created, since the theme is given *settings_.
    if (!settings_) {
        owned_settings_ = std::make_unique<QSettings>(QStringLiteral("Skarvelin"), QStringLiteral("Skarvelin"));
        settings_ = owned_settings_.get();
    }
    metadata_ = new MetadataListModel(this);
    diff_ = new DiffListModel(this);
    theme_ = new Theme(*settings_, this);
    // The theme's and the batch's changes are passed on as signals of this object, so listeners
    // need to connect only here.
    connect(theme_, &Theme::changed, this, &AppViewModel::themeChanged);
    batch_ = new BatchFlow(services_, *this, log_, this);
    connect(batch_, &BatchFlow::changed, this, &AppViewModel::batchChanged);
}

// An unsaved clean copy does not survive the view model, unless a save still running on a worker
// holds it.
AppViewModel::~AppViewModel() { discard_pending(); }

// --- common steps ------------------------------------------------------------

void AppViewModel::set_page(const QString& page) {
    if (page == page_) return;
    page_ = page;
    Q_EMIT pageChanged();
}

// An empty text clears the error. The signal is sent even when the text is the same, so a repeated
// error is announced again.
void AppViewModel::set_error(const QString& text) {
    error_text_ = text;
    Q_EMIT errorChanged();
}

// The text is dropped when busy ends, whatever was passed. The stateChanged sent here also
// announces changes that callers made to the file state just before.
void AppViewModel::set_busy(bool busy, const QString& text) {
    busy_ = busy;
    busy_text_ = busy ? text : QString();
    Q_EMIT stateChanged();
}

// Leaves result_ alone, so callers must clear it too: resultSaved takes a result without a pending
// copy as saved, and a discarded copy would otherwise look like a written file.
void AppViewModel::discard_pending() {
    if (!pending_) return;
    // A save running on a worker ends by discarding the copy itself; the
    // interface thread never discards it at the same time.
    if (pending_ != saving_copy_) pending_->discard();
    // Only this reference goes. A running save has its own shared pointer, so the object lives
    // until that job lets go of it.
    pending_.reset();
}

// The common path of the background jobs. The job's work goes to the runner, and its outcome comes
// back through either done or failed. A job without a busy text runs without touching the busy
// state.
void AppViewModel::run(Job job) {
    bool shows_busy = !job.busy_text.isEmpty();
    if (shows_busy) set_busy(true, job.busy_text);
    QString log_label = job.log_label.isEmpty() ? job.busy_text : job.log_label;
    app::TaskHandlers handlers;
    handlers.progress = std::move(job.progress);
    // Busy ends before the job's own handler, so the signals sent by that handler already find the
    // program idle. done is called without a check and must be set, while failed may be left out.
    handlers.done = [this, shows_busy, done = std::move(job.done)](const QVariant& value) {
        if (shows_busy) set_busy(false);
        done(value);
    };
    handlers.failed = [this, shows_busy, log_label, failed = std::move(job.failed)](const QString& user,
                                                                                    const QString& technical) {
        if (shows_busy) set_busy(false);
        // The log gets the technical cause when there is one, and the screen gets the user's text.
        std::string line = technical.isEmpty() ? user.toStdString() : first_line(technical);
        log_.warning(log_label.toStdString() + ": " + line);
        set_error(user);
        if (failed) failed();  // may say more precisely what failed
    };
    // Preparing and submitting are separate so that starting receives the task before it is
    // submitted.
    auto task = runner_.prepare(std::move(job.work), this, std::move(handlers));
    if (job.starting) job.starting(task);
    runner_.submit(task);
}

void AppViewModel::dismissError() { set_error({}); }

// --- constant texts -----------------------------------------------------------

// A no-break space before each dot: where the list wraps, a line never begins with one.
QString AppViewModel::supportedFormatsText() const { return supported_format_names().join(QStringLiteral("\u00A0· ")); }
QString AppViewModel::supportedFormatsSentence() const { return join_pt(supported_format_names()); }
QString AppViewModel::version() const { return QString::fromLatin1(VERSION); }
bool AppViewModel::isWindows() const { return current_platform() == Platform::Windows; }
QString AppViewModel::revealLabel() const {
    switch (current_platform()) {
        case Platform::MacOS:
            return QStringLiteral("Mostrar no Finder");
        case Platform::Windows:
            return QStringLiteral("Mostrar no Explorador de Arquivos");
        default:
            return QStringLiteral("Mostrar na pasta");
    }
}

// --- single-file properties ---------------------------------------------------

QString AppViewModel::fileName() const { return analysis_ ? q(analysis_->file.name()) : QString(); }
QString AppViewModel::filePath() const { return analysis_ ? from_path(analysis_->file.path) : QString(); }
QString AppViewModel::fileMeta() const {
    if (!analysis_) return {};
    return q(label(analysis_->file.format)) + " · " + fmt_size(analysis_->file.size);
}
// Every count of the page is of fields as its rows show them.
int AppViewModel::totalCount() const { return analysis_ ? count_fields(*analysis_).total : 0; }
// Nothing is stored: each count is taken from analysis_ when read, and is 0 with no file open.
int AppViewModel::identifyingCount() const { return analysis_ ? count_fields(*analysis_).identifying : 0; }
int AppViewModel::criticalCount() const { return analysis_ ? count_fields(*analysis_).critical : 0; }
int AppViewModel::technicalCount() const { return analysis_ ? count_fields(*analysis_).technical : 0; }
// Counts the rows of the list model rather than the analysis, so the numbers match the rows under
// each section. Rows in sections A, A and B give A = 2 and B = 1; a section not yet in the map
// starts from 0.
QVariantMap AppViewModel::sectionCounts() const {
    QVariantMap counts;
    for (int i = 0; i < metadata_->rowCount(); ++i) {
        QString section = metadata_->value(i, "section").toString();
        counts[section] = counts.value(section).toInt() + 1;
    }
    return counts;
}
QString AppViewModel::countNote() const {
    return analysis_ ? q(technical_fields_note(count_fields(*analysis_).technical)) : QString();
}
bool AppViewModel::needsCleaning() const { return analysis_ && analysis_->needs_cleaning(); }
QString AppViewModel::keptNote() const { return analysis_ ? kept_on_clean_note(*analysis_) : QString(); }
QString AppViewModel::resultStatus() const { return result_ ? q(value(result_->status)) : QString(); }
// Verified, saved and savable are separate questions. Only CLEAN counts as verified, publishable()
// alone decides whether saving is allowed, and a PARTIAL result may therefore be savable without
// being verified.
bool AppViewModel::resultVerified() const { return result_ && result_->status == SanitizeStatus::CLEAN; }
bool AppViewModel::resultSaved() const { return result_ && !pending_; }
bool AppViewModel::resultSavable() const { return result_ && result_->publishable(); }
QString AppViewModel::keptElsewhere() const {
    if (!result_) return {};
    QStringList lines;
    for (const auto& note : result_->kept_elsewhere) lines << q(note);
    return lines.join("\n");
}

QString AppViewModel::resultTitle() const {
    if (!result_) return {};
    switch (result_->status) {
        case SanitizeStatus::CLEAN:
            return QStringLiteral("Limpeza concluída");
        case SanitizeStatus::PARTIAL:
            return QStringLiteral("Limpeza concluída · atenção necessária");
        case SanitizeStatus::FAILED:
        // A status outside the known ones reads as not completed, so it never claims success.
        default:
            return QStringLiteral("Limpeza não concluída");
    }
}

// Begins with the counts and adds what the status means. A FAILED result that is not publishable
// gets the counts alone.
QString AppViewModel::resultSummary() const {
    if (!result_) return {};
    // Counted as the cards beside it, the command line and the report count.
    CleaningCounts counts = count_cleaning(*result_);
    QString text = QString("%1 metadados removidos, %2 potencialmente identificáveis.")
                       .arg(counts.removed)
                       .arg(counts.removed_identifying);
    // The order of the cases matters: publishable() is asked before PARTIAL, so a partial result
    // that may be saved gets the milder text and only the others are told that saving is refused.
    if (result_->status == SanitizeStatus::CLEAN) {
        text += " Verificação concluída: nenhuma informação identificável restante.";
        if (pending_) text += " O arquivo ainda não foi salvo.";
    } else if (result_->publishable()) {
        text +=
            " Tudo o que a limpeza remove foi removido, mas alguns valores removidos também fazem parte do "
            "conteúdo ou da formatação do documento e permanecem nele (veja abaixo).";
        if (pending_) text += " O arquivo ainda não foi salvo.";
    } else if (result_->status == SanitizeStatus::PARTIAL) {
        text +=
            " O arquivo NÃO foi considerado sanitizado com sucesso: campos identificáveis permaneceram e este "
            "resultado não pode ser salvo como limpo nesta versão.";
    }
    return text;
}

// Names the identifying fields still present after cleaning, each label once: two keys both
// labelled "Autor" give a single "Autor".
QString AppViewModel::remainingSummary() const {
    if (!result_ || result_->remaining_identifying.empty()) return {};
    QStringList labels;
    for (const auto& key : result_->remaining_identifying) {
        const MetadataField* f = result_->after.get(key);
        // A key not found among the fields after cleaning is shown as it is, so it does not vanish
        // from the warning.
        QString label_text = f ? q(f->label) : q(key);
        if (!labels.contains(label_text)) labels << label_text;
    }
    return labels.join(", ");
}

QString AppViewModel::outputName() const { return result_ ? from_path(result_->output.filename()) : QString(); }
// Stays empty until the copy is saved, unlike outputName, because before that there is no file of
// the user's to point to.
QString AppViewModel::outputPath() const { return result_ && !pending_ ? from_path(result_->output) : QString(); }
// Taken from the list of changes of the cleaning, not from count_fields as the identifying and
// critical figures before cleaning are. Switching one source alone could make the cards disagree.
int AppViewModel::beforeTotal() const {
    return result_ ? static_cast<int>(count_cleaning(*result_).changes.size()) : 0;
}
int AppViewModel::beforeIdentifying() const { return result_ ? count_fields(result_->before).identifying : 0; }
int AppViewModel::beforeCritical() const { return result_ ? count_fields(result_->before).critical : 0; }
int AppViewModel::afterTotal() const { return result_ ? count_fields(result_->after).total : 0; }
// Uses the cleaning's own count of what remains, unlike the total and critical figures beside it,
// which count the fields after cleaning.
int AppViewModel::afterIdentifying() const { return result_ ? count_cleaning(*result_).remaining_identifying : 0; }
int AppViewModel::afterCritical() const { return result_ ? count_fields(result_->after).critical : 0; }
int AppViewModel::removedCount() const { return result_ ? count_cleaning(*result_).removed : 0; }
int AppViewModel::keptCount() const { return result_ ? count_cleaning(*result_).kept : 0; }
QString AppViewModel::keptSummary() const {
    if (!result_) return {};
    QStringList labels;
    for (const auto& label : count_cleaning(*result_).kept_labels) labels << q(label);
    return labels.join(", ");
}
QString AppViewModel::resultCountNote() const {
    if (!result_) return {};
    CleaningCounts counts = count_cleaning(*result_);
    return q(technical_cleaning_note(counts.technical_before, counts.technical_after));
}

// --- single-file flow ---------------------------------------------------------

void AppViewModel::openUrls(const QVariantList& urls) {
    QStringList paths;
    for (const QVariant& element : urls) {
        QUrl url = element.canConvert<QUrl>() && element.userType() == QMetaType::QUrl ? element.toUrl()
                                                                                       : QUrl(element.toString());
        QString path = url.isLocalFile() ? url.toLocalFile() : element.toString();
        if (!path.isEmpty()) paths << path;
    }
    if (paths.isEmpty()) return;
    // Empty entries are already gone, so one real path beside an empty one still opens.
    if (paths.size() > 1) {
        set_error("Solte um arquivo por vez. Para vários documentos, use a Limpeza em lote.");
        return;
    }
    if (QFileInfo(paths.front()).isDir()) {
        set_error("Você soltou uma pasta. Use a Limpeza em lote para processar pastas.");
        return;
    }
    analyzePath(paths.front());
}

// A cancelled dialog gives no path and leaves the open file and its result untouched.
void AppViewModel::pickFile() {
    if (auto path = dialogs_->open_file("Selecionar arquivo")) analyzePath(*path);
}

// Writes the kind and tag of each critical field to the log, without the field's value. A field
// without a risk kind is logged as "path".
void AppViewModel::log_findings(const AnalysisResult& analysis) {
    for (const auto& f : analysis.critical_fields()) {
        std::string kind = f.risk_kind.empty() ? "path" : f.risk_kind;
        log_.info("sensitive_finding_detected type=" + kind + " severity=critical tag=" + bare(f.raw_tag));
    }
}

// Opens a file and drops the copy and result of the one before. The previous analysis_ is replaced
// only when the new one succeeds, so a failed read leaves it in place.
void AppViewModel::analyzePath(const QString& path) {
    // A batch in progress stays the one shown and reachable; nothing mixes into it.
    if (batch_->running()) {
        set_error(BATCH_RUNNING);
        return;
    }
    set_error({});
    discard_pending();
    // No signal is needed here: run starts the busy state, and its stateChanged comes after both
    // the copy and the result are gone.
    result_.reset();
    log_.info("analyze " + redact(to_path(path)));
    // The worker gets a reference to the analyzer and its own copy of the path, and nothing of
    // this object. The services must therefore outlive the task, which is why run_desktop waits
    // for the pool.
    const Analyzer& analyzer = *services_.analyzer;
    Path target = to_path(path);
    Job job;
    job.work = [&analyzer, target](app::Task&) { return QVariant::fromValue(analyzer.analyze(target)); };
    job.done = [this, target](const QVariant& value) {
        // The analysis and the list are filled before stateChanged and the page change, so the
        // page opens on the new file's data.
        analysis_ = value.value<AnalysisResult>();
        metadata_->set_result(analysis_);
        log_.info("analyzed " + redact(target) + ": " + std::to_string(analysis_->fields.size()) + " fields");
        log_findings(*analysis_);
        Q_EMIT stateChanged();
        set_page("analysis");
    };
    job.busy_text = "Analisando arquivo…";
    run(std::move(job));
}

// Makes a cleaned temporary copy without saving it for the user yet. It needs an analysis and does
// nothing while an earlier copy is pending, so one pending copy is never overwritten by another.
void AppViewModel::clean() {
    if (!analysis_ || pending_) return;
    if (!analysis_->needs_cleaning()) {
        Q_EMIT toast("Nenhuma limpeza necessária: este arquivo não possui metadados removíveis.");
        return;
    }
    set_error({});
    log_.info("clean " + redact(analysis_->file.path));
    const Sanitizer& sanitizer = *services_.sanitizer;
    // The worker gets its own copy, because analysis_ may be replaced or cleared while the
    // cleaning runs.
    AnalysisResult before = *analysis_;
    Job job;
    job.work = [&sanitizer, before](app::Task&) {
        // A shared pointer lets the QVariant carry the copy, and later lets pending_ and a save
        // job hold the same one.
        auto pending = std::make_shared<PendingSanitization>(sanitizer.sanitize_to_temp(before.file.path, before));
        return QVariant::fromValue(pending);
    };
    job.done = [this](const QVariant& value) {
        auto pending = value.value<std::shared_ptr<PendingSanitization>>();
        // A copy of a file the user has since left behind is not kept.
        if (!analysis_ || analysis_->file.path != pending->result().original || pending_) {
            // If a.pdf was being cleaned when the user opened b.pdf, analysis_ names b.pdf and the
            // original is a.pdf. The late copy is discarded here, since nothing else would hold
            // it.
            pending->discard();
            return;
        }
        pending_ = std::move(pending);
        // Read through pending_, because the local pointer is empty after the move.
        result_ = pending_->result();
        diff_->set_diff(*result_);
        Q_EMIT stateChanged();
        set_page("result");
    };
    job.busy_text = "Removendo metadados e verificando…";
    run(std::move(job));
}

// Asks for a destination and writes the pending copy there in the background. While that copy is
// being saved, pending_ equals saving_copy_ and a second request is ignored.
void AppViewModel::saveClean() {
    if (!pending_ || !result_ || pending_ == saving_copy_) return;
    // A result that is not publishable can be viewed but stops here, before any dialog opens.
    if (!result_->publishable()) {
        set_error("Este resultado não foi verificado como limpo e não pode ser salvo como arquivo limpo.");
        return;
    }
    set_error({});
    const Path source = result_->original;
    // Suggests a name in the source's own folder.
    QString suggested = from_path(source.parent_path() / pending_->suggested_name());
    auto chosen = dialogs_->save_clean_file("Salvar arquivo sanitizado como…", suggested,
                                            extension_of(from_path(source.filename())));
    if (!chosen) {
        // The verified copy stays: the user can save it again, or discard it.
        Q_EMIT toast("Salvamento cancelado. Nenhum arquivo foi gravado; o original não foi alterado.");
        return;
    }
    Path destination = to_path(normalize_destination(*chosen, source));
    log_.info("save " + redact(destination));
    // The job holds its own reference, so the copy lives until the save ends even if the user
    // opens another file and pending_ is reset.
    std::shared_ptr<PendingSanitization> pending = pending_;
    // Set before the job is submitted, so that from then on discard_pending leaves this copy to
    // the worker.
    saving_copy_ = pending;
    Job job;
    job.work = [pending, destination](app::Task&) { return QVariant::fromValue(pending->save(destination)); };
    job.done = [this, pending](const QVariant& value) {
        saving_copy_.reset();
        auto saved = value.value<SanitizationResult>();
        // The state follows only while this copy is still the one shown.
        if (pending_ == pending) {
            pending_.reset();  // the save released the copy
            // The saved result replaces the earlier one. With pending_ now empty, resultSaved
            // turns true and outputPath gives the path in this result.
            result_ = saved;
            Q_EMIT stateChanged();
        }
        // Shown even if the user has moved on to another file, since the clean file was written
        // all the same.
        Q_EMIT toast("Arquivo limpo salvo como " + from_path(saved.output.filename()) + " em " +
                     QDir::toNativeSeparators(from_path(saved.output.parent_path())) +
                     ". O original não foi modificado.");
    };
    job.busy_text = "Gravando arquivo limpo…";
    // A failed save keeps the copy held; the core has already released it.
    job.failed = [this] { saving_copy_.reset(); };
    run(std::move(job));
}

// Keeps analysis_, so the same file can be cleaned again without being read again.
void AppViewModel::discardClean() {
    discard_pending();
    result_.reset();
    Q_EMIT stateChanged();
    set_page("analysis");
}

void AppViewModel::backToAnalysis() {
    if (analysis_) discardClean();
}

// Goes one step back: from the result to the analysis, from the analysis to home, and from the
// batch to home unless the batch is running. Elsewhere it does nothing. Declining the question
// leaves the page and the copy as they were.
void AppViewModel::goBack() {
    if (page_ == "result") {
        // Esc never throws away a clean copy the user has not saved without asking.
        if (pending_ && !dialogs_->confirm("Descartar a cópia limpa",
                                           "A cópia limpa ainda não foi salva. Voltar descarta a cópia; o arquivo "
                                           "original não muda.",
                                           "Descartar"))
            return;
        backToAnalysis();
    } else if (page_ == "analysis") {
        goHome();
    } else if (page_ == "batch" && !batch_->running()) {
        // Only the page changes here; goHome would also drop the open file and its result.
        set_page("home");
    }
}

// Forgets the open file completely. Everything is cleared before stateChanged, so no getter still
// answers for the old file when home is shown.
void AppViewModel::goHome() {
    discard_pending();
    analysis_.reset();
    result_.reset();
    metadata_->set_result(std::nullopt);
    set_error({});
    Q_EMIT stateChanged();
    set_page("home");
}

void AppViewModel::write_report(const QString& path, const std::string& text) {
    try {
        // The qualified name is needed: inside this class, write_report alone would find this
        // method and hide the free function.
        skarvelin::write_report(to_path(path), text);
        Q_EMIT toast("Relatório exportado em " + QDir::toNativeSeparators(path) + ".");
    } catch (...) {
        // The report is written directly rather than through run, so a failure must be turned into
        // the user's message here.
        set_error(q(user_message(std::current_exception())));
    }
}

// Reports on the cleaning when there is a result, otherwise on the analysis, and does nothing
// without either. The text is made before the dialog opens, so it describes the state at the
// moment of the request.
void AppViewModel::exportReport() {
    std::string text;
    std::string stem;
    Path folder;  // the dialog opens beside the user's file
    if (result_) {
        text = render_sanitization_txt(*result_, local_now);
        stem = split_name(from_path(result_->output.filename()).toStdString()).first;
        folder = result_->original.parent_path();
    } else if (analysis_) {
        text = render_analysis_txt(*analysis_, local_now);
        stem = split_name(analysis_->file.name()).first;
        folder = analysis_->file.path.parent_path();
    } else {
        return;
    }
    // A stem of "contrato" suggests "relatorio_contrato.txt".
    QString suggested = QDir(from_path(folder)).filePath("relatorio_" + q(stem) + ".txt");
    auto chosen = dialogs_->save_file("Exportar relatório", suggested);
    if (chosen) write_report(*chosen, text);
}

// Takes the action as a member pointer, so that different system actions share one error path. A
// failure shows the file's path, so the user can still find it by hand.
void AppViewModel::with_system(void (SystemActions::*action)(const Path&), const Path& path) {
    try {
        (system_.get()->*action)(path);
    } catch (const std::exception&) {
        set_error(NO_OPENER + from_path(path));
    }
}

// Does nothing while the copy is unsaved, because there is no saved file to show yet.
void AppViewModel::revealOutput() {
    if (!result_ || pending_) return;
    reveal(result_->output);
}

void AppViewModel::openOutput() {
    if (!result_ || pending_) return;
    open(result_->output);
}

// An empty text leaves the clipboard as it was and shows no message.
void AppViewModel::copyToClipboard(const QString& text) {
    if (text.isEmpty()) return;
    system_->copy_text(text);
    Q_EMIT toast("Copiado.");
}

}  // namespace skarvelin::ui
