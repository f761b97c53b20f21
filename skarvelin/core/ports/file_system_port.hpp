#pragma once

#include <memory>
#include <string>

#include "core/models.hpp"
#include "core/ports/staged.hpp"
#include "core/ports/workspace.hpp"

namespace skarvelin {

// The core's file-system operations. The real implementation is LocalFileSystem.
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
    virtual std::unique_ptr<Workspace> workspace() const = 0;
    // Atomically places the temporary file's content at the destination, with
    // the file and its folder flushed to the disk. With an expected digest, a
    // copy whose bytes differ is refused before it replaces anything
    // (VerificationFailedError). Throws FileAccessError or DestinationLockedError.
    virtual Path publish(const Path& temp_file, const Path& destination,
                         const std::string& expected_sha256 = "") const = 0;
    // Creates parent/name, or name_2, name_3… when taken.
    virtual Path unique_dir(const Path& parent, const std::string& name) const = 0;
    // 64 lower-case hexadecimal digits.
    virtual std::string sha256(const Path& path) const = 0;
};

}  // namespace skarvelin
