/*
 * Turns XML bytes into an element tree and a tree back into text. When parsing, expat's callbacks
 * feed a Builder, which tracks the open elements and the last closed one. Writing takes two
 * passes: Namer first walks the whole tree to give its namespaces prefixes, then write() emits the
 * elements with the declarations on the root. For Latin-1 input parse() also runs the writer, to
 * prove that the result can be read again.
 */
#include "infra/xml/xml_tree.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "infra/xml/safe_parser.hpp"

namespace skarvelin::xml {

namespace {

struct Builder {
    SafeParser* parser = nullptr;
    Document doc;
    // The open elements, owned by the tree. Their addresses hold while `children` vectors grow,
    // because only the owning pointers move.
    std::vector<Element*> stack;
    Element* last_closed = nullptr;  // whose tail receives following text

    void text(const XML_Char* s, int len) {
        // In `<a>x<b>y</b>z</a>`, "x" goes to a's text, "y" to b's text and "z" to b's tail. Expat
        // may split a run, so pieces are appended.
        std::string chunk(s, static_cast<std::size_t>(len));
        if (last_closed)
            last_closed->tail += chunk;
        else if (!stack.empty())
            stack.back()->text += chunk;
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* b = &SafeParser::client<Builder>(data);
    if (!b->parser->enter(b->stack.size())) return;
    auto element = std::make_unique<Element>();
    element->name = SafeParser::split(name);
    // Takes defaulted attributes as well: the document type is not kept, so their values would
    // otherwise be lost on writing.
    for (int i = 0; atts[i]; i += 2) element->attributes.push_back({SafeParser::split(atts[i]), atts[i + 1]});
    Element* raw = element.get();
    if (b->stack.empty()) {
        b->doc.root = std::move(element);
    } else {
        b->stack.back()->children.push_back(std::move(element));
    }
    b->stack.push_back(raw);
    // Without this, text inside the new element would join the tail of the sibling closed before
    // it.
    b->last_closed = nullptr;
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto* b = &SafeParser::client<Builder>(data);
    b->last_closed = b->stack.back();
    b->stack.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) { SafeParser::client<Builder>(data).text(s, len); }

void XMLCALL on_ns(void* data, const XML_Char* prefix, const XML_Char* uri) {
    auto* b = &SafeParser::client<Builder>(data);
    // The default namespace comes with a null prefix and is not recorded. When written back it
    // gets a generated prefix, unless the caller's map names it.
    if (prefix && uri) b->doc.declared_prefixes.emplace(uri, prefix);
}

struct Namer {
    const std::map<std::string, std::string>& known;
    std::vector<std::pair<std::string, std::string>> met;  // namespace, prefix in order met
    // Attributes in a namespace written as the default one need a prefix of
    // their own: an unprefixed attribute is in no namespace.
    std::vector<std::pair<std::string, std::string>> attribute_prefixes;

    static const std::string* find(const std::vector<std::pair<std::string, std::string>>& list,
                                   const std::string& ns) {
        for (const auto& entry : list)
            if (entry.first == ns) return &entry.second;
        return nullptr;
    }
    bool taken(const std::string& prefix) const {
        for (const auto* list : {&met, &attribute_prefixes})
            for (const auto& entry : *list)
                if (entry.second == prefix) return true;
        return false;
    }
    // "ns{n}", n being the number of namespaces met, or the next free one.
    std::string generated() const {
        // With one namespace met under the prefix "ns1", the count starts at 1, finds "ns1" taken
        // and gives "ns2".
        for (std::size_t n = met.size() + attribute_prefixes.size();; ++n)
            if (std::string p = "ns" + std::to_string(n); !taken(p)) return p;
    }
    void meet(const std::string& ns) {
        // The "xml" prefix is built into XML and needs no declaration.
        if (ns.empty() || ns == XML_NS || find(met, ns)) return;
        auto it = known.find(ns);
        // Two namespaces that were given one prefix keep it for the first.
        std::string prefix = it != known.end() && !taken(it->second) ? it->second : generated();
        met.emplace_back(ns, prefix);
    }
    void meet_attribute(const std::string& ns) {
        meet(ns);
        // meet() has just made sure of an entry for a namespace that passes the first two tests,
        // so the lookup can be dereferenced. If "u" is the default namespace and the only one met,
        // its attributes get "ns1", and the root declares "u" twice.
        if (ns.empty() || ns == XML_NS || !find(met, ns)->empty() || find(attribute_prefixes, ns)) return;
        attribute_prefixes.emplace_back(ns, generated());
    }
    // Visits an element before its children, so generated numbers follow document order. It must
    // finish before write() starts, since the root tag declares namespaces used deeper down.
    void collect(const Element& e) {
        meet(e.name.ns);
        for (const auto& a : e.attributes) meet_attribute(a.name.ns);
        for (const auto& c : e.children) collect(*c);
    }
    std::string qualified(const QName& n, bool attribute = false) const {
        if (n.ns.empty()) return n.local;
        if (n.ns == XML_NS) return "xml:" + n.local;
        const std::string* p = find(met, n.ns);
        if (attribute && p && p->empty()) p = find(attribute_prefixes, n.ns);
        if (!p) return n.local;
        return p->empty() ? n.local : *p + ":" + n.local;
    }
};

void write(std::string& out, const Element& e, const Namer& namer, bool is_root) {
    out += "<" + namer.qualified(e.name);
    if (is_root) {
        // A sorted copy; prefixes are unique, so the order is fixed, with the default namespace
        // first.
        auto declarations = namer.met;
        declarations.insert(declarations.end(), namer.attribute_prefixes.begin(), namer.attribute_prefixes.end());
        std::sort(declarations.begin(), declarations.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [uri, prefix] : declarations)
            out += (prefix.empty() ? std::string(" xmlns") : " xmlns:" + prefix) + "=\"" + escape_attribute(uri) + "\"";
    }
    for (const auto& a : e.attributes)
        out += " " + namer.qualified(a.name, true) + "=\"" + escape_attribute(a.value) + "\"";
    // `<a></a>` and `<a/>` give the same tree, so both are written as `<a />`.
    if (e.text.empty() && e.children.empty()) {
        out += " />";
    } else {
        out += ">" + escape_text(e.text);
        for (const auto& c : e.children) write(out, *c, namer, false);
        out += "</" + namer.qualified(e.name) + ">";
    }
    // Text after the root would fall outside the document element, so its tail is not written.
    if (!is_root) out += escape_text(e.tail);
}

}  // namespace

std::string escape_text(const std::string& s) {
    std::string out;
    // Going byte by byte is enough in UTF-8, where the bytes of a multi-byte character never equal
    // an ASCII one.
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string escape_attribute(const std::string& s) {
    std::string out;
    // "&" has to be escaped first; done afterwards, it would turn "&quot;" into "&amp;quot;". Line
    // breaks and tabs become references because a reader turns raw ones in an attribute into
    // spaces.
    for (char c : escape_text(s)) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#09;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

Element* Element::append(QName child_name) {
    auto child = std::make_unique<Element>();
    child->name = std::move(child_name);
    children.push_back(std::move(child));
    // The child stays owned by this element; the pointer holds until the child is removed.
    return children.back().get();
}

const Attribute* Element::attribute(const QName& n) const {
    for (const auto& a : attributes)
        if (a.name == n) return &a;
    return nullptr;
}

void Element::remove_children_if(const std::function<bool(const Element&)>& predicate) {
    // A removed element takes its tail (the text after it) along, as in ElementTree.
    std::erase_if(children, [&](const std::unique_ptr<Element>& child) { return predicate(*child); });
}

Document parse(const std::string& bytes) {
    Builder builder;
    SafeParser parser(&builder);
    builder.parser = &parser;
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartNamespaceDeclHandler(parser.get(), on_ns);
    parser.parse(bytes);
    if (!builder.doc.root) throw XmlError("documento sem elemento raiz");
    // expat's Latin-1 tables take letters such as "ª" as name characters that
    // its UTF-8 rules refuse, so such a part could be read but not written
    // back: it is refused here, once, rather than rewritten into one that no
    // reader accepts.
    if (text::ascii_lower(parser.declared_encoding()) == "iso-8859-1") {
        // This recursion goes one level deep: serialize() declares UTF-8, so the inner parse does
        // not enter this branch.
        try {
            parse(serialize(*builder.doc.root, builder.doc.declared_prefixes));
        } catch (const XmlError&) {
            // The inner message is replaced because its line and column refer to the rewritten
            // text, not to the caller's bytes.
            throw XmlError("nome fora das regras do XML em UTF-8 (" + parser.declared_encoding() + ")");
        }
    }
    // The root cannot be copied, and a member of a local is not moved unless asked.
    return std::move(builder.doc);
}

std::string serialize(const Element& root, const std::map<std::string, std::string>& prefixes, bool xml_declaration) {
    Namer namer{prefixes, {}};
    namer.collect(root);
    std::string out = xml_declaration ? "<?xml version='1.0' encoding='UTF-8'?>\n" : "";
    write(out, root, namer, true);
    return out;
}

}  // namespace skarvelin::xml
