/*
 * Gives the views a single object to bind to: they read state through properties and act through
 * slots. Theme and batch members hand the call straight on to theme_ and batch_, while the
 * single-file flow keeps its state here in analysis_, result_ and pending_. Control also runs the
 * other way, since the private FlowHost base lets a flow start jobs, change the page, show an
 * error or open a dialog without knowing this class. Bindings refresh only when the signal named
 * in their property is emitted, so code that changes a value must also emit the signal of its
 * group.
 */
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
#include "ui/viewmodels/batch_flow.hpp"
#include "ui/viewmodels/dialogs.hpp"
#include "ui/viewmodels/flow_host.hpp"
#include "ui/viewmodels/list_models.hpp"
#include "ui/viewmodels/system_actions.hpp"
#include "ui/viewmodels/theme.hpp"
#include "ui/viewmodels/wording.hpp"

namespace skarvelin {
// A forward declaration is enough because this header only holds a reference to the logger; a
// source file that calls it must include the logger's own header, as batch_flow.cpp does.
class Logger;
}

namespace skarvelin::ui {

// Appends the source's extension when the chosen path lacks it.
QString normalize_destination(const QString& chosen, const Path& source);

// The one object the views talk to: navigation, the busy state, the error
// line and the single-file flow, with the batch flow (BatchFlow) and the
// theme (Theme) behind the same surface. Every use case runs as a background task.
class AppViewModel : public QObject, private FlowHost {
    Q_OBJECT
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QObject* metadata READ metadata CONSTANT)
    Q_PROPERTY(QObject* diff READ diff CONSTANT)
    Q_PROPERTY(QObject* batchItems READ batchItems CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString supportedFormatsText READ supportedFormatsText CONSTANT)
    Q_PROPERTY(QString supportedFormatsSentence READ supportedFormatsSentence CONSTANT)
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
    Q_PROPERTY(int technicalCount READ technicalCount NOTIFY stateChanged)
    Q_PROPERTY(QString countNote READ countNote NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap sectionCounts READ sectionCounts NOTIFY stateChanged)
    Q_PROPERTY(bool needsCleaning READ needsCleaning NOTIFY stateChanged)
    Q_PROPERTY(QString keptNote READ keptNote NOTIFY stateChanged)
    Q_PROPERTY(QString resultStatus READ resultStatus NOTIFY stateChanged)
    Q_PROPERTY(bool resultVerified READ resultVerified NOTIFY stateChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY stateChanged)
    Q_PROPERTY(QString resultSummary READ resultSummary NOTIFY stateChanged)
    Q_PROPERTY(bool resultSaved READ resultSaved NOTIFY stateChanged)
    Q_PROPERTY(QString remainingSummary READ remainingSummary NOTIFY stateChanged)
    Q_PROPERTY(bool resultSavable READ resultSavable NOTIFY stateChanged)
    Q_PROPERTY(QString keptElsewhere READ keptElsewhere NOTIFY stateChanged)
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
    Q_PROPERTY(QString resultCountNote READ resultCountNote NOTIFY stateChanged)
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
    Q_PROPERTY(QString batchOutputPlace READ batchOutputPlace NOTIFY batchChanged)
    Q_PROPERTY(QString batchOutputParent READ batchOutputParent NOTIFY batchChanged)

public:
    // The services are kept by reference and must outlive this object. Dialogs and system actions
    // arrive as unique_ptr, so ownership passes in, while pool and settings are plain pointers
    // that stay with the caller. Everything after the services may be left out, which also lets a
    // caller substitute its own dialogs or settings.
    AppViewModel(const Services& services, QThreadPool* pool = nullptr, std::unique_ptr<Dialogs> dialogs = nullptr,
                 QObject* parent = nullptr, QSettings* settings = nullptr,
                 std::unique_ptr<SystemActions> system = nullptr);
    ~AppViewModel() override;

    QString page() const { return page_; }
    // Exposed as a plain QObject pointer and declared CONSTANT, so a binding reads it once and is
    // never told of another. The model must therefore be refilled in place: replacing the object
    // would leave the views on the old one.
    QObject* metadata() const { return metadata_; }
    QObject* diff() const { return diff_; }
    QObject* batchItems() const { return batch_->items(); }
    // The same objects with their concrete types, for C++ callers that need the model's own
    // methods without a cast.
    MetadataListModel* metadata_model() const { return metadata_; }
    DiffListModel* diff_model() const { return diff_; }
    BatchListModel* batch_model() const { return batch_->items(); }
    bool busy() const { return busy_; }
    QString busyText() const { return busy_text_; }
    QString errorText() const { return error_text_; }
    QString supportedFormatsText() const;
    QString supportedFormatsSentence() const;
    QString version() const;
    bool isWindows() const;
    QString revealLabel() const;
    // Read from theme_ at each call, with no copy kept here, so mode and darkness can't drift
    // apart from the theme. A binding still needs themeChanged to read them again.
    QString themeMode() const { return theme_->mode(); }
    bool isDark() const { return theme_->is_dark(); }
    QString fileName() const;
    QString filePath() const;
    QString fileMeta() const;
    int totalCount() const;
    int identifyingCount() const;
    int criticalCount() const;
    int technicalCount() const;
    // The cards of each section of the analysis page, by section name.
    QVariantMap sectionCounts() const;
    QString countNote() const;
    bool needsCleaning() const;
    QString keptNote() const;
    QString resultStatus() const;
    bool resultVerified() const;
    QString resultTitle() const;
    QString resultSummary() const;
    bool resultSaved() const;
    QString remainingSummary() const;
    // A clean copy, or one that stays partial only for the document's own content.
    bool resultSavable() const;
    // One line a removed value the document keeps as its own content.
    QString keptElsewhere() const;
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
    QString resultCountNote() const;
    QString batchFolder() const { return batch_->folder(); }
    QString batchFolderName() const { return batch_->folder_name(); }
    // Zero both before a scan and when a scan found nothing suitable; batchFolder tells the two
    // apart, as it is empty only without a scan.
    int batchSupportedCount() const { return batch_->supported_count(); }
    int batchIgnoredCount() const { return batch_->ignored_count(); }
    QString batchFormatSummary() const { return batch_->format_summary(); }
    // True from the moment the job hands over its task until its done or failed callback drops it,
    // so it stays true while a cancelled batch winds down. A view that shows both states should
    // test batchCancelling first.
    bool batchRunning() const { return batch_->running(); }
    bool batchCancelling() const { return batch_->cancelling(); }
    // Is -1 until a document has been reported, so a view must not use it as an index unchecked.
    int batchCurrentRow() const { return batch_->current_row(); }
    // Means that a result exists, not that every document was handled: a cancelled run that
    // returns its result counts as finished, a job that failed does not.
    bool batchFinished() const { return batch_->finished(); }
    // A fraction from 0 to 1, not a percentage.
    double batchProgress() const { return batch_->progress(); }
    int batchDone() const { return batch_->done(); }
    // Set by the scan to the number of supported files, so it is already filled in before the
    // batch starts, when batchDone is still 0.
    int batchTotal() const { return batch_->total(); }
    QString batchSummary() const { return batch_->summary(); }
    QString batchOutputDirName() const { return batch_->output_dir_name(); }
    // Describes where the next run would write, whereas batchOutputDirName and batchOutputParent
    // describe the last run once it has an output folder. After a run the two can name different
    // folders.
    QString batchOutputPlace() const { return batch_->output_place(); }
    QString batchOutputParent() const { return batch_->output_parent(); }

    // Looks at pending_ alone; a copy held only in saving_copy_ does not count here.
    bool has_pending_copy() const { return pending_ != nullptr; }

public Q_SLOTS:
    void setThemeMode(const QString& mode) { theme_->set_mode(mode); }
    void toggleTheme() { theme_->toggle(); }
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
    // While a batch runs this opens no dialog and leads back to the batch page. scanFolder sets
    // the error line in that case instead.
    void pickFolder() { batch_->pick_folder(); }
    void scanFolder(const QString& folder) { batch_->scan(folder); }
    // Does nothing without a scan or while a batch runs, and asks for confirmation when this
    // folder already has a result. A caller can't take the call as proof that a run began;
    // batchRunning tells.
    void startBatch() { batch_->start(); }
    void cancelBatch() { batch_->cancel(); }
    void exportBatchReport() { batch_->export_report(); }
    void revealBatchFolder() { batch_->reveal_folder(); }
    void resetBatch() { batch_->reset(); }
    void newBatch() { batch_->new_batch(); }
    void chooseBatchOutput() { batch_->choose_output(); }
    // Esc: the result goes back to its analysis (leaving it discards an
    // unsaved copy), the analysis and a batch that is not running go home.
    void goBack();

Q_SIGNALS:
    void pageChanged();
    void stateChanged();
    void errorChanged();
    // Notifies for all batch properties together. BatchFlow announces its changes through its own
    // changed() signal, which has to be passed on as this one for the bindings to see them.
    void batchChanged();
    void themeChanged();
    void toast(const QString& text);

private:
    // FlowHost
    void run(Job job) override;
    // An empty text clears the line, which is how BatchFlow removes an old message before a scan
    // or a run.
    void set_error(const QString& text) override;
    // Pages are plain strings, such as "home" and "batch" in BatchFlow. The compiler can't catch a
    // misspelt one, so the names must match those the views compare with.
    void set_page(const QString& page) override;
    void notify(const QString& text) override { Q_EMIT toast(text); }
    // Dereferenced without a check, so dialogs_ must be set before a flow asks for it.
    Dialogs& dialogs() override { return *dialogs_; }
    // Reveal and open differ only in the member function they pass, so the case of a system
    // without an opener is handled once, in with_system.
    void reveal(const Path& path) override { with_system(&SystemActions::reveal, path); }
    void open(const Path& path) override { with_system(&SystemActions::open, path); }
    // Runs the system's opener; says so when the system has none.
    void with_system(void (SystemActions::*action)(const Path&), const Path& path);
    // Takes the finished text and a destination already chosen: BatchFlow asks for the path and
    // renders the report before it calls this.
    void write_report(const QString& path, const std::string& text) override;

    // Leaving out the text passes an empty one, so set_busy(false) needs no second argument.
    void set_busy(bool busy, const QString& text = {});
    void discard_pending();
    void log_findings(const AnalysisResult& analysis);

    // BatchFlow's jobs capture the scanner, runner and file system behind its services by
    // reference and use them in the background, so the services must also outlast any job still
    // running.
    const Services& services_;
    app::Runner runner_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<SystemActions> system_;
    Logger& log_;
    // Holds settings that belong to this object, while settings_ is the plain pointer to use
    // whoever owns them. It is declared first, so it is already initialised when settings_ is.
    std::unique_ptr<QSettings> owned_settings_;
    QSettings* settings_;
    QString page_ = QStringLiteral("home");
    bool busy_ = false;
    QString busy_text_;
    QString error_text_;
    // Optional, so that having no analysis stays distinct from an analysis that found nothing.
    std::optional<AnalysisResult> analysis_;
    std::optional<SanitizationResult> result_;
    // Shared so that a background save can keep the copy alive even if this member is reset
    // meanwhile.
    std::shared_ptr<PendingSanitization> pending_;
    std::shared_ptr<PendingSanitization> saving_copy_;  // the copy whose save runs on a worker
    MetadataListModel* metadata_;
    DiffListModel* diff_;
    Theme* theme_;
    BatchFlow* batch_;
};

}  // namespace skarvelin::ui

// Lets these types travel inside a QVariant, the form in which a job's work returns its value. The
// macro must stand outside any namespace and needs full type names. QVariant also needs copyable
// values, which a shared_ptr is and a unique_ptr is not.
Q_DECLARE_METATYPE(skarvelin::AnalysisResult)
Q_DECLARE_METATYPE(skarvelin::SanitizationResult)
Q_DECLARE_METATYPE(std::shared_ptr<skarvelin::PendingSanitization>)
