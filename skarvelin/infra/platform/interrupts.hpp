#pragma once

#include <memory>

#include "infra/platform/os.hpp"

namespace skarvelin {

// While alive, SIGINT, SIGTERM and SIGHUP (and the console's close events on
// Windows) are taken by a watcher thread instead of killing the process on the
// spot: the watcher kills the running ExifTool children, removes this
// process's workspaces and hidden working files, and exits with 128 + the
// signal number (130, 143, 129). Create it before any other thread starts, as
// only threads started afterwards inherit the blocked mask.
class InterruptCleanup {
public:
    InterruptCleanup();

private:
    std::unique_ptr<os::InterruptWatch> watch_;
};

}  // namespace skarvelin
