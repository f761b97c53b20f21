#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace skarvelin::xml {

// A name in a namespace; an empty namespace means none.
struct QName {
    std::string ns;
    std::string local;
    bool operator==(const QName&) const = default;
};

struct Attribute {
    QName name;
    std::string value;
};

// An element tree in which text lives in `text` (before the first child) and
// in each child's `tail` (after that child), so white space between elements
// survives a round trip.
struct Element {
    QName name;
    std::vector<Attribute> attributes;
    std::string text;
    std::string tail;
    std::vector<std::unique_ptr<Element>> children;

    Element* append(QName child_name);
    const Attribute* attribute(const QName& n) const;
    void remove_children_if(const std::function<bool(const Element&)>& predicate);
};

// Malformed input, or input that tried to reach outside (external entities).
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Document {
    std::unique_ptr<Element> root;
    // Prefixes the document declared, namespace to prefix (first one wins).
    std::map<std::string, std::string> declared_prefixes;
};

// Deeper nesting is refused: the tree and its serializer recurse, and no
// Office part comes near it.
inline constexpr std::size_t MAX_DEPTH = 1024;

// Parses namespace-aware; comments, processing instructions and the document
// type are dropped; external entities are refused and nothing is loaded.
Document parse(const std::string& bytes);

// Text and attribute values as written in a part: "&", "<", ">" escaped, and
// in attributes also the double quote, line feed, carriage return and tab.
std::string escape_text(const std::string& s);
std::string escape_attribute(const std::string& s);

inline constexpr const char* XML_NS = "http://www.w3.org/XML/1998/namespace";

// Writes the tree back as UTF-8. Every namespace used is declared once on the
// root, ordered by prefix; `prefixes` names the known ones and every other
// gets "ns{n}", n being the number of namespaces met before it. A namespace
// mapped to the empty prefix is written as the default namespace.
std::string serialize(const Element& root, const std::map<std::string, std::string>& prefixes,
                      bool xml_declaration = true);

}  // namespace skarvelin::xml
