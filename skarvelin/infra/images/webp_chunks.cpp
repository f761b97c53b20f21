/*
 * Splits a WebP container into views of its chunks and rebuilds it from those that drawing needs.
 * The views point into the caller's bytes, which must outlive them. without_metadata filters what
 * read returns, writes each survivor with a recomputed header, and sizes the container last, once
 * the body is complete.
 */
#include "infra/images/webp_chunks.hpp"

#include <algorithm>
#include <cstdint>

#include "infra/formats/byte_order.hpp"
#include "infra/images/tiff_directory.hpp"

namespace skarvelin::webp {

namespace {

constexpr std::string_view RENDERING[] = {"VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "ANMF", "ICCP"};
constexpr unsigned EXIF_FLAG = 0x08, XMP_FLAG = 0x04;

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(byte_order::little(b, at, 4));
}

std::string le32_bytes(std::size_t n) {
    std::string out;
    for (int shift : {0, 8, 16, 24}) out += static_cast<char>((n >> shift) & 0xFF);
    return out;
}

// The size field leaves out the padding byte: a payload of 5 is written with size 5 but takes 14
// bytes in all.
std::string chunk(std::string_view type, std::string_view payload) {
    std::string out = std::string(type) + le32_bytes(payload.size()) + std::string(payload);
    if (payload.size() & 1) out += '\0';
    return out;
}

}  // namespace

bool is_webp(std::string_view b) { return b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP"; }

std::optional<std::vector<Chunk>> read(std::string_view b) {
    if (!is_webp(b)) return std::nullopt;
    // The RIFF size counts from offset 8, hence the 8 added. The sum is 64-bit, so a field near
    // 0xFFFFFFFF cannot wrap round and pass the next check.
    std::uint64_t riff_end = std::uint64_t{le32(b, 4)} + 8;
    if (riff_end > b.size() || riff_end < 12) return std::nullopt;
    b = b.substr(0, static_cast<std::size_t>(riff_end));
    std::vector<Chunk> chunks;
    for (std::size_t at = 12; at < b.size();) {
        if (at + 8 > b.size()) return std::nullopt;
        std::uint64_t size = le32(b, at + 4);
        // With a header at 12 and a size of 5, the payload ends at 25 and the next header is due
        // at 26; only the 25 must lie within the container.
        if (at + 8 + size > b.size()) return std::nullopt;
        chunks.push_back({b.substr(at, 4), b.substr(at + 8, static_cast<std::size_t>(size))});
        // The padding byte of an odd chunk may be missing at the very end.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    if (chunks.empty()) return std::nullopt;
    return chunks;
}

bool is_rendering(std::string_view type) {
    return std::find(std::begin(RENDERING), std::end(RENDERING), type) != std::end(RENDERING);
}

std::optional<std::string> without_metadata(std::string_view bytes) {
    auto chunks = read(bytes);
    if (!chunks) return std::nullopt;
    std::optional<int> orientation;
    std::string body;
    for (const auto& c : *chunks) {
        if (c.type == "EXIF" && !orientation) {
            // Writers differ on whether the block starts with "Exif\0\0".
            std::string_view tiff_bytes = c.payload;
            if (tiff_bytes.starts_with(tiff::EXIF_HEADER)) tiff_bytes.remove_prefix(tiff::EXIF_HEADER.size());
            orientation = tiff::orientation(tiff_bytes);
        }
        if (!is_rendering(c.type)) continue;
        if (c.type == "VP8X" && c.payload.size() >= 10) {
            std::string header(c.payload);
            header[0] = static_cast<char>(static_cast<unsigned char>(header[0]) & ~(EXIF_FLAG | XMP_FLAG));
            body += chunk(c.type, header);
        } else {
            body += chunk(c.type, c.payload);
        }
    }
    // A simple WebP (no extended header) has no place for an orientation;
    // an extended one keeps it, flagged, after the image as the format asks.
    bool extended = chunks->front().type == "VP8X" && chunks->front().payload.size() >= 10;
    if (extended && orientation && *orientation != 1) {
        std::string exif = tiff::orientation_exif(*orientation).substr(tiff::EXIF_HEADER.size());
        // Byte 8 of the body is the flags byte of VP8X: that chunk was written first, after 8
        // bytes of type and size. `extended` guarantees both.
        body[8] = static_cast<char>(static_cast<unsigned char>(body[8]) | EXIF_FLAG);
        body += chunk("EXIF", exif);
    }
    // The 4 is the "WEBP" tag: a body of 30 gives a size of 34, which read takes as an end of 42.
    return "RIFF" + le32_bytes(body.size() + 4) + "WEBP" + body;
}

}  // namespace skarvelin::webp
