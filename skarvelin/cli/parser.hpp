#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skarvelin::cli {

// The parsed command line.
struct CommandLine {
    std::string cmd;
    std::optional<std::string> file;
    std::optional<std::string> folder;
    bool json = false;
    std::optional<std::string> output;
    std::optional<std::string> out;
    std::optional<std::string> report;
    std::vector<std::string> set;
    std::vector<std::string> remove;
};

// Help, version and usage errors end the command line at once.
struct ParserExit {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

using ParseOutcome = std::variant<CommandLine, ParserExit>;

ParseOutcome parse(const std::vector<std::string>& args);

// Whether a word is one of the commands ("analyze", "clean", …).
bool is_command(const std::string& word);

// The usage synopsis of a level: "" for the top level, or a subcommand name.
std::string synopsis(const std::string& level);
std::string help_text(const std::string& level);

}  // namespace skarvelin::cli
