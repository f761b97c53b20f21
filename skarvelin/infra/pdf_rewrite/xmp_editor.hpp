#pragma once

#include <memory>
#include <optional>
#include <string>

namespace skarvelin {

// How an XMP property is written.
// A keyword bag holds each keyword of the value (keyword_items) as one item.
enum class XmpForm { OrderedArray, LanguageAlternative, SimpleText, KeywordBag };

struct XmpProperty {
    std::string ns;
    std::string prefix;
    std::string local;
    XmpForm form;
};

// Edits one XMP packet as an element tree: properties are removed in every
// form they take (element or attribute of an rdf:Description) and written in
// the given form. Nothing of its own is stamped into the packet.
class XmpEditor {
public:
    // An empty packet starts a new one.
    explicit XmpEditor(const std::string& packet);
    ~XmpEditor();
    void remove(const XmpProperty& property);
    void set(const XmpProperty& property, const std::string& value);
    std::string packet() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace skarvelin
