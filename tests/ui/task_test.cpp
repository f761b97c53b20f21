/*
 * Checks how app::Runner runs an app::Task and hands back its outcome through the task's signals.
 * A runner made without a pool does the work inside submit, so those tests read their variables
 * straight afterwards. With a pool the deliveries are queued, so the test must spin an event loop
 * before it looks at a result.
 */
#include "app/task.hpp"

#include <QEventLoop>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace skarvelin::ui {
namespace {

// Runs the event loop until `done` holds or a few seconds pass.
bool wait_for(const std::function<bool()>& done, int ms = 10000) {
    QEventLoop loop;
    QTimer timer;
    // The 5 ms timer calls `done` from inside the loop, so queued deliveries and the check take
    // turns on this thread. The last call, after the loop, tells success from a timeout.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    timer.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

TEST(Runner, InlineModeRunsBeforeSubmitReturns) {
    app::Runner runner;
    EXPECT_FALSE(runner.is_async());
    EXPECT_EQ(runner.connection_type(), Qt::DirectConnection);
    auto task = std::make_shared<app::Task>([](app::Task&) { return QVariant(42); });
    int finished = 0, failed = 0;
    // Adds the value instead of storing it: a second delivery would give 84.
    QObject::connect(task->signals(), &app::TaskSignals::finished, [&](const QVariant& v) { finished += v.toInt(); });
    QObject::connect(task->signals(), &app::TaskSignals::failed, [&] { ++failed; });
    runner.submit(task);
    EXPECT_EQ(finished, 42);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(runner.active_count(), 0);
}

TEST(Runner, FailuresCarryTheUserMessageAndTheTechnicalText) {
    app::Runner runner;
    auto task =
        std::make_shared<app::Task>([](app::Task&) -> QVariant { throw FileAccessError("Arquivo vazio: a.pdf"); });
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
    // Only the start is compared: type name, message and a line break. What follows is left open.
    EXPECT_TRUE(technical.startsWith("FileAccessError: Arquivo vazio: a.pdf\n")) << technical.toStdString();
}

TEST(Runner, PoolModeKeepsTheTaskActiveUntilItsDeliveryRan) {
    QThreadPool pool;
    app::Runner runner(&pool);
    EXPECT_EQ(runner.connection_type(), Qt::QueuedConnection);
    auto task = std::make_shared<app::Task>([](app::Task& self) {
        self.report_progress(QVariant(1));
        return QVariant(QString("feito"));
    });
    const app::Task* raw = task.get();
    QString result;
    bool active_during_handler = false;
    int progress = 0;
    // With the runner as context, both handlers run in its thread, so the plain locals need no
    // lock.
    QObject::connect(
        task->signals(), &app::TaskSignals::progress, &runner, [&] { ++progress; }, Qt::QueuedConnection);
    QObject::connect(
        task->signals(), &app::TaskSignals::finished, &runner,
        [&](const QVariant& v) {
            result = v.toString();
            active_during_handler = runner.is_active(raw);
        },
        Qt::QueuedConnection);
    runner.submit(task);
    // From here the runner must keep the task alive. No event has been processed yet, so the count
    // below is still 1 even if the worker has finished.
    task.reset();
    EXPECT_EQ(runner.active_count(), 1);
    ASSERT_TRUE(wait_for([&] { return runner.active_count() == 0; }));
    EXPECT_EQ(result, "feito");
    EXPECT_TRUE(active_during_handler);
    EXPECT_EQ(progress, 1);
}

TEST(Runner, CancelIsAFlagTheFunctionPolls) {
    app::Runner runner;
    auto task = std::make_shared<app::Task>([](app::Task& self) { return QVariant(self.should_cancel()); });
    // Set before submit: the function still runs, and the flag comes back as its result.
    task->cancel();
    bool seen = false;
    QObject::connect(task->signals(), &app::TaskSignals::finished, [&](const QVariant& v) { seen = v.toBool(); });
    runner.submit(task);
    EXPECT_TRUE(seen);
    task->cancel();  // after the end: no effect
}

}  // namespace
}  // namespace skarvelin::ui
