#pragma once

#include <string>
#include <vector>

#include "core/models.hpp"
#include "core/ports/format_handler.hpp"

namespace skarvelin::pdf {

// Where each needle is still found: in any string object once decoded, in
// the decoded data of a metadata stream (with the object, and for a
// comment's or a bookmark's own text the words that say it is kept), and in
// the raw bytes ("bytes do arquivo"). Throws ProtectedOrCorruptError when
// the document cannot be read back cleanly.
std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles);

// Those of the needles whose UTF-8 or UTF-16BE bytes occur in the file,
// never as a name of the file's own syntax.
std::vector<std::string> raw_contains(const Path& path, const std::vector<std::string>& needles);

}  // namespace skarvelin::pdf
