#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <memory>
#include <optional>

#include "app/task.hpp"
#include "container/services.hpp"
#include "ui/viewmodels/dialogs.hpp"
#include "ui/viewmodels/list_models.hpp"

namespace skarvelin {
class Logger;
}

namespace skarvelin::ui {

using app::Task;

// A batch progress report: a copy of the item as it was, its position and the total.
struct ProgressReport {
    BatchItem item;
    int n = 0;
    int total = 0;
};

// "{n} B", or one decimal with a decimal comma in KB, MB or GB.
QString fmt_size(std::uint64_t bytes);
// "1 analisado", "2 analisados": a count with the word that agrees with it.
QString counted(int n, const char* singular, const char* plural);
// Whether the name's extension is one of the supported ones.
bool is_supported_extension(const QString& name);
// Appends the source's extension when the chosen path lacks it.
QString normalize_destination(const QString& chosen, const Path& source);
// Whether the platform reports anything but a light colour scheme.
bool system_prefers_dark();

// The one object the views talk to: navigation, the single-file flow, the
// batch flow and the theme. Every use case runs as a background task.
class AppViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QObject* metadata READ metadata CONSTANT)
    Q_PROPERTY(QObject* diff READ diff CONSTANT)
    Q_PROPERTY(QObject* batchItems READ batchItems CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString supportedFormatsText READ supportedFormatsText CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(QString revealLabel READ revealLabel CONSTANT)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY stateChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY stateChanged)
    Q_PROPERTY(QString fileMeta READ fileMeta NOTIFY stateChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY stateChanged)
    Q_PROPERTY(int identifyingCount READ identifyingCount NOTIFY stateChanged)
    Q_PROPERTY(int criticalCount READ criticalCount NOTIFY stateChanged)
    Q_PROPERTY(bool needsCleaning READ needsCleaning NOTIFY stateChanged)
    Q_PROPERTY(QString keptNote READ keptNote NOTIFY stateChanged)
    Q_PROPERTY(QString resultStatus READ resultStatus NOTIFY stateChanged)
    Q_PROPERTY(bool resultVerified READ resultVerified NOTIFY stateChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY stateChanged)
    Q_PROPERTY(QString resultSummary READ resultSummary NOTIFY stateChanged)
    Q_PROPERTY(bool resultSaved READ resultSaved NOTIFY stateChanged)
    Q_PROPERTY(QString remainingSummary READ remainingSummary NOTIFY stateChanged)
    Q_PROPERTY(QString outputName READ outputName NOTIFY stateChanged)
    Q_PROPERTY(QString outputPath READ outputPath NOTIFY stateChanged)
    Q_PROPERTY(int beforeTotal READ beforeTotal NOTIFY stateChanged)
    Q_PROPERTY(int beforeIdentifying READ beforeIdentifying NOTIFY stateChanged)
    Q_PROPERTY(int beforeCritical READ beforeCritical NOTIFY stateChanged)
    Q_PROPERTY(int afterTotal READ afterTotal NOTIFY stateChanged)
    Q_PROPERTY(int afterIdentifying READ afterIdentifying NOTIFY stateChanged)
    Q_PROPERTY(int afterCritical READ afterCritical NOTIFY stateChanged)
    Q_PROPERTY(int removedCount READ removedCount NOTIFY stateChanged)
    Q_PROPERTY(int keptCount READ keptCount NOTIFY stateChanged)
    Q_PROPERTY(QString keptSummary READ keptSummary NOTIFY stateChanged)
    Q_PROPERTY(QString batchFolder READ batchFolder NOTIFY batchChanged)
    Q_PROPERTY(QString batchFolderName READ batchFolderName NOTIFY batchChanged)
    Q_PROPERTY(int batchSupportedCount READ batchSupportedCount NOTIFY batchChanged)
    Q_PROPERTY(int batchIgnoredCount READ batchIgnoredCount NOTIFY batchChanged)
    Q_PROPERTY(QString batchFormatSummary READ batchFormatSummary NOTIFY batchChanged)
    Q_PROPERTY(bool batchRunning READ batchRunning NOTIFY batchChanged)
    Q_PROPERTY(bool batchCancelling READ batchCancelling NOTIFY batchChanged)
    Q_PROPERTY(int batchCurrentRow READ batchCurrentRow NOTIFY batchChanged)
    Q_PROPERTY(bool batchFinished READ batchFinished NOTIFY batchChanged)
    Q_PROPERTY(double batchProgress READ batchProgress NOTIFY batchChanged)
    Q_PROPERTY(int batchDone READ batchDone NOTIFY batchChanged)
    Q_PROPERTY(int batchTotal READ batchTotal NOTIFY batchChanged)
    Q_PROPERTY(QString batchSummary READ batchSummary NOTIFY batchChanged)
    Q_PROPERTY(QString batchOutputDirName READ batchOutputDirName NOTIFY batchChanged)

public:
    AppViewModel(const Services& services, QThreadPool* pool = nullptr, std::unique_ptr<Dialogs> dialogs = nullptr,
                 QObject* parent = nullptr, QSettings* settings = nullptr);
    ~AppViewModel() override;

    QString page() const { return page_; }
    QObject* metadata() const { return metadata_; }
    QObject* diff() const { return diff_; }
    QObject* batchItems() const { return batch_items_; }
    MetadataListModel* metadata_model() const { return metadata_; }
    DiffListModel* diff_model() const { return diff_; }
    BatchListModel* batch_model() const { return batch_items_; }
    bool busy() const { return busy_; }
    QString busyText() const { return busy_text_; }
    QString errorText() const { return error_text_; }
    QString supportedFormatsText() const;
    QString version() const;
    bool isWindows() const;
    QString revealLabel() const;
    QString themeMode() const { return theme_mode_; }
    bool isDark() const;
    QString fileName() const;
    QString filePath() const;
    QString fileMeta() const;
    int totalCount() const;
    int identifyingCount() const;
    int criticalCount() const;
    bool needsCleaning() const;
    QString keptNote() const;
    QString resultStatus() const;
    bool resultVerified() const;
    QString resultTitle() const;
    QString resultSummary() const;
    bool resultSaved() const;
    QString remainingSummary() const;
    QString outputName() const;
    QString outputPath() const;
    int beforeTotal() const;
    int beforeIdentifying() const;
    int beforeCritical() const;
    int afterTotal() const;
    int afterIdentifying() const;
    int afterCritical() const;
    int removedCount() const;
    int keptCount() const;
    QString keptSummary() const;
    QString batchFolder() const;
    QString batchFolderName() const;
    int batchSupportedCount() const;
    int batchIgnoredCount() const;
    QString batchFormatSummary() const;
    bool batchRunning() const { return batch_task_ != nullptr; }
    bool batchCancelling() const { return cancelling_; }
    // The row of the document last reported, for the list to follow.
    int batchCurrentRow() const { return current_row_; }
    bool batchFinished() const { return batch_result_.has_value(); }
    double batchProgress() const { return progress_; }
    int batchDone() const { return done_; }
    int batchTotal() const { return total_; }
    QString batchSummary() const;
    QString batchOutputDirName() const;

    bool has_pending_copy() const { return pending_ != nullptr; }

public Q_SLOTS:
    void setThemeMode(const QString& mode);
    void toggleTheme();
    void openUrls(const QVariantList& urls);
    void pickFile();
    void analyzePath(const QString& path);
    void clean();
    void saveClean();
    void discardClean();
    void exportReport();
    void revealOutput();
    void openOutput();
    void goHome();
    void backToAnalysis();
    void dismissError();
    void copyToClipboard(const QString& text);
    bool isSupportedExtension(const QString& name) const { return is_supported_extension(name); }
    void pickFolder();
    void scanFolder(const QString& folder);
    void startBatch();
    void cancelBatch();
    void exportBatchReport();
    void revealBatchFolder();
    void resetBatch();

Q_SIGNALS:
    void pageChanged();
    void stateChanged();
    void errorChanged();
    void batchChanged();
    void themeChanged();
    void toast(const QString& text);

private:
    using Completion = std::function<void(const QVariant&)>;
    void run(Task::Function function, Completion on_done, const QString& busy_text,
             std::function<void()> on_failed = nullptr);
    void set_page(const QString& page);
    void set_error(const QString& text);
    void open_with_system(void (*action)(const Path&), const Path& path);
    void set_busy(bool busy, const QString& text = {});
    void discard_pending();
    void log_findings(const AnalysisResult& analysis);
    void write_report(const QString& path, const std::string& text);
    void on_batch_progress(const QVariant& report);

    const Services& services_;
    app::Runner runner_;
    std::unique_ptr<Dialogs> dialogs_;
    Logger& log_;
    std::unique_ptr<QSettings> owned_settings_;
    QSettings* settings_;
    QString theme_mode_;
    QString page_ = QStringLiteral("home");
    bool busy_ = false;
    QString busy_text_;
    QString error_text_;
    bool cancelling_ = false;
    int current_row_ = -1;
    std::optional<AnalysisResult> analysis_;
    std::optional<SanitizationResult> result_;
    std::shared_ptr<PendingSanitization> pending_;
    std::shared_ptr<PendingSanitization> saving_copy_;  // the copy whose save runs on a worker
    std::optional<BatchScan> scan_;
    std::optional<BatchResult> batch_result_;
    std::shared_ptr<app::Task> batch_task_;
    double progress_ = 0.0;
    int done_ = 0;
    int total_ = 0;
    MetadataListModel* metadata_;
    DiffListModel* diff_;
    BatchListModel* batch_items_;
};


}  // namespace skarvelin::ui

Q_DECLARE_METATYPE(skarvelin::AnalysisResult)
Q_DECLARE_METATYPE(skarvelin::SanitizationResult)
Q_DECLARE_METATYPE(std::shared_ptr<skarvelin::PendingSanitization>)
Q_DECLARE_METATYPE(skarvelin::BatchScan)
Q_DECLARE_METATYPE(skarvelin::BatchResult)
Q_DECLARE_METATYPE(skarvelin::ui::ProgressReport)
