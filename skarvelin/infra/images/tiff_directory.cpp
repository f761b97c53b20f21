/*
 * Reads TIFF directories at the offsets the data gives, and builds and recognises the small EXIF
 * block that holds only an orientation. A Reader settles byte order and validity once, when
 * constructed, and its other reads depend on that. walk follows pages and pointer entries from a
 * stack of pending offsets, handing each non-empty directory to the visitor before queuing what it
 * points at.
 */
#include "infra/images/tiff_directory.hpp"

#include <set>

#include "infra/formats/byte_order.hpp"

namespace skarvelin::tiff {

namespace {

// Entries that point at a directory of their own.
constexpr std::uint16_t POINTERS[] = {0x8769, 0x8825, 0xA005};
constexpr std::uint16_t SUB_IMAGES = 330;

}  // namespace

Reader::Reader(std::string_view data) : d_(data) {
    if (d_.size() < 8) return;
    if (d_.substr(0, 2) == "II")
        little_ = true;
    else if (d_.substr(0, 2) != "MM")
        return;
    // The byte order has to be set before this read: 42 is stored as 2A 00 after "II" and as 00 2A
    // after "MM".
    if (u16(2) != 42) return;
    valid_ = true;
}

std::vector<Reader::Entry> Reader::entries(std::uint32_t offset) const {
    std::vector<Entry> out;
    if (!valid_ || std::size_t{offset} + 2 > d_.size()) return out;
    std::uint16_t n = u16(offset);
    for (std::uint16_t i = 0; i < n && i < 512; ++i) {
        std::size_t at = offset + 2 + 12u * i;
        if (at + 12 > d_.size()) break;
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, and the value or its offset at 8.
        out.push_back({u16(at), u16(at + 2), u32(at + 4), u32(at + 8), at});
    }
    return out;
}

bool Reader::whole(std::uint32_t offset) const {
    // The bounds test comes first so that the subtraction cannot wrap; a directory counting 3
    // entries then needs 36 bytes after its count.
    return valid_ && std::size_t{offset} + 2 <= d_.size() && d_.size() - offset - 2 >= 12u * u16(offset);
}

std::uint32_t Reader::next(std::uint32_t offset) const {
    if (!valid_ || std::size_t{offset} + 2 > d_.size()) return 0;
    return u32(offset + 2 + 12u * u16(offset));
}

std::uint16_t Reader::u16(std::size_t at) const {
    if (at + 2 > d_.size()) return 0;
    return static_cast<std::uint16_t>(little_ ? byte_order::little(d_, at, 2) : byte_order::big(d_, at, 2));
}

std::uint32_t Reader::u32(std::size_t at) const {
    if (at + 4 > d_.size()) return 0;
    return static_cast<std::uint32_t>(little_ ? byte_order::little(d_, at, 4) : byte_order::big(d_, at, 4));
}

bool walk(const Reader& tiff,
          const std::function<void(std::uint32_t ifd, Via via, const std::vector<Reader::Entry>&)>& visit) {
    if (!tiff.valid()) return true;
    std::vector<std::pair<std::uint32_t, Via>> pending = {{tiff.first_ifd(), PAGE}};
    std::set<std::uint32_t> seen;
    while (!pending.empty()) {
        auto [ifd, via] = pending.back();
        pending.pop_back();
        // Offset 0 ends a chain, and one already seen is a loop or a shared directory. Skipping
        // these before the limit is tested means repeats alone never make the walk report failure.
        if (ifd == 0 || seen.count(ifd)) continue;
        // Real files hold a few pages and directories; each is read in full.
        if (seen.size() == MAX_DIRECTORIES) return false;
        seen.insert(ifd);
        auto entries = tiff.entries(ifd);
        if (entries.empty()) continue;
        visit(ifd, via, entries);
        for (const auto& e : entries) {
            for (std::uint16_t pointer : POINTERS)
                if (e.tag == pointer) pending.emplace_back(e.value, pointer);
            if (e.tag == SUB_IMAGES) {
                // A single offset fits in the entry itself; with more, the value is the position
                // of a list of four-byte offsets.
                if (e.count == 1)
                    pending.emplace_back(e.value, SUB_IMAGES);
                else
                    for (std::uint32_t i = 0; i < e.count && i < 64; ++i)
                        pending.emplace_back(tiff.u32(std::size_t{e.value} + 4 * i), SUB_IMAGES);
            }
        }
        // Only pages are followed to their successor; a directory reached through a pointer
        // contributes just the directories its own entries name.
        if (via == PAGE) pending.emplace_back(tiff.next(ifd), PAGE);
        // One directory can queue many offsets, so the stack is bounded as well, at 4096 after
        // each directory.
        if (pending.size() > 4 * MAX_DIRECTORIES) return false;
    }
    return true;
}

std::optional<int> orientation(std::string_view tiff_bytes) {
    Reader tiff(tiff_bytes);
    if (!tiff.valid()) return std::nullopt;
    for (const auto& e : tiff.entries(tiff.first_ifd()))
        if (e.tag == 0x0112 && e.type == 3 && e.count == 1) {
            // A SHORT sits in the first two bytes of the value field. In big-endian data 00 06 00
            // 00 the entry's 32-bit value would be 0x00060000, while this read gives 6.
            int value = tiff.u16(e.at + 8);
            if (value >= 1 && value <= 8) return value;
        }
    return std::nullopt;
}

std::string orientation_exif(int orientation) {
    std::string b(EXIF_HEADER);
    // The lengths are given explicitly because the literals contain zero bytes, which would
    // otherwise end the string. This header is big-endian and puts the directory at offset 8,
    // right behind itself.
    b += std::string("MM\0\x2A\0\0\0\x08", 8);
    b += std::string("\0\x01", 2);                    // one entry
    b += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, 1
    b += static_cast<char>(0);
    b += static_cast<char>(orientation);
    b += std::string("\0\0", 2);
    b += std::string("\0\0\0\0", 4);  // no next directory
    return b;
}

bool orientation_only(std::string_view exif_block) {
    if (exif_block.substr(0, EXIF_HEADER.size()) != EXIF_HEADER) return false;
    Reader tiff(exif_block.substr(EXIF_HEADER.size()));
    auto entries = tiff.entries(tiff.first_ifd());
    // A following directory would hold something besides the orientation, so the link to the next
    // one must be 0 as well.
    return tiff.valid() && entries.size() == 1 && entries.front().tag == 0x0112 && tiff.next(tiff.first_ifd()) == 0;
}

}  // namespace skarvelin::tiff
