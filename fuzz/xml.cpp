// The XML tree: whatever it parses, it serializes to a document that parses
// to the same tree. A drawing's clean copy is one the cleaning leaves as it is.
#include <cstdint>
#include <string>

#include "infra/images/svg_drawing.hpp"
#include "infra/xml/xml_tree.hpp"

using namespace skarvelin;

namespace {

bool same(const xml::Element& a, const xml::Element& b) {
    if (!(a.name == b.name) || a.text != b.text || a.tail != b.tail) return false;
    if (a.attributes.size() != b.attributes.size() || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.attributes.size(); ++i) {
        const xml::Attribute* other = b.attribute(a.attributes[i].name);
        if (!other || other->value != a.attributes[i].value) return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same(*a.children[i], *b.children[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    xml::Document first;
    try {
        first = xml::parse(bytes);
    } catch (const xml::XmlError&) {
        return 0;
    }
    if (!first.root) return 0;
    std::string written = xml::serialize(*first.root, first.declared_prefixes);
    xml::Document second = xml::parse(written);  // must not throw
    // The root's tail lies outside the document and is never written.
    second.root->tail = first.root->tail;
    if (!same(*first.root, *second.root)) __builtin_trap();
    try {
        std::string drawing = svg::without_metadata(bytes);
        if (svg::without_metadata(drawing) != drawing) __builtin_trap();
        svg::local_references(drawing);
    } catch (const xml::XmlError&) {
        // not a drawing
    }
    return 0;
}
