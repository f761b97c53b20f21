#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// TIFF directories, as a TIFF file holds its pages and an EXIF block (a TIFF
// structure of its own, behind "Exif\0\0") holds a photo's tags.
namespace skarvelin::tiff {

// The six bytes before the TIFF structure of a JPEG's EXIF segment.
inline constexpr std::string_view EXIF_HEADER = std::string_view("Exif\0\0", 6);

// Whether the first bytes are a TIFF's, in either byte order.
inline bool is_tiff(std::string_view head) {
    return head.starts_with(std::string_view("II*\0", 4)) || head.starts_with(std::string_view("MM\0*", 4));
}

// Reads a TIFF structure without trusting any offset: every read is
// bounds-checked, a read past the end gives 0.
class Reader {
public:
    explicit Reader(std::string_view data);
    bool valid() const { return valid_; }
    bool little_endian() const { return little_; }
    std::uint32_t first_ifd() const { return u32(4); }

    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;  // value: the inline value or the offset
        std::size_t at;              // where the entry starts
    };
    // The entries of the directory at `offset` (at most 512).
    std::vector<Entry> entries(std::uint32_t offset) const;
    // Whether every entry the directory at `offset` counts lies in the data.
    bool whole(std::uint32_t offset) const;
    // The directory after the one at `offset` (the next page), 0 for none.
    std::uint32_t next(std::uint32_t offset) const;
    std::uint16_t u16(std::size_t at) const;
    std::uint32_t u32(std::size_t at) const;

private:
    std::string_view d_;
    bool little_ = false;
    bool valid_ = false;
};

// How a directory was reached: the chain of pages, or the tag of the entry
// pointing at it (0x8769 Exif, 0x8825 GPS, 0xA005 interoperability, 330 sub-images).
using Via = std::uint16_t;
inline constexpr Via PAGE = 0;

// Visits every directory once, each with how it was reached: the pages from
// the first, and every directory an entry points at. Loops and offsets out of
// bounds end the walk there. False when it stopped at MAX_DIRECTORIES with
// directories left unread (a crafted file pointing at thousands).
inline constexpr std::size_t MAX_DIRECTORIES = 1024;
bool walk(const Reader& tiff,
          const std::function<void(std::uint32_t ifd, Via via, const std::vector<Reader::Entry>&)>& visit);

// The orientation (1–8) in the first directory, if any.
std::optional<int> orientation(std::string_view tiff_bytes);
// A minimal EXIF block (with its header) that holds only the orientation.
std::string orientation_exif(int orientation);
// An EXIF block (with its header) holding nothing but the orientation, as
// cleaning writes it.
bool orientation_only(std::string_view exif_block);

}  // namespace skarvelin::tiff
