#pragma once

#include <functional>
#include <string_view>

// JPEG segments, read once by one rule for the analysis, the completeness
// check and the stripper.
namespace skarvelin::jpeg {

// One segment (or stand-alone marker) as found in the file.
struct Segment {
    unsigned marker;
    std::string_view payload;  // after the length field; empty for stand-alone markers
    std::string_view whole;    // marker, length and payload
};

bool is_jpeg(std::string_view bytes);

// Walks a JPEG from SOI to EOI: each segment to `on_segment`, each scan's
// entropy-coded data (restart markers included) to `on_data`. False when the
// structure is broken or ends before EOI.
bool walk(std::string_view bytes, const std::function<void(const Segment&)>& on_segment,
          const std::function<void(std::string_view)>& on_data);

// What a segment is to whoever shows the picture.
enum class Role {
    Rendering,    // tables, frames, scans, markers; the colour profile and Adobe's colour transform
    Jfif,         // the JFIF header, kept without its thumbnail
    Orientation,  // an EXIF block holding only the orientation, as cleaning writes it
    Metadata,     // everything else: EXIF, XMP, IPTC, comments, other applications' segments
};
Role role(const Segment& segment);

// A JFIF header that carries a thumbnail (a picture of the picture).
bool jfif_has_thumbnail(const Segment& segment);

}  // namespace skarvelin::jpeg
