#pragma once

#include <string>
#include <string_view>

namespace skarvelin::packages {

// Where a text sits in a part of an Office package.
struct TextPlace {
    const std::string& part;       // the part's own name, inside whichever package holds it
    const std::string& element;    // the element's local name
    const std::string& attribute;  // the attribute's local name; empty for an element's text
    bool content;                  // the part is content (is_content_part)
};

// Words for a place the document keeps on purpose as its own content or
// formatting ("nos nomes de estilo do documento"), or empty: a place cleaning
// owns (people, authors, properties) or one nobody classified, where a
// removed value found again is a leak.
std::string kept_as(const TextPlace& place);

// A name Office itself defines: Word's built-in styles, the standard themes,
// their fonts and slide layouts. Such a name is no trace of who made the
// document, whatever property also holds it.
bool is_builtin_name(std::string_view value);

}  // namespace skarvelin::packages
