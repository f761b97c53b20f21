/*
 * Turns the raw argument list into a launch plan. Arguments kept for the command line lack the
 * program path, while the desktop's list starts with it and keeps just what the probe recognises.
 */
#include "launch/launcher.hpp"

#include <algorithm>

#include "cli/parser.hpp"

namespace skarvelin {

LaunchPlan plan_launch(const std::vector<std::string>& argv, bool has_stdout, bool has_stderr,
                       const PathProbe& names_path) {
    LaunchPlan plan;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < argv.size(); ++i)
        if (argv[i].rfind("-psn_", 0) != 0) rest.push_back(argv[i]);
    // An unset probe makes this false, so without one no argument counts as a path.
    auto is_path = [&](const std::string& arg) { return names_path && !arg.empty() && names_path(arg); };
    bool windowed = !has_stdout || !has_stderr;
    // The empty check must come first, because front() needs an element.
    bool only_paths = !rest.empty() && rest.front()[0] != '-' && !cli::is_command(rest.front()) &&
                      std::all_of(rest.begin(), rest.end(), is_path);
    if (!rest.empty() && !windowed && !only_paths) {
        plan.args = std::move(rest);
        return plan;
    }
    plan.desktop = true;
    if (!argv.empty()) plan.args.push_back(argv.front());
    for (const auto& arg : rest)
        if (is_path(arg)) plan.args.push_back(arg);
    return plan;
}

}  // namespace skarvelin
