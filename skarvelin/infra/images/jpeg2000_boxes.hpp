#pragma once

#include <string_view>

// JPEG 2000, read but never rewritten: a JP2 file of boxes, or a bare
// codestream.
namespace skarvelin::jpeg2000 {

// Whether the first bytes are a JP2 file's signature box or a codestream's
// start and size markers.
bool is_jpeg2000(std::string_view head);

// Whether the file says more than its pixels: a JP2 file's top-level boxes
// beyond those that draw it (XML, UUID, info boxes), or comments in a bare
// codestream's main header. A file not read through says more.
bool carries_more_than_pixels(std::string_view bytes);

}  // namespace skarvelin::jpeg2000
