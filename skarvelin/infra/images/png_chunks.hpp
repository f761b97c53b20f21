#pragma once

#include <optional>
#include <string>

namespace skarvelin {

// A PNG with every ancillary chunk removed except those needed to show the
// picture as it was (transparency, colour space and profile, gamma,
// chromaticities, significant bits, background, pixel size, palettes,
// animation), so private chunks and text in chunks ExifTool does not know go
// too. Critical chunks always stay; chunk data is copied as is. Absent when
// the bytes are not a well-formed PNG.
std::optional<std::string> png_without_extra_chunks(const std::string& png);

}  // namespace skarvelin
