#pragma once

#include <functional>
#include <optional>

#include "core/analyzer.hpp"
#include "core/models.hpp"
#include "core/ports/file_system_port.hpp"
#include "core/sanitizer.hpp"

namespace skarvelin {

inline constexpr const char* OUTPUT_DIR_NAME = "Skarvelin_Clean";

// Called with the live item, its position from 1 and the number of supported items.
using ProgressCallback = std::function<void(const BatchItem&, int, int)>;
using CancelQuery = std::function<bool()>;

// Lists every file of a folder tree: supported files pending, others ignored.
class BatchScanner {
public:
    explicit BatchScanner(const FileSystemPort& fs) : fs_(fs) {}
    // Throws NotAFolderError (its text the resolved path) when root is no folder.
    BatchScan scan(const Path& root, bool recursive = true) const;

private:
    const FileSystemPort& fs_;
};

// Cleans the supported files of a scan one after another into an output
// folder that mirrors the tree. Only verified clean copies are published.
class BatchRunner {
public:
    BatchRunner(const Sanitizer& sanitizer, const FileSystemPort& fs, const Analyzer& analyzer)
        : sanitizer_(sanitizer), fs_(fs), analyzer_(analyzer) {}

    BatchResult run(const BatchScan& scan, const ProgressCallback& progress = nullptr,
                    const CancelQuery& should_cancel = nullptr,
                    const std::optional<Path>& output_dir = std::nullopt) const;

private:
    void process(BatchItem& item, const Path& root, const Path& output_dir) const;

    const Sanitizer& sanitizer_;
    const FileSystemPort& fs_;
    const Analyzer& analyzer_;
};

}  // namespace skarvelin
