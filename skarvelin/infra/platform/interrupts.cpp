#include "infra/platform/interrupts.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "infra/exiftool/child_process.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/filesystem/local_file_system.hpp"

namespace skarvelin {

// Sent by the destructor to wake the watcher, so a command never waits for it.
constexpr int WAKE = SIGUSR2;

struct InterruptCleanup::Impl {
    sigset_t watched{};
    sigset_t previous{};
    std::atomic<bool> stop{false};
    std::thread watcher;
};

InterruptCleanup::InterruptCleanup() : impl_(new Impl) {
    sigemptyset(&impl_->watched);
    sigaddset(&impl_->watched, SIGINT);
    sigaddset(&impl_->watched, SIGTERM);
    sigaddset(&impl_->watched, WAKE);
    pthread_sigmask(SIG_BLOCK, &impl_->watched, &impl_->previous);
    impl_->watcher = std::thread([impl = impl_] {
        while (!impl->stop.load()) {
            int sig = 0;
            if (sigwait(&impl->watched, &sig) != 0 || (sig != SIGINT && sig != SIGTERM)) continue;
            kill_running_children();
            remove_live_workspaces();
            remove_tracked_working_files();
            ::_exit(128 + sig);
        }
    });
}

InterruptCleanup::~InterruptCleanup() {
    impl_->stop = true;
    pthread_kill(impl_->watcher.native_handle(), WAKE);
    impl_->watcher.join();
    pthread_sigmask(SIG_SETMASK, &impl_->previous, nullptr);
    delete impl_;
}

}  // namespace skarvelin
