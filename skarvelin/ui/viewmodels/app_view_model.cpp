#include "ui/viewmodels/app_view_model.hpp"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStyleHints>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "container/version.hpp"
#include "core/errors.hpp"
#include "core/text.hpp"
#include "core/naming.hpp"
#include "core/reports.hpp"
#include "infra/filesystem/report_file.hpp"
#include "infra/logging/logger.hpp"
#include "infra/platform/platform.hpp"
#include "ui/viewmodels/kept_fields.hpp"

namespace skarvelin::ui {

namespace fs = std::filesystem;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
Path to_path(const QString& s) { return Path(s.toStdString()); }
QString from_path(const Path& p) { return q(p.string()); }

const QStringList THEME_MODES = {"system", "light", "dark"};

std::string first_line(const QString& text) { return text.section('\n', 0, 0).toStdString(); }

// The extension rule of the single-file flow: from the last dot of the last
// component, unless that dot is the component's first character.
QString extension_of(const QString& name) {
    QString last = QFileInfo(name).fileName();
    qsizetype dot = last.lastIndexOf('.');
    if (dot <= 0) return {};
    return last.mid(dot);
}

}  // namespace

QString counted(int n, const char* singular, const char* plural) {
    return QString::number(n) + " " + QString::fromUtf8(n == 1 ? singular : plural);
}

QString fmt_size(std::uint64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + " B";
    static const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QString::fromStdString(text::fixed(value, 1)).replace('.', ',') + " " + units[unit];
}

bool is_supported_extension(const QString& name) {
    QString ext = extension_of(name);
    if (ext.size() < 2) return false;
    return format_from_extension(ext.toStdString()).has_value();
}

QString normalize_destination(const QString& chosen, const Path& source) {
    QString source_ext = extension_of(from_path(source.filename()));
    if (source_ext.isEmpty()) return chosen;
    // A name that is only the extension (".pdf") already has it.
    if (chosen.mid(chosen.lastIndexOf('/') + 1).compare(source_ext, Qt::CaseInsensitive) == 0) return chosen;
    if (extension_of(chosen).compare(source_ext, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + source_ext;
}

bool system_prefers_dark() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return app->styleHints()->colorScheme() != Qt::ColorScheme::Light;
#else
    // Qt before 6.5 cannot be asked: treated as dark.
    return true;
#endif
}

AppViewModel::AppViewModel(const Services& services, QThreadPool* pool, std::unique_ptr<Dialogs> dialogs,
                           QObject* parent, QSettings* settings)
    : QObject(parent),
      services_(services),
      runner_(pool),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<NativeDialogs>()),
      log_(get_logger()),
      settings_(settings) {
    if (!settings_) {
        owned_settings_ = std::make_unique<QSettings>(QStringLiteral("Skarvelin"), QStringLiteral("Skarvelin"));
        settings_ = owned_settings_.get();
    }
    theme_mode_ = settings_->value("ui/theme", "system").toString();
    if (!THEME_MODES.contains(theme_mode_)) theme_mode_ = "system";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app->styleHints(), &QStyleHints::colorSchemeChanged, this, &AppViewModel::themeChanged);
#endif
    metadata_ = new MetadataListModel(this);
    diff_ = new DiffListModel(this);
    batch_items_ = new BatchListModel(this);
}

AppViewModel::~AppViewModel() { discard_pending(); }

// --- common steps ------------------------------------------------------------

void AppViewModel::set_page(const QString& page) {
    if (page == page_) return;
    page_ = page;
    Q_EMIT pageChanged();
}

void AppViewModel::set_error(const QString& text) {
    error_text_ = text;
    Q_EMIT errorChanged();
}

void AppViewModel::set_busy(bool busy, const QString& text) {
    busy_ = busy;
    busy_text_ = busy ? text : QString();
    Q_EMIT stateChanged();
}

void AppViewModel::discard_pending() {
    if (!pending_) return;
    // A save running on a worker ends by discarding the copy itself; the
    // interface thread never discards it at the same time.
    if (pending_ != saving_copy_) pending_->discard();
    pending_.reset();
}

void AppViewModel::run(Task::Function function, Completion on_done, const QString& busy_text,
                       std::function<void()> on_failed) {
    set_busy(true, busy_text);
    auto task = std::make_shared<Task>(std::move(function));
    connect(
        task->signals(), &app::TaskSignals::finished, this,
        [this, on_done](const QVariant& value) {
            set_busy(false);
            on_done(value);
        },
        runner_.connection_type());
    connect(
        task->signals(), &app::TaskSignals::failed, this,
        [this, busy_text, on_failed](const QString& user, const QString& technical) {
            set_busy(false);
            std::string line = technical.isEmpty() ? user.toStdString() : first_line(technical);
            log_.warning(busy_text.toStdString() + ": " + line);
            set_error(user);
            if (on_failed) on_failed();  // may say more precisely what failed
        },
        runner_.connection_type());
    runner_.submit(task);
}

// --- theme -------------------------------------------------------------------

bool AppViewModel::isDark() const {
    if (theme_mode_ == "dark") return true;
    if (theme_mode_ == "light") return false;
    return system_prefers_dark();
}

void AppViewModel::setThemeMode(const QString& mode) {
    if (!THEME_MODES.contains(mode) || mode == theme_mode_) return;
    theme_mode_ = mode;
    settings_->setValue("ui/theme", mode);
    settings_->sync();
    Q_EMIT themeChanged();
}

void AppViewModel::toggleTheme() { setThemeMode(isDark() ? "light" : "dark"); }

void AppViewModel::dismissError() { set_error({}); }

// --- constant texts -----------------------------------------------------------

QString AppViewModel::supportedFormatsText() const { return QStringLiteral("PDF · DOCX · XLSX · PPTX · JPG · PNG"); }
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
int AppViewModel::totalCount() const { return analysis_ ? static_cast<int>(analysis_->fields.size()) : 0; }
int AppViewModel::identifyingCount() const {
    return analysis_ ? static_cast<int>(analysis_->identifying_fields().size()) : 0;
}
int AppViewModel::criticalCount() const { return analysis_ ? static_cast<int>(analysis_->critical_fields().size()) : 0; }
bool AppViewModel::needsCleaning() const { return analysis_ && analysis_->needs_cleaning(); }
QString AppViewModel::keptNote() const { return analysis_ ? kept_on_clean_note(*analysis_) : QString(); }
QString AppViewModel::resultStatus() const { return result_ ? q(value(result_->status)) : QString(); }
bool AppViewModel::resultVerified() const { return result_ && result_->status == SanitizeStatus::CLEAN; }
bool AppViewModel::resultSaved() const { return result_ && !pending_; }

QString AppViewModel::resultTitle() const {
    if (!result_) return {};
    switch (result_->status) {
        case SanitizeStatus::CLEAN:
            return QStringLiteral("Limpeza concluída");
        case SanitizeStatus::PARTIAL:
            return QStringLiteral("Limpeza concluída · atenção necessária");
        case SanitizeStatus::FAILED:
        default:
            return QStringLiteral("Limpeza não concluída");
    }
}

QString AppViewModel::resultSummary() const {
    if (!result_) return {};
    // Counted per tag, like the cards beside it, so the page's figures agree.
    FieldTally tally = tally_fields(result_->before, result_->after);
    QString text = QString("%1 metadados removidos, %2 potencialmente identificáveis.")
                       .arg(tally.removed)
                       .arg(tally.removed_identifying);
    if (result_->status == SanitizeStatus::CLEAN) {
        text += " Verificação concluída: nenhuma informação identificável restante.";
        if (pending_) text += " O arquivo ainda não foi salvo.";
    } else if (result_->status == SanitizeStatus::PARTIAL) {
        text += " O arquivo NÃO foi considerado sanitizado com sucesso: campos identificáveis permaneceram e este "
                "resultado não pode ser salvo como limpo nesta versão.";
    }
    return text;
}

QString AppViewModel::remainingSummary() const {
    if (!result_ || result_->remaining_identifying.empty()) return {};
    QStringList labels;
    for (const auto& key : result_->remaining_identifying) {
        const MetadataField* f = result_->after.get(key);
        QString label_text = f ? q(f->label) : q(key);
        if (!labels.contains(label_text)) labels << label_text;
    }
    return labels.join(", ");
}

QString AppViewModel::outputName() const { return result_ ? q(result_->output.filename().string()) : QString(); }
QString AppViewModel::outputPath() const { return result_ && !pending_ ? from_path(result_->output) : QString(); }
int AppViewModel::beforeTotal() const { return result_ ? static_cast<int>(result_->before.fields.size()) : 0; }
int AppViewModel::beforeIdentifying() const {
    return result_ ? static_cast<int>(result_->before.identifying_fields().size()) : 0;
}
int AppViewModel::beforeCritical() const {
    return result_ ? static_cast<int>(result_->before.critical_fields().size()) : 0;
}
int AppViewModel::afterTotal() const { return result_ ? static_cast<int>(result_->after.fields.size()) : 0; }
int AppViewModel::afterIdentifying() const {
    return result_ ? static_cast<int>(result_->after.identifying_fields().size()) : 0;
}
int AppViewModel::afterCritical() const {
    return result_ ? static_cast<int>(result_->after.critical_fields().size()) : 0;
}
int AppViewModel::removedCount() const { return result_ ? tally_fields(result_->before, result_->after).removed : 0; }
int AppViewModel::keptCount() const { return result_ ? tally_fields(result_->before, result_->after).kept : 0; }
QString AppViewModel::keptSummary() const {
    return result_ ? tally_fields(result_->before, result_->after).kept_labels.join(", ") : QString();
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

void AppViewModel::pickFile() {
    if (auto path = dialogs_->open_file("Selecionar arquivo")) analyzePath(*path);
}

void AppViewModel::log_findings(const AnalysisResult& analysis) {
    for (const auto& f : analysis.critical_fields()) {
        std::string kind = f.risk_kind.empty() ? "path" : f.risk_kind;
        log_.info("sensitive_finding_detected type=" + kind + " severity=critical tag=" + bare(f.raw_tag));
    }
}

namespace {

constexpr const char* BATCH_RUNNING =
    "Uma limpeza em lote está em andamento. Acompanhe-a em \"Limpeza em lote…\" e aguarde o fim ou cancele-a "
    "antes de abrir outro arquivo ou pasta.";

}  // namespace

void AppViewModel::analyzePath(const QString& path) {
    // A batch in progress stays the one shown and reachable; nothing mixes into it.
    if (batch_task_) {
        set_error(BATCH_RUNNING);
        return;
    }
    set_error({});
    discard_pending();
    result_.reset();
    log_.info("analyze " + redact(to_path(path)));
    const Analyzer& analyzer = *services_.analyzer;
    Path target = to_path(path);
    run([&analyzer, target](Task&) { return QVariant::fromValue(analyzer.analyze(target)); },
        [this](const QVariant& value) {
            analysis_ = value.value<AnalysisResult>();
            metadata_->set_result(analysis_);
            log_findings(*analysis_);
            Q_EMIT stateChanged();
            set_page("analysis");
        },
        "Analisando arquivo…");
}

void AppViewModel::clean() {
    if (!analysis_ || pending_) return;
    if (!analysis_->needs_cleaning()) {
        Q_EMIT toast("Nenhuma limpeza necessária: este arquivo não possui metadados removíveis.");
        return;
    }
    set_error({});
    log_.info("clean " + redact(analysis_->file.path));
    const Sanitizer& sanitizer = *services_.sanitizer;
    AnalysisResult before = *analysis_;
    run(
        [&sanitizer, before](Task&) {
            auto pending = std::make_shared<PendingSanitization>(sanitizer.sanitize_to_temp(before.file.path, before));
            return QVariant::fromValue(pending);
        },
        [this](const QVariant& value) {
            auto pending = value.value<std::shared_ptr<PendingSanitization>>();
            // A copy of a file the user has since left behind is not kept.
            if (!analysis_ || analysis_->file.path != pending->result().original || pending_) {
                pending->discard();
                return;
            }
            pending_ = std::move(pending);
            result_ = pending_->result();
            diff_->set_diff(result_->before, result_->after);
            Q_EMIT stateChanged();
            set_page("result");
        },
        "Removendo metadados e verificando…");
}

void AppViewModel::saveClean() {
    if (!pending_ || !result_ || pending_ == saving_copy_) return;
    if (result_->status != SanitizeStatus::CLEAN) {
        set_error("Este resultado não foi verificado como limpo e não pode ser salvo como arquivo limpo.");
        return;
    }
    set_error({});
    const Path source = result_->original;
    QString suggested = from_path(source.parent_path() / pending_->suggested_name());
    auto chosen = dialogs_->save_clean_file("Salvar arquivo sanitizado como…", suggested,
                                            extension_of(from_path(source.filename())));
    if (!chosen) {
        discard_pending();
        result_.reset();
        Q_EMIT stateChanged();
        set_page("analysis");
        Q_EMIT toast("Salvamento cancelado. Nenhum arquivo foi gravado; o original não foi alterado.");
        return;
    }
    Path destination = to_path(normalize_destination(*chosen, source));
    log_.info("save " + redact(destination));
    std::shared_ptr<PendingSanitization> pending = pending_;
    saving_copy_ = pending;
    run(
        [pending, destination](Task&) { return QVariant::fromValue(pending->save(destination)); },
        [this, pending](const QVariant& value) {
            saving_copy_.reset();
            auto saved = value.value<SanitizationResult>();
            // The state follows only while this copy is still the one shown.
            if (pending_ == pending) {
                pending_.reset();  // the save released the copy
                result_ = saved;
                Q_EMIT stateChanged();
            }
            Q_EMIT toast("Arquivo limpo salvo como " + q(saved.output.filename().string()) +
                         ". O original não foi modificado.");
        },
        "Gravando arquivo limpo…",
        // A failed save keeps the copy held; the core has already released it.
        [this] { saving_copy_.reset(); });
}

void AppViewModel::discardClean() {
    discard_pending();
    result_.reset();
    Q_EMIT stateChanged();
    set_page("analysis");
}

void AppViewModel::backToAnalysis() {
    if (analysis_) discardClean();
}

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
        skarvelin::write_report(to_path(path), text);
        Q_EMIT toast("Relatório exportado.");
    } catch (...) {
        set_error(q(user_message(std::current_exception())));
    }
}

void AppViewModel::exportReport() {
    std::string text;
    std::string stem;
    Path folder;  // the dialog opens beside the user's file
    if (result_) {
        text = render_sanitization_txt(*result_, local_now);
        stem = split_name(result_->output.filename().string()).first;
        folder = result_->original.parent_path();
    } else if (analysis_) {
        text = render_analysis_txt(*analysis_, local_now);
        stem = split_name(analysis_->file.name()).first;
        folder = analysis_->file.path.parent_path();
    } else {
        return;
    }
    auto chosen = dialogs_->save_file("Exportar relatório", from_path(folder / ("relatorio_" + stem + ".txt")));
    if (chosen) write_report(*chosen, text);
}

void AppViewModel::open_with_system(void (*action)(const Path&), const Path& path) {
    try {
        action(path);
    } catch (const std::exception&) {
        // Nothing happened on screen: say so, and where the file is.
        set_error("Este sistema não tem um programa para mostrar arquivos e pastas. Abra manualmente: " +
                  from_path(path));
    }
}

void AppViewModel::revealOutput() {
    if (!result_ || pending_) return;
    open_with_system(reveal, result_->output);
}

void AppViewModel::openOutput() {
    if (!result_ || pending_) return;
    open_with_system(open_file, result_->output);
}

void AppViewModel::copyToClipboard(const QString& text) {
    if (text.isEmpty()) return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->setText(text);
    Q_EMIT toast("Copiado.");
}

// --- batch flow ---------------------------------------------------------------

QString AppViewModel::batchFolder() const { return scan_ ? from_path(scan_->root) : QString(); }
QString AppViewModel::batchFolderName() const { return scan_ ? q(scan_->root.filename().string()) : QString(); }
int AppViewModel::batchSupportedCount() const { return scan_ ? static_cast<int>(scan_->supported().size()) : 0; }
int AppViewModel::batchIgnoredCount() const { return scan_ ? static_cast<int>(scan_->ignored().size()) : 0; }

QString AppViewModel::batchFormatSummary() const {
    if (!scan_) return {};
    auto counts = scan_->counts_by_format();
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (const auto& [format, n] : counts) parts << q(label(format)) + " " + QString::number(n);
    return parts.join("   ");
}

QString AppViewModel::batchSummary() const {
    if (!batch_result_) return {};
    const BatchResult& r = *batch_result_;
    QStringList parts;
    parts << counted(static_cast<int>(r.items.size()), "analisado", "analisados");
    parts << counted(r.count(BatchItemStatus::CLEANED), "sanitizado", "sanitizados");
    parts << counted(r.count(BatchItemStatus::ALREADY_CLEAN), "já estava limpo", "já estavam limpos");
    if (int n = r.count(BatchItemStatus::ATTENTION)) parts << counted(n, "exige atenção", "exigem atenção");
    parts << QString("%1 com erro").arg(r.count(BatchItemStatus::FAILED));
    if (int n = r.count(BatchItemStatus::IGNORED)) parts << counted(n, "não suportado", "não suportados");
    if (r.cancelled)
        parts << "cancelado (" + counted(r.count(BatchItemStatus::PENDING), "não processado", "não processados") + ")";
    return parts.join(" · ");
}

QString AppViewModel::batchOutputDirName() const {
    if (batch_result_ && batch_result_->output_dir) return q(batch_result_->output_dir->filename().string());
    return QString::fromLatin1(OUTPUT_DIR_NAME);
}

void AppViewModel::pickFolder() {
    // While a batch runs, "Limpeza em lote…" leads back to it.
    if (batch_task_) {
        set_page("batch");
        return;
    }
    if (auto folder = dialogs_->open_folder("Selecionar pasta para limpeza em lote")) scanFolder(*folder);
}

void AppViewModel::scanFolder(const QString& folder) {
    if (batch_task_) {
        set_error(BATCH_RUNNING);
        return;
    }
    set_error({});
    batch_result_.reset();
    progress_ = 0.0;
    done_ = 0;
    total_ = 0;
    const BatchScanner& scanner = *services_.scanner;
    Path root = to_path(folder);
    // The previous scan goes first: a failed one must not leave it on the page.
    scan_.reset();
    batch_items_->set_items({}, root);
    Q_EMIT batchChanged();
    run([&scanner, root](Task&) { return QVariant::fromValue(scanner.scan(root)); },
        [this](const QVariant& value) {
            scan_ = value.value<BatchScan>();
            total_ = static_cast<int>(scan_->supported().size());
            batch_items_->set_items(scan_->items, scan_->root);
            Q_EMIT batchChanged();
            set_page("batch");
        },
        "Procurando arquivos compatíveis…",
        [this, root] {
            set_error("Não foi possível ler a pasta \"" + q(root.filename().string()) +
                      "\": ela não existe mais, não é uma pasta ou não pode ser lida.");
        });
}

void AppViewModel::on_batch_progress(const QVariant& value) {
    ProgressReport report = value.value<ProgressReport>();
    const BatchItem& item = report.item;
    if (item.status == BatchItemStatus::FAILED)
        log_.warning("batch item " + redact(item.path) + ": " + (item.detail.empty() ? item.error : item.detail));
    current_row_ = batch_items_->update_item(item);
    bool started = item.status == BatchItemStatus::PROCESSING;
    if (!started && item.status != BatchItemStatus::PENDING) done_ = report.n;
    if (report.total == 0)
        progress_ = 1.0;
    else
        progress_ = static_cast<double>(started ? report.n - 1 : report.n) / report.total;
    Q_EMIT batchChanged();
}

void AppViewModel::startBatch() {
    if (!scan_ || batch_task_) return;
    set_error({});
    batch_result_.reset();
    done_ = 0;
    progress_ = 0.0;
    const BatchRunner& runner = *services_.runner;
    BatchScan scan = *scan_;
    auto task = std::make_shared<Task>([&runner, scan](Task& self) {
        auto progress = [&self](const BatchItem& item, int n, int total) {
            self.report_progress(QVariant::fromValue(ProgressReport{item, n, total}));
        };
        return QVariant::fromValue(runner.run(scan, progress, [&self] { return self.should_cancel(); }));
    });
    auto type = runner_.connection_type();
    connect(task->signals(), &app::TaskSignals::progress, this, &AppViewModel::on_batch_progress, type);
    connect(
        task->signals(), &app::TaskSignals::finished, this,
        [this](const QVariant& value) {
            batch_task_.reset();
            cancelling_ = false;
            batch_result_ = value.value<BatchResult>();
            // A cancelled run's bar stays where the run stopped.
            progress_ = batch_result_->cancelled && total_ > 0 ? static_cast<double>(done_) / total_ : 1.0;
            batch_items_->set_items(batch_result_->items, batch_result_->root);
            Q_EMIT batchChanged();
        },
        type);
    connect(
        task->signals(), &app::TaskSignals::failed, this,
        [this](const QString& user, const QString& technical) {
            batch_task_.reset();
            cancelling_ = false;
            log_.warning("batch: " + (technical.isEmpty() ? user.toStdString() : first_line(technical)));
            set_error(user);
            Q_EMIT batchChanged();
        },
        type);
    batch_task_ = task;
    Q_EMIT batchChanged();
    runner_.submit(task);
}

void AppViewModel::cancelBatch() {
    if (!batch_task_ || cancelling_) return;
    batch_task_->cancel();
    // The documents in flight still finish: the page says so meanwhile.
    cancelling_ = true;
    Q_EMIT batchChanged();
}

void AppViewModel::exportBatchReport() {
    if (!batch_result_) return;
    const Path& root = batch_result_->root;
    auto chosen = dialogs_->save_file("Exportar relatório do lote",
                                      from_path(root / ("relatorio_lote_" + root.filename().string() + ".txt")));
    if (chosen) write_report(*chosen, render_batch_txt(*batch_result_, local_now));
}

void AppViewModel::revealBatchFolder() {
    if (!batch_result_) return;
    open_with_system(open_file, batch_result_->output_dir ? *batch_result_->output_dir : batch_result_->root);
}

void AppViewModel::resetBatch() {
    if (batch_task_) return;
    scan_.reset();
    batch_result_.reset();
    batch_items_->set_items({}, std::nullopt);
    Q_EMIT batchChanged();
    set_page("home");
}

}  // namespace skarvelin::ui
