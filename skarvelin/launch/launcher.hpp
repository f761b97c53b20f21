#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skarvelin {

// What the launcher decided: the arguments for the command line, or the
// desktop interface (whose argument list holds the program path, then the
// files or folders to open).
struct LaunchPlan {
    bool desktop = false;
    std::vector<std::string> args;
};

// Tells whether an argument names an existing file or folder.
using PathProbe = std::function<bool(const std::string&)>;

// Drops "-psn_" arguments; arguments left and both output streams present
// mean the command line, anything else the desktop interface. The desktop
// also receives the arguments that name files or folders (a file manager's
// "Abrir com"), and arguments that all name files or folders, the first of
// them not a command, open the desktop on them from a terminal too.
LaunchPlan plan_launch(const std::vector<std::string>& argv, bool has_stdout, bool has_stderr,
                       const PathProbe& names_path = {});

}  // namespace skarvelin
