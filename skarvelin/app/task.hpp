#pragma once

#include <QObject>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace skarvelin::app {

// The three notifications of one task. Created with the task on the
// interface thread; receivers connect before the task is submitted.
class TaskSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished(const QVariant& result);
    void failed(const QString& user_message, const QString& technical);
    void progress(const QVariant& report);
};

// One use case run in the background. The function receives the task so it
// can report progress and poll `should_cancel` at its own safe points.
class Task : public QRunnable {
public:
    using Function = std::function<QVariant(Task&)>;

    explicit Task(Function function);
    ~Task() override;

    TaskSignals* signals() const { return signals_; }
    void cancel() { cancelled_.store(true); }
    bool should_cancel() const { return cancelled_.load(); }
    void report_progress(const QVariant& report) { Q_EMIT signals_->progress(report); }

    // Runs the function: exactly one of finished or failed is emitted.
    void run() override;

private:
    Function function_;
    TaskSignals* signals_;
    std::atomic<bool> cancelled_{false};
};

// What a started task reports back, on the interface thread. `done` and
// `failed` end it; `progress` may be left empty.
struct TaskHandlers {
    std::function<void(const QVariant& result)> done;
    std::function<void(const QString& user_message, const QString& technical)> failed;
    std::function<void(const QVariant& report)> progress;
};

// Starts tasks on a thread pool (results arrive queued on the interface
// thread) or, without a pool, runs them inline inside submit().
class Runner : public QObject {
    Q_OBJECT
public:
    explicit Runner(QThreadPool* pool = nullptr, QObject* parent = nullptr);

    bool is_async() const { return pool_ != nullptr; }
    Qt::ConnectionType connection_type() const { return pool_ ? Qt::QueuedConnection : Qt::DirectConnection; }
    std::shared_ptr<Task> submit(std::shared_ptr<Task> task);
    // A new task with the handlers wired to it, delivered on `context`'s
    // thread while `context` lives; submit() starts it.
    std::shared_ptr<Task> prepare(Task::Function function, QObject* context, TaskHandlers handlers) const;
    int active_count() const { return static_cast<int>(active_.size()); }
    bool is_active(const Task* task) const;

private:
    QThreadPool* pool_;
    // Tasks whose finished/failed delivery has not yet run here. Each is also
    // kept alive by the pool's wrapper until its run() has returned, so a task
    // is never destroyed while its worker may still be inside it.
    std::vector<std::shared_ptr<Task>> active_;
};

// The technical text of a failure: "{type}: {message}", then a line break.
QString technical_text(const std::exception_ptr& error);

}  // namespace skarvelin::app
