// The command-line parser on arbitrary argument lists (NUL-separated).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cli/parser.hpp"
#include "launch/launcher.hpp"

using namespace skarvelin;

// Cuts the input at NUL bytes and parses the pieces, trapping unless the outcome is an exit with
// status 0 or 2 or a known command. The same pieces then go to the launch planner behind a program
// name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // "a", NUL gives one argument, not a second empty one.
    if (!current.empty()) args.push_back(current);
    cli::ParseOutcome outcome = cli::parse(args);
    if (auto* exit = std::get_if<cli::ParserExit>(&outcome)) {
        if (exit->status != 0 && exit->status != 2) __builtin_trap();
    } else {
        const auto& line = std::get<cli::CommandLine>(outcome);
        if (!cli::is_command(line.cmd)) __builtin_trap();
    }
    std::vector<std::string> argv = {"skarvelin"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Answering by length keeps each input reproducible.
    plan_launch(argv, true, true, [](const std::string& a) { return a.size() % 2 == 0; });
    return 0;
}
