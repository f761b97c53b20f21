/*
 * Starts the program: it gathers the arguments, has plan_launch choose, then runs the desktop or
 * the command line. The command line also receives start_desktop, so it can open the desktop
 * itself.
 */
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.hpp"
#include "infra/platform/os.hpp"
#include "launch/desktop_loader.hpp"
#include "launch/launcher.hpp"

namespace {

bool stream_present(int fd) { return skarvelin::os::standard_stream_open(fd); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // args.front() is read below, so the list must never be empty.
    if (args.empty()) args.emplace_back("skarvelin");
    auto names_path = [](const std::string& arg) {
        std::error_code ec;
        // With an error code, exists() reports a failed lookup as false instead of throwing.
        return std::filesystem::exists(arg, ec);
    };
    skarvelin::LaunchPlan plan = skarvelin::plan_launch(args, stream_present(1), stream_present(2), names_path);
    auto start_desktop = [](const std::vector<std::string>& desktop_args) {
        return skarvelin::load_and_run_desktop(desktop_args);
    };
    if (plan.desktop) return start_desktop(plan.args);
    return skarvelin::cli::main(plan.args, std::cout, std::cerr, start_desktop, args.front());
}
