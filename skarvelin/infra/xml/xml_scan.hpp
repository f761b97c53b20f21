#pragma once

#include <functional>
#include <string>
#include <vector>

#include "infra/xml/xml_tree.hpp"

namespace skarvelin::xml {

// What a scan reports, in document order. `path` holds the open elements,
// outermost first; for a start it ends with the element itself.
struct ScanHandlers {
    std::function<void(const std::vector<QName>& path, const std::vector<Attribute>& attributes)> on_start;
    // A run of character data (entities expanded), joined across expat's chunks.
    std::function<void(const std::vector<QName>& path, const std::string& text)> on_text;
};

// Reads a part once with the safe parser without building a tree, so memory
// stays small whatever the part's size. Throws XmlError as parse does.
void scan(const std::string& bytes, const ScanHandlers& handlers);

}  // namespace skarvelin::xml
