#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin::gif {

// One top-level block of a GIF file, as its bytes stand in the file.
struct Block {
    enum class Kind { Head, Extension, Image, Trailer };
    Kind kind;
    unsigned label = 0;      // an extension's label (0xF9 graphic control, 0xFE comment, 0xFF application…)
    std::string_view app;    // an application extension's identifier and code ("NETSCAPE2.0")
    std::string_view bytes;  // the whole block, sub-blocks and terminator included
};

// Whether the first bytes are a GIF's ("GIF87a", "GIF89a").
inline bool is_gif(std::string_view head) { return head.starts_with("GIF8"); }

// The blocks of a GIF in order, from the header and screen descriptor (with
// the global colour table) to the trailer; absent when the bytes are not a
// whole, well-formed GIF. Every length is checked against what is there.
std::optional<std::vector<Block>> read(std::string_view bytes);

// What rendering needs: the image and its colour tables, graphic control,
// plain text, the looping extension of animations and a colour profile.
// Comments, XMP and every other application's extension are metadata.
bool is_rendering(const Block& block);

// The GIF with only those blocks, byte for byte; absent when the bytes are
// not a well-formed GIF or nothing would change.
std::optional<std::string> without_metadata(std::string_view bytes);

}  // namespace skarvelin::gif
