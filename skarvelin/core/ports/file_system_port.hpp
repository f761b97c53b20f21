#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models.hpp"
#include "core/ports/staged.hpp"
#include "core/ports/workspace.hpp"

namespace skarvelin {

// One entry of a folder, as a scan sees it.
struct FolderEntry {
    std::string name;
    bool is_folder = false;  // a folder itself, not a link to one
    bool is_file = false;    // a regular file, links followed
    bool is_link = false;
    std::optional<Path> link_target;  // where a link leads, resolved; absent when it leads nowhere
};

// The core's file-system operations: the core reaches the disk only through
// them. The real implementation is LocalFileSystem.
class FileSystemPort {
public:
    virtual ~FileSystemPort() = default;
    // Absolute path with links resolved of an existing, regular, readable,
    // non-empty file of at most 2 GiB; otherwise FileAccessError.
    virtual Path validate_input(const Path& path) const = 0;
    // A free name beside the source: "{stem}{suffix}{ext}", then " (2)", " (3)"…
    virtual Path clean_output_path(const Path& source, const std::string& suffix = "_clean") const = 0;
    // The source's name with the suffix before its extension.
    virtual std::string clean_name(const Path& source, const std::string& suffix = "_clean") const = 0;
    // A working copy of the source in the destination's folder; FileAccessError
    // unless that folder exists and is writable.
    virtual std::unique_ptr<Staged> stage(const Path& source, const Path& destination) const = 0;
    // Copies bytes and permission bits (owner-write added), never write protection.
    virtual void copy_content(const Path& source, const Path& destination) const = 0;
    // A private working folder, in the temporary folder; given the folder a
    // copy will be saved in, one on that folder's file system (a hidden one
    // inside it when the temporary folder lies on another), so that saving
    // is a rename rather than a copy. Throws FileAccessError.
    virtual std::unique_ptr<Workspace> workspace(const std::optional<Path>& near = std::nullopt) const = 0;
    // Atomically places the temporary file's content at the destination, with
    // the file and its folder flushed to the disk. With an expected digest, a
    // copy whose bytes differ is refused before it replaces anything
    // (VerificationFailedError). Throws FileAccessError or DestinationLockedError.
    virtual Path publish(const Path& temp_file, const Path& destination,
                         const std::string& expected_sha256 = "") const = 0;
    // Moves a working copy to the destination when both lie on one file
    // system: flushed to the disk, renamed over the destination in one step,
    // the folder flushed; the copy is no longer where it was. False, with
    // nothing done, when they do not (publish copies then). Throws as publish.
    virtual bool move_into_place(const Path& temp_file, const Path& destination) const = 0;
    // Creates parent/name, or name_2, name_3… when taken. Throws
    // DestinationError (or a subclass naming the cause).
    virtual Path unique_dir(const Path& parent, const std::string& name) const = 0;
    // The folder unique_dir would create now, without creating anything.
    virtual Path free_dir(const Path& parent, const std::string& name) const = 0;
    // 64 lower-case hexadecimal digits.
    virtual std::string sha256(const Path& path) const = 0;

    // The entries of a folder, in no particular order. Throws
    // std::filesystem::filesystem_error when the folder cannot be read.
    virtual std::vector<FolderEntry> list_folder(const Path& folder) const = 0;
    // Absolute, with links resolved as far as the path exists.
    virtual Path resolve(const Path& path) const = 0;
    virtual bool is_folder(const Path& path) const = 0;
    // Creates the folder and its parents; an existing folder is fine.
    // Throws DestinationError (or a subclass naming the cause).
    virtual void create_folders(const Path& folder) const = 0;
    // folder/name when nothing has that name, else "{stem} (2){ext}", " (3)"…
    virtual Path free_name(const Path& folder, const std::string& name) const = 0;
    // The size of a file, absent when it cannot be read (it vanished).
    virtual std::optional<std::uint64_t> file_size(const Path& path) const = 0;
    // True when both name one file: the same resolved path, or the same
    // device and inode (hard links, bind mounts, case-insensitive names).
    virtual bool same_file(const Path& a, const Path& b) const = 0;
    // Removes a file; best effort, never fails.
    virtual void remove_file(const Path& path) const = 0;
};

}  // namespace skarvelin
