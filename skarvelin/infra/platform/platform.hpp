#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skarvelin {

// Operating-system rules are written as data over this value, so each
// platform's rule can be exercised on any machine.
enum class Platform { Linux, MacOS, Windows };

Platform current_platform();

// Reads an environment variable; absent when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_env();

// Per-user folders for the platform; computed only, nothing is created.
std::filesystem::path app_data_dir(Platform platform, const std::filesystem::path& home, const EnvLookup& env);
std::filesystem::path log_dir(Platform platform, const std::filesystem::path& home, const EnvLookup& env);
std::filesystem::path app_data_dir();
std::filesystem::path log_dir();
std::filesystem::path home_dir();

// The command that shows a file in the file manager or opens it; an empty
// list means the shell's default open action (Windows `open_file`).
std::vector<std::string> reveal_command(Platform platform, const std::filesystem::path& path);
std::vector<std::string> open_command(Platform platform, const std::filesystem::path& path);

void reveal(const std::filesystem::path& path);
void open_file(const std::filesystem::path& path);

// The local date and time as "%Y-%m-%d %H:%M:%S", the clock of reports.
std::string local_now();

}  // namespace skarvelin
