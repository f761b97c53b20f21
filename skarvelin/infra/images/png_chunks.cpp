/*
 * Splits a PNG into chunks in one pass from the signature to IEND, and tells which chunk types
 * affect the rendering. The chunks are views into the caller's bytes, so those must outlive the
 * result.
 */
#include "infra/images/png_chunks.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "infra/formats/byte_order.hpp"

namespace skarvelin::png {

namespace {

constexpr std::string_view RENDERING[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM",
                                          "sRGB", "iCCP", "sBIT", "cICP", "mDCv", "cLLi", "pHYs",
                                          "bKGD", "hIST", "acTL", "fcTL", "fdAT"};

std::uint32_t be32(std::string_view b, std::size_t at) { return static_cast<std::uint32_t>(byte_order::big(b, at, 4)); }

}  // namespace

bool is_png(std::string_view b) { return b.substr(0, SIGNATURE.size()) == SIGNATURE; }

std::optional<std::vector<Chunk>> read(std::string_view b) {
    if (!is_png(b)) return std::nullopt;
    std::vector<Chunk> chunks;
    for (std::size_t at = SIGNATURE.size();;) {
        // Length, type and CRC take 12 bytes even when a chunk has no data, as with IEND; this
        // check also keeps the subtraction below from wrapping.
        if (at + 12 > b.size()) return std::nullopt;
        std::uint64_t length = be32(b, at);
        if (length > b.size() - at - 12) return std::nullopt;
        auto n = static_cast<std::size_t>(length);
        std::string_view type = b.substr(at + 4, 4);
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the n + 4 bytes.
        auto computed = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(b.data() + at + 4), static_cast<uInt>(n + 4)));
        // Bit 0x20 is the ASCII lower-case bit: 'I' (0x49) lacks it, so IDAT is critical; 't'
        // (0x74) has it, so tEXt is not.
        chunks.push_back({type, b.substr(at + 8, n), b.substr(at, n + 12), be32(b, at + 8 + n) == computed,
                          (static_cast<unsigned char>(type[0]) & 0x20) == 0});
        at += n + 12;
        if (type == "IEND") return chunks;
    }
}

bool is_rendering(std::string_view type) {
    return std::find(std::begin(RENDERING), std::end(RENDERING), type) != std::end(RENDERING);
}

}  // namespace skarvelin::png
