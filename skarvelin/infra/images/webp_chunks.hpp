#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin::webp {

// One chunk of a WebP file's RIFF container, as its bytes stand in the file.
struct Chunk {
    std::string_view type;     // "VP8X", "EXIF", "XMP "…
    std::string_view payload;  // without the header and the padding byte
};

bool is_webp(std::string_view bytes);

// The chunks in order; absent when a chunk runs past the end of the file or
// the container says it is longer than the file (a copy cut short). Bytes
// after the container's own length belong to nobody and are not read.
std::optional<std::vector<Chunk>> read(std::string_view bytes);

// What drawing needs: the bitstreams (VP8, VP8L), alpha, the extended
// header, animation and its frames, and the colour profile.
bool is_rendering(std::string_view type);

// The WebP with only those chunks, byte for byte, the extended header's EXIF
// and XMP flags cleared; an orientation other than 1 is kept, written alone
// in a minimal EXIF chunk. Absent when the bytes are not a whole WebP.
std::optional<std::string> without_metadata(std::string_view bytes);

}  // namespace skarvelin::webp
