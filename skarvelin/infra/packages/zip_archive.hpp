#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin::zip {

// An entry left in the archive's file: written out again with its
// compressed bytes and CRC as they are.
struct StoredEntry {
    std::uint64_t index = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t compressed_size = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::string head;          // its first bytes (up to 64), as the reader looked at them
};

// Entry names in central-directory order; each entry is either read into
// `data` (its uncompressed bytes) or left in `source` (`stored`), so a package
// with a large video costs memory only for the parts that are looked at.
struct Archive {
    std::vector<std::string> names;
    std::map<std::string, std::string> data;
    std::map<std::string, StoredEntry> stored;
    std::filesystem::path source;

    bool has(const std::string& name) const { return data.count(name) || stored.count(name); }
    void erase(const std::string& name) {
        data.erase(name);
        stored.erase(name);
    }
};

// Limits that keep a small hostile file from exhausting memory or time.
struct Limits {
    std::uint64_t max_total_uncompressed = 1ULL << 30;  // 1 GiB read into memory
    std::uint64_t max_total_declared = 16ULL << 30;     // 16 GiB for the whole package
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

// Told an entry's name, declared size and first bytes, whether the entry is
// read into memory (and its CRC checked); the others are only looked at.
using KeepInMemory = std::function<bool(const std::string& name, std::uint64_t size, std::string_view head)>;

// Opens the archive once, lets `check_names` see the names, then reads every
// entry; CRCs are checked. Without `keep`, every entry is read into memory;
// entries that are neither stored nor deflated always are.
Archive read(const std::filesystem::path& path, const NameCheck& check_names = nullptr, const Limits& limits = {},
             const KeepInMemory& keep = nullptr);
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

// Writes a fresh archive, entry by entry, to a sink: every entry dated
// 1980-01-01 00:00, no extra fields, no comments, permissions 0600. Entries
// given as bytes are deflated ("mimetype" is stored); entries copied from
// another archive keep their compressed bytes, method and CRC.
class Writer {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit Writer(Sink sink, std::uint8_t host = host_system());
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void add(const std::string& name, const std::string& data);
    // Copies an entry of the archive at `source` without decompressing it;
    // InvalidArchive when the source holds fewer bytes than described.
    void copy(const std::string& name, const StoredEntry& entry, const std::filesystem::path& source);
    // Writes the central directory; the archive is complete after it.
    void finish();

private:
    struct Source;
    void header(const std::string& name, std::uint32_t crc, std::uint64_t size, std::uint64_t compressed,
                std::uint16_t method);
    void emit(std::string_view bytes);

    Sink sink_;
    std::uint8_t host_;
    std::uint64_t offset_ = 0;
    std::uint64_t count_ = 0;
    std::string central_;
    std::unique_ptr<Source> source_;
};

// The whole archive in memory, for packages small enough to hold.
std::string build(const std::vector<std::pair<std::string, std::string>>& entries, std::uint8_t host = host_system());

}  // namespace skarvelin::zip
