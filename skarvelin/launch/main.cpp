#include <fcntl.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "launch/launcher.hpp"
#include "launch/desktop_loader.hpp"

namespace {

bool stream_present(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back("skarvelin");
    skarvelin::LaunchPlan plan = skarvelin::plan_launch(args, stream_present(1), stream_present(2));
    auto start_desktop = [](const std::vector<std::string>& desktop_args) {
        return skarvelin::load_and_run_desktop(desktop_args);
    };
    if (plan.desktop) return start_desktop(plan.args);
    return skarvelin::cli::main(plan.args, std::cout, std::cerr, start_desktop, args.front());
}
