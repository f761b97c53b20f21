/*
 * Ends an interrupted program: children are killed before workspaces and working files are
 * removed, and _Exit then skips destructors and atexit handlers.
 */
#include "infra/platform/interrupts.hpp"

#include <cstdlib>

#include "infra/filesystem/durable_file.hpp"
#include "infra/filesystem/local_file_system.hpp"

namespace skarvelin {

InterruptCleanup::InterruptCleanup()
    : watch_(os::watch_interrupts([](int status) {
          os::kill_all_children();
          remove_live_workspaces();
          remove_tracked_working_files();
          std::_Exit(status);
      })) {}

}  // namespace skarvelin
