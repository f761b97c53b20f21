#pragma once

#include <filesystem>
#include <string>

#include "infra/platform/platform.hpp"

namespace skarvelin {

// The report text with each line feed as the platform's line terminator.
std::string with_line_ends(const std::string& text, Platform platform);

// Writes a report as UTF-8 without BOM, replacing an existing file. The folder
// must exist. Throws std::filesystem::filesystem_error.
void write_report(const std::filesystem::path& path, const std::string& text, Platform platform = current_platform());

}  // namespace skarvelin
