#include "infra/filesystem/file_protection.hpp"

#include "core/errors.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

bool is_locked(Platform platform, const FileStatusBits& s) {
    if (!s.exists) return false;
    switch (platform) {
        case Platform::MacOS:
            return (s.bsd_flags & (UF_IMMUTABLE_FLAG | SF_IMMUTABLE_FLAG)) != 0;
        case Platform::Windows:
            return (s.mode & 0200) == 0;
        case Platform::Linux:
        default:
            return false;
    }
}

bool is_locked(const fs::path& path) {
    os::FileMode mode = os::file_mode(path);
    return is_locked(current_platform(), {mode.exists, mode.mode, mode.flags});
}

void unlock(const fs::path& path) {
    os::FileMode mode = os::file_mode(path);
    if (mode.exists) os::set_mode(path, mode.mode | 0200, true);
}

std::exception_ptr write_error(const fs::path& destination, const std::error_code& error, std::exception_ptr cause) {
    std::string name = destination.filename().string();
    if (is_locked(destination))
        return std::make_exception_ptr(DestinationLockedError("Destino bloqueado: " + name, cause));
    return std::make_exception_ptr(FileAccessError("Não foi possível gravar " + name + ": " + error.message(), cause));
}

namespace {

void remove_entry(const fs::path& p) {
    std::error_code ec;
    if (fs::remove(p, ec) || !fs::exists(fs::symlink_status(p, ec))) return;
    unlock(p);
    // Removing from a folder needs write permission on the folder itself.
    unlock(p.parent_path());
    fs::remove(p, ec);
}

void remove_recursive(const fs::path& folder) {
    std::error_code ec;
    auto st = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(st)) return;
    if (fs::is_directory(st)) {
        // A folder without read or execute permission cannot be listed.
        if (!os::can_access(folder, os::Access::List)) os::set_mode(folder, 0700, true);
        std::vector<fs::path> children;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        for (const auto& child : children) remove_recursive(child);
    }
    remove_entry(folder);
}

}  // namespace

void remove_tree(const fs::path& folder) {
    // Another thread may still be writing into the folder (an interrupt
    // removes workspaces while workers run): a file it adds meanwhile makes the
    // last step fail, so the removal is tried again a few times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            remove_recursive(folder);
        } catch (...) {
            // Removal is best effort and never fails.
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder, ec)) && !ec) return;
    }
}

}  // namespace skarvelin
