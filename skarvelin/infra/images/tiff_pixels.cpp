#include "infra/images/tiff_pixels.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "infra/images/tiff_directory.hpp"

// Hand-written: libtiff rewrites the compressed data when it writes a file,
// and ExifTool cannot delete a TIFF's first directory; rebuilding the
// directories around the untouched strips is the only lossless way.

namespace skarvelin::tiff {

namespace {

// clang-format off
constexpr std::uint16_t PIXEL_TAGS[] = {
    254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 273, 274, 277, 278, 279, 280, 281, 282, 283, 284,
    290, 291, 292, 293, 296, 301, 317, 318, 319, 320, 321, 322, 323, 324, 325, 332, 334, 336, 338, 339,
    340, 341, 342, 347, 512, 513, 514, 515, 517, 518, 519, 520, 521, 529, 530, 531, 532, 0x8773,
};
// clang-format on

// Old-style JPEG tables, each an offset to data of a length the tag does not say.
constexpr std::uint16_t TABLE_OFFSETS[] = {519, 520, 521};

// Offset lists and the tag holding each block's length.
constexpr std::pair<std::uint16_t, std::uint16_t> DATA_BLOCKS[] = {{273, 279}, {324, 325}, {513, 514}};

constexpr std::uint16_t LONG = 4;

// clang-format off
std::uint64_t type_size(std::uint16_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}
// clang-format on

struct NewEntry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::string field;  // the entry's last four bytes: the value or its offset
};

struct Failure {
    PixelsRefusal why;
};

class Output {
public:
    // A crafted file can point many strips or values at the same bytes; the
    // rebuild stops well before it outgrows what a real file would become.
    Output(bool little, std::size_t source_size)
        : little_(little), limit_(std::min<std::uint64_t>(0xFFFF0000u, 2 * std::uint64_t{source_size} + (1u << 20))) {}
    std::string bytes;

    std::string u16(std::uint16_t v) const {
        std::string b(2, '\0');
        b[little_ ? 0 : 1] = static_cast<char>(v & 0xFF);
        b[little_ ? 1 : 0] = static_cast<char>(v >> 8);
        return b;
    }
    std::string u32(std::uint32_t v) const {
        std::string hi = u16(static_cast<std::uint16_t>(v >> 16)), lo = u16(static_cast<std::uint16_t>(v & 0xFFFF));
        return little_ ? lo + hi : hi + lo;
    }
    // Values and directories start at a word boundary, as TIFF asks; strips
    // and tiles follow each other as they come.
    std::uint32_t append(std::string_view data, bool aligned = true) {
        if (bytes.size() + data.size() + 1 > limit_) throw Failure{PixelsRefusal::Unsupported};
        if (aligned && (bytes.size() & 1)) bytes += '\0';
        auto at = static_cast<std::uint32_t>(bytes.size());
        bytes.append(data);
        return at;
    }
    void put32(std::size_t at, std::uint32_t v) { bytes.replace(at, 4, u32(v)); }

private:
    bool little_;
    std::uint64_t limit_;
};

// Where an entry's value starts: inside the entry when it fits in four bytes.
std::uint64_t value_position(const Reader::Entry& e) {
    std::uint64_t size = type_size(e.type) * e.count;
    return size <= 4 ? e.at + 8 : e.value;
}

const Reader::Entry* find(const std::vector<Reader::Entry>& entries, std::uint16_t tag) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.tag == tag; });
    return it == entries.end() ? nullptr : &*it;
}

std::vector<std::uint32_t> numbers(std::string_view file, const Reader& r, const Reader::Entry& e) {
    if (e.type != 3 && e.type != LONG) throw Failure{PixelsRefusal::Unsupported};
    std::uint64_t start = value_position(e), size = type_size(e.type);
    if (start + size * e.count > file.size()) throw Failure{PixelsRefusal::Truncated};
    std::vector<std::uint32_t> out;
    out.reserve(e.count);
    for (std::uint32_t i = 0; i < e.count; ++i) out.push_back(size == 2 ? r.u16(start + 2 * i) : r.u32(start + 4 * i));
    return out;
}

// Copies the blocks an offset list points at and gives the list anew.
NewEntry copy_blocks(std::string_view file, const Reader& r, const Reader::Entry& offsets, const Reader::Entry* lengths,
                     Output& out) {
    if (!lengths || lengths->count != offsets.count) throw Failure{PixelsRefusal::Truncated};
    auto from = numbers(file, r, offsets), sizes = numbers(file, r, *lengths);
    std::string list;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (std::uint64_t{from[i]} + sizes[i] > file.size()) throw Failure{PixelsRefusal::Truncated};
        list += out.u32(out.append(file.substr(from[i], sizes[i]), false));
    }
    if (list.size() > 4) list = out.u32(out.append(list));
    list.resize(4, '\0');
    return {offsets.tag, LONG, offsets.count, list};
}

std::vector<NewEntry> copy_page(std::string_view file, const Reader& r, std::vector<Reader::Entry> entries,
                                Output& out) {
    // Values are laid out in the order of their tags, as the directory lists
    // them, so that rebuilding a rebuilt file gives the same bytes.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    std::vector<NewEntry> kept;
    for (const auto& e : entries) {
        if (std::find(std::begin(TABLE_OFFSETS), std::end(TABLE_OFFSETS), e.tag) != std::end(TABLE_OFFSETS))
            throw Failure{PixelsRefusal::Unsupported};
        if (!describes_pixels(e.tag) || type_size(e.type) == 0) continue;
        // A tag given twice is read, by readers that accept it, from its first entry.
        if (!kept.empty() && kept.back().tag == e.tag) continue;
        auto block = std::find_if(std::begin(DATA_BLOCKS), std::end(DATA_BLOCKS),
                                  [&](const auto& d) { return d.first == e.tag; });
        if (block != std::end(DATA_BLOCKS)) {
            kept.push_back(copy_blocks(file, r, e, find(entries, block->second), out));
            continue;
        }
        std::uint64_t size = type_size(e.type) * e.count;
        if (size <= 4) {
            kept.push_back({e.tag, e.type, e.count, std::string(file.substr(e.at + 8, 4))});
            continue;
        }
        if (std::uint64_t{e.value} + size > file.size()) throw Failure{PixelsRefusal::Truncated};
        kept.push_back({e.tag, e.type, e.count, out.u32(out.append(file.substr(e.value, size)))});
    }
    return kept;
}

}  // namespace

bool describes_pixels(std::uint16_t tag) {
    return std::find(std::begin(PIXEL_TAGS), std::end(PIXEL_TAGS), tag) != std::end(PIXEL_TAGS);
}

PixelsOnly pixels_only(std::string_view file) {
    Reader r(file);
    if (!r.valid()) return {std::nullopt, PixelsRefusal::NotATiff};
    std::vector<std::uint32_t> pages;
    std::set<std::uint32_t> seen;
    for (std::uint32_t ifd = r.first_ifd(); ifd != 0 && seen.insert(ifd).second; ifd = r.next(ifd)) {
        if (pages.size() == MAX_DIRECTORIES) return {std::nullopt, PixelsRefusal::Unsupported};
        if (std::size_t{ifd} + 2 > file.size()) return {std::nullopt, PixelsRefusal::Truncated};
        pages.push_back(ifd);
    }
    if (pages.empty()) return {std::nullopt, PixelsRefusal::Truncated};

    Output out(r.little_endian(), file.size());
    out.bytes = std::string(file.substr(0, 4)) + out.u32(8);
    std::size_t next_pointer = 4;
    try {
        for (std::uint32_t ifd : pages) {
            // A directory whose entries run past the end is a file cut short.
            if (!r.whole(ifd)) return {std::nullopt, PixelsRefusal::Truncated};
            auto entries = r.entries(ifd);
            std::vector<NewEntry> kept = copy_page(file, r, entries, out);
            std::string directory = out.u16(static_cast<std::uint16_t>(kept.size()));
            for (const auto& e : kept) directory += out.u16(e.tag) + out.u16(e.type) + out.u32(e.count) + e.field;
            std::uint32_t at = out.append(directory + out.u32(0));
            out.put32(next_pointer, at);
            next_pointer = at + directory.size();
        }
    } catch (const Failure& failure) {
        return {std::nullopt, failure.why};
    }
    return {std::move(out.bytes), PixelsRefusal::NotATiff};
}

}  // namespace skarvelin::tiff
