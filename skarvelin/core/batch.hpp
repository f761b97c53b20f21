#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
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

// Files of formats held in memory while cleaned (Office packages) in flight
// at once may add up to this many bytes on disk (one larger file runs alone).
inline constexpr std::uint64_t BYTES_IN_FLIGHT = 256ull << 20;

// Cleans the supported files of a scan into an output folder that mirrors the
// tree, several at once (by default one per processor core). Progress is
// reported on the calling thread in tree order, exactly as one after another
// would; cancelling lets the documents in flight finish and starts no other.
// Only verified clean copies are published.
class BatchRunner {
public:
    BatchRunner(const Sanitizer& sanitizer, const FileSystemPort& fs, const Analyzer& analyzer, unsigned workers = 0)
        : sanitizer_(sanitizer), fs_(fs), analyzer_(analyzer), workers_(workers) {}

    BatchResult run(const BatchScan& scan, const ProgressCallback& progress = nullptr,
                    const CancelQuery& should_cancel = nullptr,
                    const std::optional<Path>& output_dir = std::nullopt) const;

private:
    void process(BatchItem& item, const Path& root, const Path& output_dir) const;
    // Any failure becomes the item's own error.
    void process_safely(BatchItem& item, const Path& root, const Path& output_dir) const;
    unsigned worker_count(int items) const;

    const Sanitizer& sanitizer_;
    const FileSystemPort& fs_;
    const Analyzer& analyzer_;
    unsigned workers_;
    mutable std::mutex publish_mutex_;  // choosing a free name and publishing go together
};

}  // namespace skarvelin
