#pragma once

#include <string>
#include <vector>

namespace skarvelin {

// What the launcher decided: the arguments for the command line, or the
// desktop interface (whose argument list holds only the program path).
struct LaunchPlan {
    bool desktop = false;
    std::vector<std::string> args;
};

// Drops "-psn_" arguments; arguments left and both output streams present
// mean the command line, anything else the desktop interface.
LaunchPlan plan_launch(const std::vector<std::string>& argv, bool has_stdout, bool has_stderr);

}  // namespace skarvelin
