#pragma once

#include <cstdint>
#include <istream>

namespace skarvelin::movie {

// What the top-level boxes of a QuickTime or ISO media file say of it: every
// box fits in the file and one of them is the movie box that indexes the
// samples (Whole), a box runs past the end (CutShort), or no movie box is
// there (NoMovie). ExifTool's writer rewrites such files without a word.
enum class Layout { Whole, CutShort, NoMovie };

// Reads only the box headers of `in`, a file of `size` bytes.
Layout top_level_layout(std::istream& in, std::uint64_t size);

}  // namespace skarvelin::movie
