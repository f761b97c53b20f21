#pragma once

namespace skarvelin {

// While alive, SIGINT and SIGTERM are taken by a watcher thread instead of
// killing the process on the spot: the watcher kills the running ExifTool
// children, removes this process's workspaces and hidden working files, and
// exits with 128 + the signal number (130, 143). Create it before any other
// thread starts, as only threads started afterwards inherit the blocked mask.
class InterruptCleanup {
public:
    InterruptCleanup();
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace skarvelin
