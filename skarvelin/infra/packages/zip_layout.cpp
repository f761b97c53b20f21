/*
 * Works from the end of the archive backwards: the end record gives the place of the central
 * directory, the directory gives the offset of each local header, and each header gives the byte
 * range of its entry. The ranges are gathered as they are computed and compared for overlap only
 * once all are known. Bytes come solely through the caller's read function, and nothing is kept
 * between calls. A failed check throws InvalidArchive at once, so a normal return from the layout
 * check means that the whole archive passed.
 */
#include "infra/packages/zip_layout.hpp"

#include <algorithm>

#include "infra/formats/byte_order.hpp"
#include "infra/packages/zip_archive.hpp"

// libzip's whole-archive check (ZIP_CHECKCONS) refuses any difference between
// a local header and its directory entry, the time stamp included, so sound
// packages edited in place were called damaged; without it libzip checks
// nothing of the local headers. This reads the directory and the headers on
// its own to check only what decides which bytes an entry is.

namespace skarvelin::zip {

namespace {

constexpr std::uint32_t LOCAL = 0x04034b50;
constexpr std::uint32_t CENTRAL = 0x02014b50;
constexpr std::uint32_t END = 0x06054b50;
constexpr std::uint32_t END64 = 0x06064b50;
constexpr std::uint32_t LOCATOR64 = 0x07064b50;
// A 32-bit size or offset with this value is a marker: the real number is in a ZIP64 record or
// extra field.
constexpr std::uint32_t FULL = 0xFFFFFFFFu;
constexpr std::uint16_t ENCRYPTED = 0x0001;
constexpr std::uint16_t SIZES_AFTER_DATA = 0x0008;
// The directory of 20,000 entries with long names fits well within this.
constexpr std::uint64_t MAX_DIRECTORY = 64ULL << 20;

// Being noreturn, it lets a function that must return a value end with a call to it.
[[noreturn]] void inconsistent(const std::string& why) { throw InvalidArchive("arquivo ZIP inconsistente: " + why); }

// Little-endian fields of a record read whole; reading past its end is an
// inconsistency, never undefined behaviour.
class Fields {
public:
    explicit Fields(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t size() const { return bytes_.size(); }
    // A read may come back shorter than asked, so this bound is also what turns a cut-off record
    // into InvalidArchive.
    std::uint64_t get(std::size_t at, int width) const {
        if (at + width > bytes_.size()) inconsistent("registro encurtado");
        return byte_order::little(bytes_, at, width);
    }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(get(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(get(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return get(at, 8); }
    std::string text(std::size_t at, std::size_t n) const {
        if (at + n > bytes_.size()) inconsistent("registro encurtado");
        return bytes_.substr(at, n);
    }

private:
    std::string bytes_;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

Directory find_directory(const ReadAt& read, std::uint64_t archive_size) {
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within
    // the last 65557 bytes.
    std::uint64_t tail_size = std::min<std::uint64_t>(archive_size, 22 + 0xFFFF);
    std::string tail = read(archive_size - tail_size, static_cast<std::size_t>(tail_size));
    if (tail.size() != tail_size) inconsistent("fim ilegível");
    static const std::string signature("PK\x05\x06", 4);
    // Goes backwards from the last place where 22 bytes still fit: with a tail of 100 bytes the
    // first position tried is 78. A tail under 22 bytes skips the loop and is reported as having
    // no directory.
    for (std::size_t at = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; at-- > 0;) {
        if (tail.compare(at, 4, signature) != 0) continue;
        Fields end(tail.substr(at));
        // The signature can also occur by chance inside a comment, so a candidate whose own
        // comment would run past the file is passed over and the search goes on.
        if (end.u32(0) != END || at + 22 + end.u16(20) > tail.size()) continue;
        std::uint64_t end_offset = archive_size - tail_size + at;
        Directory d{end.u32(16), end.u32(12), end.u16(10)};
        // One full field is enough to send all three values to the ZIP64 end record, which is
        // found through the 20-byte locator just before the ordinary end record.
        if (d.offset == FULL || d.size == FULL || d.entries == 0xFFFF) {
            if (end_offset < 20) inconsistent("localizador ZIP64 ausente");
            Fields locator(read(end_offset - 20, 20));
            if (locator.u32(0) != LOCATOR64) inconsistent("localizador ZIP64 ausente");
            std::uint64_t record = locator.u64(8);
            if (record + 56 > end_offset) inconsistent("fim ZIP64 fora do arquivo");
            Fields end64(read(record, 56));
            if (end64.u32(0) != END64) inconsistent("fim ZIP64 ilegível");
            d = {end64.u64(48), end64.u64(40), end64.u64(32)};
            // The directory must now end before the ZIP64 record, not merely before the ordinary
            // end record.
            end_offset = record;
        }
        // Subtracting after the first test avoids a sum of offset and size that could wrap around.
        if (d.offset > end_offset || d.size > end_offset - d.offset) inconsistent("diretório fora do arquivo");
        return d;
    }
    inconsistent("diretório central ausente");
}

struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The sizes and offset a ZIP64 extra field (id 1) holds: only those whose
// 32-bit field is full are there, in this order.
void apply_zip64(const Fields& record, std::size_t extra_at, std::size_t extra_size, Entry& e, bool has_offset) {
    std::size_t end = extra_at + extra_size;
    for (std::size_t at = extra_at; at + 4 <= end;) {
        std::uint16_t id = record.u16(at), size = record.u16(at + 2);
        if (id == 0x0001) {
            std::size_t field = at + 4;
            // The position advances only past values that are present. With a full size, a
            // compressed size of 100 and a full offset, the size is read at the field's start and
            // the offset 8 bytes later.
            if (e.size == FULL) e.size = record.u64(field), field += 8;
            if (e.compressed == FULL) e.compressed = record.u64(field), field += 8;
            if (has_offset && e.offset == FULL) e.offset = record.u64(field);
            return;
        }
        at += 4 + size;
    }
}

std::vector<Entry> read_directory(const ReadAt& read, const Directory& d) {
    // Tested before the read, since the declared size decides how much memory is taken.
    if (d.size > MAX_DIRECTORY) inconsistent("diretório grande demais");
    Fields cd(read(d.offset, static_cast<std::size_t>(d.size)));
    if (cd.size() != d.size) inconsistent("diretório encurtado");
    std::vector<Entry> entries;
    std::size_t at = 0;
    // The count is only what the end record claims; one that is too high runs off the directory
    // and throws in Fields.
    for (std::uint64_t i = 0; i < d.entries; ++i) {
        if (cd.u32(at) != CENTRAL) inconsistent("entrada do diretório ilegível");
        Entry e;
        e.flags = cd.u16(at + 8);
        e.method = cd.u16(at + 10);
        e.crc = cd.u32(at + 16);
        e.compressed = cd.u32(at + 20);
        e.size = cd.u32(at + 24);
        std::uint16_t name_size = cd.u16(at + 28), extra_size = cd.u16(at + 30), comment_size = cd.u16(at + 32);
        e.offset = cd.u32(at + 42);
        e.name = cd.text(at + 46, name_size);
        apply_zip64(cd, at + 46 + name_size, extra_size, e, true);
        at += 46 + name_size + extra_size + comment_size;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Where the entry's data ends, after checking its local header against the
// directory.
std::uint64_t check_local(const ReadAt& read, const Entry& e) {
    Fields head(read(e.offset, 30));
    if (head.size() < 30 || head.u32(0) != LOCAL) inconsistent("cabeçalho local ausente: " + e.name);
    std::uint16_t name_size = head.u16(26), extra_size = head.u16(28);
    // Read a second time because the header's full length is known only from its first 30 bytes.
    Fields local(read(e.offset, 30 + std::size_t{name_size} + extra_size));
    if (local.text(30, name_size) != e.name) inconsistent("nome local difere do diretório: " + e.name);
    std::uint16_t flags = local.u16(6);
    if (local.u16(8) != e.method || (flags & ENCRYPTED) != (e.flags & ENCRYPTED))
        inconsistent("método ou cifra difere do diretório: " + e.name);
    // With this flag the local CRC and sizes may be zero, the real ones following the data, so
    // only the directory's are used.
    if (!(flags & SIZES_AFTER_DATA)) {
        Entry l;
        l.crc = local.u32(14);
        l.compressed = local.u32(18);
        l.size = local.u32(22);
        apply_zip64(local, 30 + std::size_t{name_size}, extra_size, l, false);
        // A local ZIP64 size without its extra field is left to the directory.
        bool sizes_known = l.compressed != FULL && l.size != FULL;
        // The CRC has no ZIP64 form, so it is compared even when the sizes are unknown.
        if (l.crc != e.crc || (sizes_known && (l.compressed != e.compressed || l.size != e.size)))
            inconsistent("CRC ou tamanho local difere do diretório: " + e.name);
    }
    // Uses the local name and extra lengths, as the directory's extra field may differ in length.
    // An entry at 100 with a 19-byte name, no extra and 50 compressed bytes ends at 199.
    return e.offset + 30 + name_size + extra_size + e.compressed;
}

}  // namespace

void check_layout(const ReadAt& read, std::uint64_t archive_size, const std::vector<std::string>& names) {
    Directory d = find_directory(read, archive_size);
    std::vector<Entry> entries = read_directory(read, d);
    // Must come before the loop, which indexes both lists with the same position.
    if (entries.size() != names.size()) inconsistent("número de entradas");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != names[i]) inconsistent("nome difere da biblioteca: " + names[i]);
        if (entries[i].offset >= d.offset) inconsistent("entrada depois do diretório: " + names[i]);
        std::uint64_t end = check_local(read, entries[i]);
        if (end > d.offset || end < entries[i].offset) inconsistent("dados além do diretório: " + names[i]);
        spans.emplace_back(entries[i].offset, end);
    }
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, comparing neighbours is enough. Ranges 0-50 and 50-90 pass, 0-50 and
    // 40-90 do not; gaps are allowed, and two entries sharing one offset always collide.
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) inconsistent("entradas sobrepostas");
}

std::uint64_t directory_entries(const ReadAt& read, std::uint64_t archive_size) {
    // Reads no directory entry, so the count is cheap to get but is only the declared one.
    return find_directory(read, archive_size).entries;
}

}  // namespace skarvelin::zip
