#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "infra/platform/os.hpp"

namespace skarvelin {

// Hidden working files carry their owner's process id so that a later run can
// tell the leftovers of a killed process from files still in use:
// ".{name}.skarvelin-{pid}-{8 hex}.tmp". The user's part of the name is
// shortened so that the whole, and a writer's own temporary name made from
// it, stay within the 255-byte name limit.
std::filesystem::path hidden_working_path(const std::filesystem::path& destination);

// The owner recorded in a hidden working file or workspace name, if any.
std::optional<int> working_name_owner(const std::string& file_name);

// Removes hidden working files of dead owners from a folder (best effort).
void sweep_stale_working_files(const std::filesystem::path& folder);

// Hidden working files this process has made and not yet renamed or removed,
// so an interrupted run can remove them before it exits.
void track_working_file(const std::filesystem::path& path);
void untrack_working_file(const std::filesystem::path& path);
void remove_tracked_working_files();

// Flushes a file's or folder's data to the disk; throws
// std::filesystem::filesystem_error.
void sync_path(const std::filesystem::path& path);

// A new file written beside `target` and then renamed over it, so the target
// is either untouched or wholly replaced. The file is created exclusively and
// never through a link, takes the target's permission bits, and every write
// and the close are checked: any failure throws
// std::filesystem::filesystem_error and leaves the target as it was.
// It rewrites working copies in a private workspace, which a crash discards
// whole: nothing is flushed to the disk here; the copy that is published is,
// by the publisher.
class ReplacementFile {
public:
    // The new file takes `mode` when given, else the target's bits (0600 for
    // a target that does not exist yet); always writable by the owner.
    explicit ReplacementFile(std::filesystem::path target, std::optional<unsigned> mode = std::nullopt);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void write(std::string_view bytes);
    // The same, a block of zeros left as a hole: a sparse source gives a
    // copy no larger on the disk than the data it holds.
    void write_sparse(std::string_view bytes);
    // Closes and renames over the target.
    void commit();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    os::File file_;
    bool hole_at_end_ = false;
    bool committed_ = false;
};

// Copies `length` bytes of `in` from `offset` into `out` (to the end of
// `in` when no length is given), in large blocks; returns how many it found.
std::uint64_t copy_range(std::istream& in, std::uint64_t offset, std::optional<std::uint64_t> length,
                         ReplacementFile& out);

// Writes `bytes` to `file`, a block of zeros as a hole; `hole_at_end` says
// whether the file must still be ended (end_sparse_write) to keep its length.
void write_sparse(os::File& file, std::string_view bytes, bool& hole_at_end, std::error_code& ec);
void end_sparse_write(os::File& file, bool hole_at_end, std::error_code& ec);

// Replaces `target` whole with `bytes` through a ReplacementFile (with
// `mode` as there).
void replace_file(const std::filesystem::path& target, std::string_view bytes,
                  std::optional<unsigned> mode = std::nullopt);

}  // namespace skarvelin
