#pragma once

#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/task.hpp"
#include "ui/viewmodels/dialogs.hpp"

namespace skarvelin::ui {

// One piece of background work of a flow and what follows it.
struct Job {
    app::Task::Function work;
    std::function<void(const QVariant& result)> done;
    // Shown while it runs; empty when the flow shows progress of its own.
    QString busy_text;
    // Names the work in the warning logged when it fails; the busy text when empty.
    QString log_label;
    // Runs after the failure is shown, and may say more precisely what failed.
    std::function<void()> failed;
    std::function<void(const QVariant& report)> progress;
    // Receives the task just before it starts.
    std::function<void(const std::shared_ptr<app::Task>&)> starting;
};

// What the flows share with the view model that shows them: background work
// with the busy state, the one error line, the page, short notices, the
// dialogs and the system's openers.
class FlowHost {
public:
    virtual ~FlowHost() = default;
    virtual void run(Job job) = 0;
    virtual void set_error(const QString& text) = 0;
    virtual void set_page(const QString& page) = 0;
    virtual void notify(const QString& text) = 0;
    virtual Dialogs& dialogs() = 0;
    // Shows the file in the file manager, or opens it; says so when the system has no program for it.
    virtual void reveal(const std::filesystem::path& path) = 0;
    virtual void open(const std::filesystem::path& path) = 0;
    virtual void write_report(const QString& path, const std::string& text) = 0;
};

}  // namespace skarvelin::ui
