#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skarvelin::tiff {

// The tags that describe the pixels: dimensions, samples, compression,
// photometric interpretation, strips or tiles, planar configuration, colour
// map and tables, resolution, orientation, extra samples, sample format,
// predictor, the JPEG and YCbCr tables and the colour profile. Any other tag
// (sub-images included: the rebuilt file keeps the pages alone) is something
// the picture says about itself or a picture beside it.
bool describes_pixels(std::uint16_t tag);

enum class PixelsRefusal { NotATiff, Truncated, Unsupported };

struct PixelsOnly {
    std::optional<std::string> bytes;  // absent when refused
    PixelsRefusal refusal = PixelsRefusal::NotATiff;
};

// A TIFF file rebuilt with every page (the chain of directories from the
// first) holding only the tags that describe its pixels, in the file's own
// byte order; strips, tiles and values are copied byte for byte and their
// offsets written anew, so nothing the directories no longer point at (EXIF,
// GPS and XMP blocks, sub-images, bytes between strips) reaches the copy.
// Refused: a file whose strips or values run past its end (Truncated),
// BigTIFF, old-style JPEG tables given by offset, and a rebuild that would
// outgrow twice the file, as strips pointing at the same bytes over and over
// make it (Unsupported).
PixelsOnly pixels_only(std::string_view file);

}  // namespace skarvelin::tiff
