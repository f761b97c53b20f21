#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "container/services.hpp"
#include "ui/viewmodels/flow_host.hpp"
#include "ui/viewmodels/list_models.hpp"

namespace skarvelin {
class Logger;
}

namespace skarvelin::ui {

// A batch progress report: a copy of the item as it was, its position and the total.
struct ProgressReport {
    BatchItem item;
    int n = 0;
    int total = 0;
};

// Said when the user starts something else while a batch runs.
inline constexpr const char* BATCH_RUNNING =
    "Uma limpeza em lote está em andamento. Acompanhe-a em \"Limpeza em lote…\" e aguarde o fim ou cancele-a "
    "antes de abrir outro arquivo ou pasta.";

// The batch flow: choosing and scanning a folder, running the batch with its
// progress and cancellation, and what follows it.
class BatchFlow : public QObject {
    Q_OBJECT
public:
    BatchFlow(const Services& services, FlowHost& host, Logger& log, QObject* parent = nullptr);

    BatchListModel* items() const { return items_; }
    QString folder() const;
    QString folder_name() const;
    int supported_count() const;
    int ignored_count() const;
    QString format_summary() const;
    bool running() const { return task_ != nullptr; }
    bool cancelling() const { return cancelling_; }
    // The row of the document last reported, for the list to follow.
    int current_row() const { return current_row_; }
    bool finished() const { return result_.has_value(); }
    double progress() const { return progress_; }
    int done() const { return done_; }
    int total() const { return total_; }
    QString summary() const;
    QString output_dir_name() const;
    // Where the next run writes: "Skarvelin_Clean" in the chosen or the scanned folder.
    QString output_place() const;
    // The folder that holds the last run's output folder, as the system writes it.
    QString output_parent() const;

    void pick_folder();
    void choose_output();
    void scan(const QString& folder);
    void start();
    void cancel();
    void export_report();
    void reveal_folder();
    void reset();
    void new_batch();

Q_SIGNALS:
    void changed();

private:
    void on_progress(const QVariant& report);

    const Services& services_;
    FlowHost& host_;
    Logger& log_;
    std::optional<BatchScan> scan_;
    std::optional<BatchResult> result_;
    std::optional<Path> output_parent_;  // chosen by the user; the scanned folder otherwise
    std::shared_ptr<app::Task> task_;
    bool cancelling_ = false;
    int current_row_ = -1;
    double progress_ = 0.0;
    int done_ = 0;
    int total_ = 0;
    BatchListModel* items_;
};

}  // namespace skarvelin::ui

Q_DECLARE_METATYPE(skarvelin::BatchScan)
Q_DECLARE_METATYPE(skarvelin::BatchResult)
Q_DECLARE_METATYPE(skarvelin::ui::ProgressReport)
