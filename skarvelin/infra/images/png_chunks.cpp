#include "infra/images/png_chunks.hpp"

#include <cstdint>
#include <set>
#include <string_view>

namespace skarvelin {

namespace {

constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1a\n";

// Ancillary chunks that change how the picture looks or moves.
const std::set<std::string_view>& RENDERING_CHUNKS() {
    static const std::set<std::string_view> chunks = {"tRNS", "cHRM", "gAMA", "iCCP", "sBIT", "sRGB", "cICP", "mDCv",
                                                      "cLLi", "bKGD", "hIST", "pHYs", "sPLT", "acTL", "fcTL", "fdAT"};
    return chunks;
}

std::uint32_t be32(const std::string& s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

}  // namespace

std::optional<std::string> png_without_extra_chunks(const std::string& png) {
    if (png.compare(0, SIGNATURE.size(), SIGNATURE) != 0) return std::nullopt;
    std::string out(SIGNATURE);
    std::size_t at = SIGNATURE.size();
    while (at + 12 <= png.size()) {
        std::uint64_t length = be32(png, at);
        if (length > png.size() - at - 12) return std::nullopt;
        std::string_view type(png.data() + at + 4, 4);
        std::size_t whole = static_cast<std::size_t>(length) + 12;
        // Bit 5 of the first letter: lower case marks an ancillary chunk.
        bool critical = (type[0] & 0x20) == 0;
        if (critical || RENDERING_CHUNKS().count(type)) out.append(png, at, whole);
        at += whole;
        if (type == "IEND") return out;
    }
    return std::nullopt;
}

}  // namespace skarvelin
