/*
 * Parses an SVG into a tree and either prunes it and writes it out again, or lists the local files
 * it refers to. Pruning works from the root down and changes the tree in place, moving the
 * children that stay into a new list; listing leaves the tree as it is.
 */
#include "infra/images/svg_drawing.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/value_risk.hpp"
#include "infra/xml/xml_tree.hpp"

namespace skarvelin::svg {

namespace {

constexpr const char* SVG_NS = "http://www.w3.org/2000/svg";
constexpr const char* XLINK_NS = "http://www.w3.org/1999/xlink";

bool kept_attribute(const xml::Attribute& a) {
    return a.name.ns.empty() || a.name.ns == XLINK_NS || a.name.ns == xml::XML_NS;
}

void clean(xml::Element& e, bool root) {
    // Returning before the attributes are filtered leaves the foreignObject's own attributes
    // untouched too, not just its content.
    if (e.name.local == "foreignObject") return;  // another vocabulary draws in here, as written
    std::erase_if(e.attributes, [](const xml::Attribute& a) { return !kept_attribute(a); });
    // Text after a dropped element stays, as it reads; the line it stood on goes.
    std::vector<std::unique_ptr<xml::Element>> kept;
    // Points at the text just before the current child: the parent's text at first, then the tail
    // of the last child kept. It stays valid while kept grows, because the vector moves the owning
    // pointers and not the elements.
    std::string* previous_text = &e.text;
    for (auto& child : e.children) {
        bool drawing = child->name.ns == SVG_NS && child->name.local != "metadata" &&
                       !(root && (child->name.local == "title" || child->name.local == "desc"));
        if (!drawing) {
            // With "a", a dropped element and "c", the parent ends up reading "ac"; a tail of
            // white space alone goes with its element.
            if (child->tail.find_first_not_of(" \t\r\n") != std::string::npos) *previous_text += child->tail;
            continue;
        }
        clean(*child, false);
        kept.push_back(std::move(child));
        previous_text = &kept.back()->tail;
    }
    e.children = std::move(kept);
}

bool has_scheme(const std::string& value) {
    auto colon = value.find(':');
    if (colon == std::string::npos || colon < 2) return false;  // "C:\…" is a drive, not a scheme
    // Each character before the colon must be one a scheme allows, so "https:" passes while
    // "img/a:b.png" fails on its slash and counts as a relative path.
    return std::all_of(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool local(const std::string& value) {
    if (value.empty() || value.front() == '#' || value.starts_with("data:")) return false;
    // A file: reference does have a scheme, so it needs its own test; a plain relative name such
    // as "photo.png" is local because it has none.
    return reveals_local_place(value) || !has_scheme(value) || value.starts_with("file:");
}

void collect(const xml::Element& e, std::vector<std::string>& out) {
    for (const auto& a : e.attributes)
        if (a.name.local == "href" && (a.name.ns.empty() || a.name.ns == XLINK_NS) && local(a.value) &&
            std::find(out.begin(), out.end(), a.value) == out.end())
            out.push_back(a.value);
    for (const auto& child : e.children) collect(*child, out);
}

}  // namespace

std::string without_metadata(const std::string& bytes) {
    xml::Document doc = xml::parse(bytes);
    if (doc.root->name != xml::QName{SVG_NS, "svg"}) throw xml::XmlError("not an SVG drawing");
    clean(*doc.root, true);
    // Drawings are read with SVG as the default namespace, as editors write
    // them, whatever other prefix the file also gave it.
    auto prefixes = doc.declared_prefixes;
    // An empty prefix makes SVG the default namespace on output, so elements are written as "path"
    // and not "svg:path".
    prefixes[SVG_NS] = "";
    return xml::serialize(*doc.root, prefixes);
}

std::vector<std::string> local_references(const std::string& bytes) {
    xml::Document doc = xml::parse(bytes);
    std::vector<std::string> out;
    collect(*doc.root, out);
    return out;
}

}  // namespace skarvelin::svg
