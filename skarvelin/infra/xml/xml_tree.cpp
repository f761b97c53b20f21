#include "infra/xml/xml_tree.hpp"

#include "infra/xml/safe_parser.hpp"

#include <algorithm>

namespace skarvelin::xml {

namespace {

struct Builder {
    SafeParser* parser = nullptr;
    Document doc;
    std::vector<Element*> stack;
    Element* last_closed = nullptr;  // whose tail receives following text

    void text(const XML_Char* s, int len) {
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
    for (int i = 0; atts[i]; i += 2) element->attributes.push_back({SafeParser::split(atts[i]), atts[i + 1]});
    Element* raw = element.get();
    if (b->stack.empty()) {
        b->doc.root = std::move(element);
    } else {
        b->stack.back()->children.push_back(std::move(element));
    }
    b->stack.push_back(raw);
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
    if (prefix && uri) b->doc.declared_prefixes.emplace(uri, prefix);
}

struct Namer {
    const std::map<std::string, std::string>& known;
    std::vector<std::pair<std::string, std::string>> met;  // namespace, prefix in order met

    void meet(const std::string& ns) {
        if (ns.empty() || ns == XML_NS) return;
        for (const auto& [u, p] : met)
            if (u == ns) return;
        auto it = known.find(ns);
        met.emplace_back(ns, it != known.end() ? it->second : "ns" + std::to_string(met.size()));
    }
    void collect(const Element& e) {
        meet(e.name.ns);
        for (const auto& a : e.attributes) meet(a.name.ns);
        for (const auto& c : e.children) collect(*c);
    }
    std::string qualified(const QName& n) const {
        if (n.ns.empty()) return n.local;
        if (n.ns == XML_NS) return "xml:" + n.local;
        for (const auto& [u, p] : met)
            if (u == n.ns) return p.empty() ? n.local : p + ":" + n.local;
        return n.local;
    }
};

void write(std::string& out, const Element& e, const Namer& namer, bool is_root) {
    out += "<" + namer.qualified(e.name);
    if (is_root) {
        auto declarations = namer.met;
        std::sort(declarations.begin(), declarations.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [uri, prefix] : declarations)
            out += (prefix.empty() ? std::string(" xmlns") : " xmlns:" + prefix) + "=\"" + escape_attribute(uri) + "\"";
    }
    for (const auto& a : e.attributes) out += " " + namer.qualified(a.name) + "=\"" + escape_attribute(a.value) + "\"";
    if (e.text.empty() && e.children.empty()) {
        out += " />";
    } else {
        out += ">" + escape_text(e.text);
        for (const auto& c : e.children) write(out, *c, namer, false);
        out += "</" + namer.qualified(e.name) + ">";
    }
    if (!is_root) out += escape_text(e.tail);
}

}  // namespace

std::string escape_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string escape_attribute(const std::string& s) {
    std::string out;
    for (char c : escape_text(s)) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += "&#09;"; break;
            default: out += c;
        }
    }
    return out;
}

Element* Element::append(QName child_name) {
    auto child = std::make_unique<Element>();
    child->name = std::move(child_name);
    children.push_back(std::move(child));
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
