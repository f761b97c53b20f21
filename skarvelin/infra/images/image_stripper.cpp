#include "infra/images/image_stripper.hpp"

#include <zlib.h>

#include <string_view>

#include "infra/images/jpeg_segments.hpp"
#include "infra/images/picture_formats.hpp"
#include "infra/images/png_chunks.hpp"
#include "infra/images/tiff_directory.hpp"

// Hand-written rather than an ExifTool write: the pictures are rebuilt from an
// allow-list of what rendering needs, copying compressed pixels byte for
// byte, which no metadata writer at hand does (they delete what they know
// and keep what they do not).

namespace skarvelin {

namespace {

std::string segment(unsigned marker, std::string_view payload) {
    std::string out{'\xFF', static_cast<char>(marker)};
    out += static_cast<char>((payload.size() + 2) >> 8);
    out += static_cast<char>((payload.size() + 2) & 0xFF);
    out.append(payload);
    return out;
}

}  // namespace

StrippedPicture strip_jpeg(std::string_view bytes) {
    std::optional<int> orientation;
    std::string jfif, body;
    bool ok = jpeg::walk(
        bytes,
        [&](const jpeg::Segment& s) {
            if (s.marker == 0xE1 && s.payload.substr(0, tiff::EXIF_HEADER.size()) == tiff::EXIF_HEADER && !orientation)
                orientation = tiff::orientation(s.payload.substr(tiff::EXIF_HEADER.size()));
            switch (jpeg::role(s)) {
                case jpeg::Role::Rendering:
                    body.append(s.whole);
                    break;
                case jpeg::Role::Jfif:
                    // The header up to the densities, without a thumbnail.
                    if (jfif.empty()) jfif = segment(0xE0, std::string(s.payload.substr(0, 12)) + std::string(2, '\0'));
                    break;
                case jpeg::Role::Orientation:  // written anew below
                case jpeg::Role::Metadata:
                    break;
            }
        },
        [&](std::string_view data) { body.append(data); });
    if (!ok) return {std::nullopt, StripRefusal::Truncated};
    std::string out = "\xFF\xD8" + jfif;
    if (orientation && *orientation != 1) out += segment(0xE1, tiff::orientation_exif(*orientation));
    return {out + body, StripRefusal::NotAPicture};
}

namespace {

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((data.size() >> shift) & 0xFF);
    std::string body = std::string(type) + std::string(data);
    out += body;
    auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
}

}  // namespace

StrippedPicture strip_png(std::string_view bytes) {
    auto chunks = png::read(bytes);
    if (!chunks) return {std::nullopt, StripRefusal::Truncated};
    std::string out(png::SIGNATURE);
    std::optional<int> orientation;
    bool orientation_written = false;
    for (const auto& c : *chunks) {
        // Decoders drop an ancillary chunk whose checksum fails, and so does
        // this; a damaged critical chunk damages the picture.
        if (c.critical && !c.crc_ok) return {std::nullopt, StripRefusal::Damaged};
        if (c.critical && !png::is_rendering(c.type)) return {std::nullopt, StripRefusal::UnknownCriticalChunk};
        if (c.type == "eXIf" && !orientation) orientation = tiff::orientation(c.data);
        // The orientation goes before the pixels, where readers look for it.
        if ((c.type == "IDAT" || c.type == "fdAT") && !orientation_written) {
            orientation_written = true;
            if (orientation && *orientation != 1)
                out += png_chunk(
                    "eXIf", std::string_view(tiff::orientation_exif(*orientation)).substr(tiff::EXIF_HEADER.size()));
        }
        if (png::is_rendering(c.type) && c.crc_ok) out.append(c.whole);
    }
    return {out, StripRefusal::NotAPicture};
}

StrippedPicture strip_to_rendering(const std::string& bytes) {
    const PictureFormat* format = picture_format(bytes);
    if (!format || !format->strip) return {std::nullopt, StripRefusal::NotAPicture};
    return format->strip(bytes);
}

}  // namespace skarvelin
