#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarvelin {

// The items a keyword text is read back as by ExifTool: split at commas (with
// the blanks after them) when it holds one, otherwise at white space. A PDF's
// Keywords entry "relatório anual" reads back as two keywords, and a written
// value is confirmed by comparing these items, not the joined text.
std::vector<std::string> keyword_items(std::string_view value);

}  // namespace skarvelin
