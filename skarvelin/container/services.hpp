#pragma once

#include <memory>
#include <optional>

#include "core/analyzer.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/exiftool_locator/exiftool_locator.hpp"
#include "infra/filesystem/local_file_system.hpp"

namespace skarvelin {

// The wired services of one front end. Nothing in it changes after
// construction, so it may be shared by tasks on several threads.
struct Services {
    std::unique_ptr<ExifToolAdapter> exiftool;
    std::unique_ptr<LocalFileSystem> fs;
    std::unique_ptr<Analyzer> analyzer;
};

// Locates ExifTool (unless a location is given) and wires every service.
// Throws ExifToolError when ExifTool cannot be found.
std::unique_ptr<Services> build_default(const std::optional<ExifToolLocation>& location = std::nullopt);

}  // namespace skarvelin
