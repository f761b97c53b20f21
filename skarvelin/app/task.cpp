/*
 * Runs a function on a pool thread, or inline when there is no pool, and hands its result or
 * failure to the caller as signals. Runner::prepare builds the task and connects the handlers,
 * submit starts it, and Task::run turns a returned value into finished and anything thrown into
 * failed. With a pool, active_ holds the task until the queued delivery reaches the runner, so the
 * runner's thread needs a running event loop.
 */
#include "app/task.hpp"

#include <algorithm>

#include "core/errors.hpp"

namespace skarvelin::app {

Task::Task(Function function) : function_(std::move(function)), signals_(new TaskSignals) { setAutoDelete(true); }

Task::~Task() {
    // The signals object belongs to the interface thread; let it go there.
    signals_->deleteLater();
}

QString technical_text(const std::exception_ptr& error) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {}
    QString text = QString::fromStdString(error_kind(error)) + ": " + QString::fromStdString(message) + "\n";
    // The chain of causes stands in for a stack trace.
    text += QString::fromStdString(technical_detail(error, 10)) + "\n";
    return text;
}

void Task::run() {
    QVariant result;
    try {
        result = function_(*this);
    } catch (...) {
        auto error = std::current_exception();
        Q_EMIT signals_->failed(QString::fromStdString(user_message(error)), technical_text(error));
        return;
    }
    Q_EMIT signals_->finished(result);
}

Runner::Runner(QThreadPool* pool, QObject* parent) : QObject(parent), pool_(pool) {}

bool Runner::is_active(const Task* task) const {
    return std::any_of(active_.begin(), active_.end(), [&](const auto& t) { return t.get() == task; });
}

std::shared_ptr<Task> Runner::submit(std::shared_ptr<Task> task) {
    // Inline, the handlers wired by prepare have already run when submit returns, and active_ is
    // never touched.
    if (!pool_) {
        task->run();
        return task;
    }
    active_.push_back(task);
    task->setAutoDelete(false);
    // The slot captures a bare pointer because only the task's destructor releases the signals
    // object: a shared pointer stored in that connection would keep the task alive as long as the
    // connection.
    Task* raw = task.get();
    auto release = [this, raw] { std::erase_if(active_, [raw](const auto& t) { return t.get() == raw; }); };
    // Connected after the caller's receivers, so theirs run first.
    connect(task->signals(), &TaskSignals::finished, this, release, Qt::QueuedConnection);
    connect(task->signals(), &TaskSignals::failed, this, release, Qt::QueuedConnection);
    pool_->start(QRunnable::create([task] { task->run(); }));
    return task;
}

std::shared_ptr<Task> Runner::prepare(Task::Function function, QObject* context, TaskHandlers handlers) const {
    auto task = std::make_shared<Task>(std::move(function));
    auto type = connection_type();
    if (handlers.progress) QObject::connect(task->signals(), &TaskSignals::progress, context, handlers.progress, type);
    QObject::connect(task->signals(), &TaskSignals::finished, context, std::move(handlers.done), type);
    QObject::connect(task->signals(), &TaskSignals::failed, context, std::move(handlers.failed), type);
    return task;
}

}  // namespace skarvelin::app
