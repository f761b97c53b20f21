#pragma once

#include <optional>
#include <string_view>
#include <vector>

// PNG chunks, read once by one rule for the analysis, the completeness check
// and the stripper.
namespace skarvelin::png {

inline constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1a\n";

struct Chunk {
    std::string_view type;
    std::string_view data;
    std::string_view whole;  // length, type, data and CRC
    bool crc_ok;
    bool critical;  // an upper-case first letter
};

bool is_png(std::string_view bytes);

// The chunks from IHDR to IEND; absent when the bytes are not a PNG or end
// (or claim a length that ends) before IEND. CRCs are checked, not enforced.
std::optional<std::vector<Chunk>> read(std::string_view bytes);

// The chunks that show the picture as it was: the critical ones a decoder
// knows (IHDR, PLTE, IDAT, IEND) and the ancillary ones that change how it
// looks or moves (transparency, colour space and profile, gamma,
// chromaticities, significant bits, HDR data, background, histogram, pixel
// size, animation). Everything else says something about the picture.
bool is_rendering(std::string_view type);

}  // namespace skarvelin::png
