/*
 * Takes a folder through two background jobs: scan() lists its files into scan_, then start()
 * cleans a copy of that list and leaves the outcome in result_. While a batch runs, task_ is set
 * and acts as the lock that makes the other actions refuse or turn back. Progress reports update
 * the rows and the counters as they come in. After each change of state changed() is emitted, and
 * the texts for the page are computed from scan_ and result_ when asked for.
 */
#include "ui/viewmodels/batch_flow.hpp"

#include <QDir>
#include <QStringList>

#include <algorithm>

#include "app/qt_text.hpp"
#include "core/reports.hpp"
#include "infra/logging/logger.hpp"
#include "infra/platform/platform.hpp"
#include "ui/viewmodels/wording.hpp"

namespace skarvelin::ui {

using app::from_path;
using app::q;
using app::to_path;

BatchFlow::BatchFlow(const Services& services, FlowHost& host, Logger& log, QObject* parent)
    : QObject(parent), services_(services), host_(host), log_(log), items_(new BatchListModel(this)) {}

QString BatchFlow::folder() const { return scan_ ? from_path(scan_->root) : QString(); }
QString BatchFlow::folder_name() const { return scan_ ? from_path(scan_->root.filename()) : QString(); }
int BatchFlow::supported_count() const { return scan_ ? static_cast<int>(scan_->supported().size()) : 0; }
int BatchFlow::ignored_count() const { return scan_ ? static_cast<int>(scan_->ignored().size()) : 0; }

// Puts the most frequent format first. The sort is stable, so formats with equal counts keep the
// order the scan gave them: counts of A 3, B 5, C 3 come out as B 5, A 3, C 3.
QString BatchFlow::format_summary() const {
    if (!scan_) return {};
    auto counts = scan_->counts_by_format();
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (const auto& [format, n] : counts) parts << q(label(format)) + " " + QString::number(n);
    return parts.join("   ");
}

// Analysed, cleaned, already clean and failed counts are shown even at zero, so "0 com erro"
// states that nothing failed. Attention, unsupported and kept-content counts appear only when
// above zero, and the pending count only after a cancellation.
QString BatchFlow::summary() const {
    if (!result_) return {};
    const BatchResult& r = *result_;
    QStringList parts;
    parts << counted(r.analysed(), "analisado", "analisados");
    QString cleaned = counted(r.count(BatchItemStatus::CLEANED), "sanitizado", "sanitizados");
    if (int kept = r.content_kept()) cleaned += QString(" (%1 com conteúdo mantido)").arg(kept);
    parts << cleaned;
    parts << counted(r.count(BatchItemStatus::ALREADY_CLEAN), "já estava limpo", "já estavam limpos");
    if (int n = r.count(BatchItemStatus::ATTENTION)) parts << counted(n, "exige atenção", "exigem atenção");
    parts << QString("%1 com erro").arg(r.count(BatchItemStatus::FAILED));
    if (int n = r.count(BatchItemStatus::IGNORED)) parts << counted(n, "não suportado", "não suportados");
    if (r.cancelled)
        parts << "cancelado (" + counted(r.count(BatchItemStatus::PENDING), "não processado", "não processados") + ")";
    return parts.join(" · ");
}

// Falls back to the default name when there is no result or the run made no output folder.
QString BatchFlow::output_dir_name() const {
    if (result_ && result_->output_dir) return from_path(result_->output_dir->filename());
    return QString::fromLatin1(OUTPUT_DIR_NAME);
}

QString BatchFlow::output_place() const {
    // The user's choice wins over the scanned folder; with neither there is no place to name.
    std::optional<Path> parent = output_parent_;
    if (!parent && scan_) parent = scan_->root;
    if (!parent) return {};
    // The name the next run will take: Skarvelin_Clean_2 beside an earlier run's.
    return from_path(services_.fs->free_dir(*parent, OUTPUT_DIR_NAME).filename()) + " em " + from_path(*parent);
}

QString BatchFlow::output_parent() const {
    if (!result_ || !result_->output_dir) return {};
    return QDir::toNativeSeparators(from_path(result_->output_dir->parent_path()));
}

void BatchFlow::choose_output() {
    if (task_) return;
    if (auto folder = host_.dialogs().open_folder("Escolher onde gravar as cópias limpas")) {
        output_parent_ = to_path(*folder);
        Q_EMIT changed();
    }
}

void BatchFlow::pick_folder() {
    // While a batch runs, "Limpeza em lote…" leads back to it.
    if (task_) {
        host_.set_page("batch");
        return;
    }
    if (auto folder = host_.dialogs().open_folder("Selecionar pasta para limpeza em lote")) scan(*folder);
}

// Drops the previous result and counters before the new scan, but leaves output_parent_ as it is.
// The page changes only in the done callback, so a folder that can't be read leaves the user where
// they were, with an error.
void BatchFlow::scan(const QString& folder) {
    if (task_) {
        host_.set_error(BATCH_RUNNING);
        return;
    }
    host_.set_error({});
    result_.reset();
    progress_ = 0.0;
    done_ = 0;
    total_ = 0;
    // The job captures the scanner itself and a copy of the path, so the background work does not
    // touch this object's members.
    const BatchScanner& scanner = *services_.scanner;
    Path root = to_path(folder);
    // The previous scan goes first: a failed one must not leave it on the page.
    scan_.reset();
    items_->set_items({}, root);
    Q_EMIT changed();
    Job job;
    job.work = [&scanner, root](app::Task&) { return QVariant::fromValue(scanner.scan(root)); };
    job.done = [this](const QVariant& value) {
        scan_ = value.value<BatchScan>();
        total_ = static_cast<int>(scan_->supported().size());
        items_->set_items(scan_->items, scan_->root);
        Q_EMIT changed();
        host_.set_page("batch");
    };
    job.busy_text = "Procurando arquivos compatíveis…";
    job.failed = [this, root] {
        host_.set_error("Não foi possível ler a pasta \"" + from_path(root.filename()) +
                        "\": ela não existe mais, não é uma pasta ou não pode ser lida.");
    };
    host_.run(std::move(job));
}

// A report for a starting document counts only those before it: with 10 in total, starting the
// third gives 2/10 = 0.2 and finishing it gives 0.3. done_ moves only on a finished document, so
// it stays at 2 until then.
void BatchFlow::on_progress(const QVariant& value) {
    ProgressReport report = value.value<ProgressReport>();
    const BatchItem& item = report.item;
    // The path is redacted before it reaches the log. The detail is preferred, with the shorter
    // error text as fallback when it is empty.
    if (item.status == BatchItemStatus::FAILED)
        log_.warning("batch item " + redact(item.path) + ": " + (item.detail.empty() ? item.error : item.detail));
    current_row_ = items_->update_item(item);
    bool started = item.status == BatchItemStatus::PROCESSING;
    if (!started && item.status != BatchItemStatus::PENDING) done_ = report.n;
    // Guards the division below; with nothing to do the bar is full.
    if (report.total == 0)
        progress_ = 1.0;
    else
        progress_ = static_cast<double>(started ? report.n - 1 : report.n) / report.total;
    Q_EMIT changed();
}

void BatchFlow::start() {
    if (!scan_ || task_) return;
    // A second run writes every copy again into a new folder: only on purpose.
    if (result_ && !host_.dialogs().confirm("Limpar a pasta novamente",
                                            "A pasta já foi limpa. Limpar de novo grava outra cópia de cada arquivo "
                                            "em uma nova pasta de saída.",
                                            "Limpar novamente"))
        return;
    host_.set_error({});
    result_.reset();
    done_ = 0;
    progress_ = 0.0;
    // Every row starts again from what the scan found.
    items_->set_items(scan_->items, scan_->root);
    Q_EMIT changed();
    const BatchRunner& runner = *services_.runner;
    const FileSystemPort& fs = *services_.fs;
    // The job gets its own copies of the scan and the chosen parent, so later changes to the
    // members can't reach a run under way.
    BatchScan scan = *scan_;
    std::optional<Path> parent = output_parent_;
    Job job;
    job.work = [&runner, &fs, scan, parent](app::Task& self) {
        auto progress = [&self](const BatchItem& item, int n, int total) {
            self.report_progress(QVariant::fromValue(ProgressReport{item, n, total}));
        };
        std::optional<Path> output;
        // Without a chosen parent, output stays empty and the placement is left to the runner.
        if (parent) output = fs.unique_dir(*parent, OUTPUT_DIR_NAME);
        return QVariant::fromValue(runner.run(
            scan, progress, [&self] { return self.should_cancel(); }, output));
    };
    job.progress = [this](const QVariant& report) { on_progress(report); };
    job.done = [this](const QVariant& value) {
        // The lock and the cancelling flag are cleared before changed() is emitted, so views that
        // read the state in response see the batch as over and can start another.
        task_.reset();
        cancelling_ = false;
        result_ = value.value<BatchResult>();
        // A cancelled run's bar stays where the run stopped.
        progress_ = result_->cancelled && total_ > 0 ? static_cast<double>(done_) / total_ : 1.0;
        items_->set_items(result_->items, result_->root, true);
        Q_EMIT changed();
    };
    job.log_label = "batch";
    // Result_ was cleared at the start and stays empty, so the page returns to a scanned folder
    // that can be run again without a confirmation.
    job.failed = [this] {
        task_.reset();
        cancelling_ = false;
        Q_EMIT changed();
    };
    // Storing the task here is what makes running() true and gives cancel() something to act on.
    job.starting = [this](const std::shared_ptr<app::Task>& task) {
        task_ = task;
        Q_EMIT changed();
    };
    host_.run(std::move(job));
}

// Only asks the task to stop; the runner sees it through should_cancel. The task is kept until the
// job ends, so nothing else can start in between, and a second call has no effect.
void BatchFlow::cancel() {
    if (!task_ || cancelling_) return;
    task_->cancel();
    // The documents in flight still finish: the page says so meanwhile.
    cancelling_ = true;
    Q_EMIT changed();
}

void BatchFlow::export_report() {
    if (!result_) return;
    const Path& root = result_->root;
    // For a folder named Fotos the suggestion is relatorio_lote_Fotos.txt, inside that folder.
    Path name = "relatorio_lote_";
    name += root.filename();
    name += ".txt";
    auto chosen = host_.dialogs().save_file("Exportar relatório do lote", from_path(root / name));
    if (chosen) host_.write_report(*chosen, render_batch_txt(*result_, local_now));
}

void BatchFlow::reveal_folder() {
    // Opens the scanned folder when the run produced no output folder.
    if (!result_) return;
    host_.open(result_->output_dir ? *result_->output_dir : result_->root);
}

void BatchFlow::reset() {
    if (task_) return;
    scan_.reset();
    result_.reset();
    output_parent_.reset();
    items_->set_items({}, std::nullopt);
    Q_EMIT changed();
    host_.set_page("home");
}

void BatchFlow::new_batch() {
    if (task_) return;
    // A new folder replaces this batch only once one is chosen.
    if (auto folder = host_.dialogs().open_folder("Selecionar pasta para limpeza em lote")) {
        // scan() does not clear the chosen destination, so it is dropped here and the new batch
        // goes back to writing in its own folder.
        output_parent_.reset();
        scan(*folder);
    }
}

}  // namespace skarvelin::ui
