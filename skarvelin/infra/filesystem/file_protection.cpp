/*
 * Tells whether the operating system locks a file, turns failed writes into the program's
 * destination errors, and deletes folder trees that may hold protected entries. The lock rule
 * works on plain status bits, and a wrapper reads those from the disk; write_error asks the
 * wrapper first and classifies the error code only when the file is not locked. These errors are
 * returned as exception pointers for the caller to throw. Removal works from the innermost entries
 * outwards, lifting protection where it gets in the way, and is repeated a limited number of
 * times.
 */
#include "infra/filesystem/file_protection.hpp"

#include "core/errors.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

bool is_locked(Platform platform, const FileStatusBits& s) {
    if (!s.exists) return false;
    switch (platform) {
        case Platform::MacOS:
            // Either flag is enough, whether set by the file's owner or by the system.
            return (s.bsd_flags & (UF_IMMUTABLE_FLAG | SF_IMMUTABLE_FLAG)) != 0;
        case Platform::Windows:
            // The owner's write bit stands for the read-only attribute: 0444 is locked, 0644 is
            // not.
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

std::exception_ptr destination_error(const fs::path& place, const std::error_code& error, std::exception_ptr cause) {
    std::string technical = "Não foi possível gravar " + place.filename().string() + ": " + error.message();
    // Comparing with a portable condition lets native codes match as well, such as the Windows
    // code for access denied.
    auto is = [&](std::errc e) { return error == std::make_error_condition(e); };
    if (is(std::errc::permission_denied) || is(std::errc::operation_not_permitted))
        return std::make_exception_ptr(DestinationPermissionError(technical, cause));
    if (is(std::errc::no_space_on_device) || is(std::errc::file_too_large))
        return std::make_exception_ptr(DestinationFullError(technical, cause));
    if (is(std::errc::read_only_file_system))
        return std::make_exception_ptr(DestinationReadOnlyError(technical, cause));
    if (is(std::errc::no_such_file_or_directory) || is(std::errc::not_a_directory))
        return std::make_exception_ptr(DestinationMissingError(technical, cause));
    return std::make_exception_ptr(DestinationError(technical, cause));
}

std::exception_ptr write_error(const fs::path& destination, const std::error_code& error, std::exception_ptr cause) {
    // Asked before the code is classified, because writing to a locked file commonly fails with a
    // permission error and would be reported as one.
    if (is_locked(destination))
        return std::make_exception_ptr(
            DestinationLockedError("Destino bloqueado: " + destination.filename().string(), cause));
    return destination_error(destination, error, cause);
}

namespace {

void remove_entry(const fs::path& p) {
    std::error_code ec;
    // remove also returns false when there was nothing to remove, so the second test tells that
    // from a failure. It does not follow links, so a dangling link still counts as present.
    if (fs::remove(p, ec) || !fs::exists(fs::symlink_status(p, ec))) return;
    unlock(p);
    // Removing from a folder needs write permission on the folder itself.
    unlock(p.parent_path());
    fs::remove(p, ec);
}

void remove_recursive(const fs::path& folder) {
    std::error_code ec;
    // Links are not followed: a link to a folder is removed as an entry, and the folder it points
    // to is not entered.
    auto st = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(st)) return;
    if (fs::is_directory(st)) {
        // A folder without read or execute permission cannot be listed.
        if (!os::can_access(folder, os::Access::List)) os::set_mode(folder, 0700, true);
        // Collected before anything is deleted, because an iterator need not cope with entries
        // that vanish during the listing.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        for (const auto& child : children) remove_recursive(child);
    }
    // Comes after the children, since a folder can be removed only when empty.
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
