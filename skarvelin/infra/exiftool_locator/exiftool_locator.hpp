#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "infra/platform/platform.hpp"

namespace skarvelin {

// Where ExifTool is and how to start it.
struct ExifToolLocation {
    std::filesystem::path path;              // as the candidate was formed
    std::map<std::string, std::string> env;  // added to every child's environment
    std::vector<std::string> interpreter;    // words before `path`; empty: run directly
};

inline constexpr const char* BUNDLE_DIR = "exiftool_complete";
inline constexpr const char* OVERRIDE_VARIABLE = "SKARVELIN_EXIFTOOL";

// Everything the search depends on, so every platform's order can be tested.
struct LocatorContext {
    Platform platform = Platform::Linux;
    std::optional<std::string> override_path;  // the variable's value, if set
    bool packaged = false;
    std::optional<std::filesystem::path> executable_dir;  // links resolved
    std::optional<std::filesystem::path> resource_dir;    // the package's, when known
    std::filesystem::path dev_root;
};

std::string exe_name(Platform platform);
std::vector<std::filesystem::path> candidates(const LocatorContext& context);
std::vector<std::string> interpreter_for(Platform platform, const std::filesystem::path& path);
std::map<std::string, std::string> env_for(Platform platform, const std::filesystem::path& folder);

ExifToolLocation locate(const LocatorContext& context);
// The running program's context; `repo_root` replaces the development root.
LocatorContext current_locator_context(const std::optional<std::filesystem::path>& repo_root = std::nullopt);
ExifToolLocation locate(const std::optional<std::filesystem::path>& repo_root = std::nullopt);

}  // namespace skarvelin
