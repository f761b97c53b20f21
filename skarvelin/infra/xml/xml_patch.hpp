#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "infra/xml/xml_tree.hpp"

namespace skarvelin::xml {

// What happens to one element of a part being patched.
struct ElementEdit {
    bool drop = false;  // the element goes, with everything inside it
    // Attributes (by namespace and local name) to set to a new value, or to
    // remove when the value is absent. Attributes not present are not added.
    std::vector<std::pair<QName, std::optional<std::string>>> attributes;
    std::optional<std::string> text;  // the whole content becomes this text
};

// An element as the patcher meets it: its name, attributes and the names of
// the elements that contain it, outermost first.
struct ElementView {
    const QName& name;
    const std::vector<Attribute>& attributes;
    const std::vector<QName>& ancestors;
    const std::string* attribute(const QName& n) const;
};

using EditRule = std::function<ElementEdit(const ElementView&)>;

// Applies the rule to every element and returns the part with only the edited
// bytes changed: declarations, prefixes, attribute order, white space and
// everything else stay exactly as they were, so the application that wrote the
// part reads it back as before. Nothing inside a dropped element (or one whose
// text is replaced) is visited. Replacement texts are written escaped and must
// be ASCII when the part is not UTF-8. Throws XmlError on malformed input, on
// external entities and past MAX_DEPTH.
std::string patch(const std::string& bytes, const EditRule& rule);

}  // namespace skarvelin::xml
