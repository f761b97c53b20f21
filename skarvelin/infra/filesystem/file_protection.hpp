#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "infra/platform/platform.hpp"

namespace skarvelin {

// What a file's status tells about operating-system write protection.
struct FileStatusBits {
    bool exists = false;
    unsigned mode = 0;       // permission bits
    unsigned bsd_flags = 0;  // st_flags where the platform has them
};

inline constexpr unsigned UF_IMMUTABLE_FLAG = 0x2;
inline constexpr unsigned SF_IMMUTABLE_FLAG = 0x20000;

// The rule for each platform; Linux never reports a lock.
bool is_locked(Platform platform, const FileStatusBits& status);
bool is_locked(const std::filesystem::path& path);

// Removes write protection from a file the system itself created. Never fails.
void unlock(const std::filesystem::path& path);

// The error to throw for a failed write to a file or folder the user chose,
// by its cause (permission, space, read-only media, a folder gone).
std::exception_ptr destination_error(const std::filesystem::path& place, const std::error_code& error,
                                     std::exception_ptr cause);
// The same for a file, saying so when the file itself is locked.
std::exception_ptr write_error(const std::filesystem::path& destination, const std::error_code& error,
                               std::exception_ptr cause);

// Removes a folder tree, unlocking entries whose removal fails. Never fails.
void remove_tree(const std::filesystem::path& folder);

}  // namespace skarvelin
