#include "launch/launcher.hpp"

namespace skarvelin {

LaunchPlan plan_launch(const std::vector<std::string>& argv, bool has_stdout, bool has_stderr) {
    LaunchPlan plan;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < argv.size(); ++i)
        if (argv[i].rfind("-psn_", 0) != 0) rest.push_back(argv[i]);
    bool windowed = !has_stdout || !has_stderr;
    if (!rest.empty() && !windowed) {
        plan.args = std::move(rest);
        return plan;
    }
    plan.desktop = true;
    if (!argv.empty()) plan.args.push_back(argv.front());
    return plan;
}

}  // namespace skarvelin
