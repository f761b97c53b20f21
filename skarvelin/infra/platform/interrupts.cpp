#include "infra/platform/interrupts.hpp"

#include <cstdlib>

#include "infra/filesystem/durable_file.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

struct InterruptCleanup::Impl {
    std::unique_ptr<os::InterruptWatch> watch;
};

InterruptCleanup::InterruptCleanup() : impl_(new Impl) {
    impl_->watch = os::watch_interrupts([](int status) {
        os::kill_all_children();
        remove_live_workspaces();
        remove_tracked_working_files();
        std::_Exit(status);
    });
}

InterruptCleanup::~InterruptCleanup() { delete impl_; }

}  // namespace skarvelin
