/*
 * Tells JPEG 2000 by its first bytes and looks for anything beyond the picture. A bare codestream
 * is searched for comment markers, a boxed file is walked box by box at top level only.
 */
#include "infra/images/jpeg2000_boxes.hpp"

#include <algorithm>
#include <cstdint>

#include "infra/formats/byte_order.hpp"

namespace skarvelin::jpeg2000 {

namespace {

constexpr std::string_view CODESTREAM = std::string_view("\xFF\x4F\xFF\x51", 4);

}  // namespace

bool is_jpeg2000(std::string_view head) {
    return head.starts_with(std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || head.starts_with(CODESTREAM);
}

bool carries_more_than_pixels(std::string_view b) {
    static constexpr std::string_view RENDERING[] = {"jP  ", "ftyp", "jp2h", "jp2c", "jp2i"};
    if (b.starts_with(CODESTREAM)) {
        // Main header only: the search stops at the first tile marker, FF 90, or covers everything
        // if there is none.
        std::size_t tiles = b.find(std::string_view("\xFF\x90", 2));
        return b.substr(0, tiles).find(std::string_view("\xFF\x64", 2)) != std::string_view::npos;
    }
    for (std::size_t at = 0; at < b.size();) {
        if (at + 8 > b.size()) return true;
        std::uint64_t size = byte_order::big(b, at, 4);
        std::string_view type = b.substr(at + 4, 4);
        // Tested before the length, so an XML box running to the end (size 0) still counts.
        if (std::find(std::begin(RENDERING), std::end(RENDERING), type) == std::end(RENDERING)) return true;
        if (size == 0) return false;  // the last box runs to the end
        if (size < 8) return true;    // a 64-bit length or a broken one: not read through
        at += size;
    }
    return false;
}

}  // namespace skarvelin::jpeg2000
