#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace skarvelin::zip {

// Entry names in central-directory order, and each entry's uncompressed bytes.
struct Archive {
    std::vector<std::string> names;
    std::map<std::string, std::string> data;
};

// Limits that keep a small hostile file from exhausting memory.
struct Limits {
    std::uint64_t max_total_uncompressed = 1ULL << 30;  // 1 GiB for the whole package
    std::uint64_t max_ratio = 1000;                     // uncompressed / compressed, per entry
    std::uint64_t ratio_floor = 1 << 20;                // entries below 1 MiB are never ratio-checked
    // Office packages hold a few thousand parts at most; tens of thousands
    // only make every reader (ExifTool most of all) slow and hungry.
    std::uint64_t max_entries = 20000;
};

// The archive cannot be read at all: not a ZIP, damaged, a checksum mismatch.
class InvalidArchive : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An entry that the reader cannot decode (encrypted, unknown method).
class UnreadableEntry : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The archive would expand past the limits.
class TooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called with every entry name, in directory order, before any content is read;
// it throws to refuse the archive.
using NameCheck = std::function<void(const std::vector<std::string>&)>;

// Opens the archive once, lets `check_names` see the names, then reads every
// entry; CRCs are checked.
Archive read(const std::filesystem::path& path, const NameCheck& check_names = nullptr, const Limits& limits = {});
// The same for an archive held in memory.
Archive read_bytes(const std::string& bytes, const NameCheck& check_names = nullptr, const Limits& limits = {});

// For a file that is a ZIP archive (it begins with a local header), only its
// central directory is read: TooLarge when it lists more entries than the
// limit or declares more bytes than the package limit, InvalidArchive when it
// has no readable directory (a copy cut short). Any other file passes: the
// readers decide about it.
void screen(const std::filesystem::path& path, const Limits& limits = {});

// Host system recorded in the version-made-by field: 3 (Unix) or 0 (Windows).
std::uint8_t host_system();

// Writes a fresh archive in the given order: every entry dated 1980-01-01
// 00:00, "mimetype" stored and all others deflated, no extra fields, no
// comments, permissions 0600. Throws std::filesystem::filesystem_error.
std::string build(const std::vector<std::pair<std::string, std::string>>& entries, std::uint8_t host = host_system());

}  // namespace skarvelin::zip
