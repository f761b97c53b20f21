#include "infra/xml/xml_tree.hpp"

#include <expat.h>

#include <algorithm>

namespace skarvelin::xml {

namespace {

constexpr char NS_SEPARATOR = '\x01';

QName split(const XML_Char* name) {
    std::string s(name);
    auto sep = s.find(NS_SEPARATOR);
    if (sep == std::string::npos) return {"", s};
    return {s.substr(0, sep), s.substr(sep + 1)};
}

struct Builder {
    XML_Parser parser = nullptr;
    bool refused_entity = false;
    bool too_deep = false;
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
    auto* b = static_cast<Builder*>(data);
    if (b->stack.size() >= MAX_DEPTH) {
        b->too_deep = true;
        XML_StopParser(b->parser, XML_FALSE);
        return;
    }
    auto element = std::make_unique<Element>();
    element->name = split(name);
    for (int i = 0; atts[i]; i += 2) element->attributes.push_back({split(atts[i]), atts[i + 1]});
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
    auto* b = static_cast<Builder*>(data);
    b->last_closed = b->stack.back();
    b->stack.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) { static_cast<Builder*>(data)->text(s, len); }

void XMLCALL on_ns(void* data, const XML_Char* prefix, const XML_Char* uri) {
    auto* b = static_cast<Builder*>(data);
    if (prefix && uri) b->doc.declared_prefixes.emplace(uri, prefix);
}

int XMLCALL refuse_external(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
}

// An unexpanded entity (declared outside the document) is refused too.
void XMLCALL on_skipped(void* data, const XML_Char*, int) {
    auto* b = static_cast<Builder*>(data);
    b->refused_entity = true;
    XML_StopParser(b->parser, XML_FALSE);
}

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
    // No forced encoding: the parts' own declarations (UTF-8, UTF-16,
    // ISO-8859-1, US-ASCII) are honoured; the tree always holds UTF-8.
    XML_Parser parser = XML_ParserCreateNS(nullptr, NS_SEPARATOR);
    if (!parser) throw XmlError("sem memória");
    Builder builder;
    builder.parser = parser;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    XML_SetStartNamespaceDeclHandler(parser, on_ns);
    XML_SetExternalEntityRefHandler(parser, refuse_external);
    XML_SetSkippedEntityHandler(parser, on_skipped);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    std::string error;
    if (!ok && builder.refused_entity) {
        error = "entidade externa não permitida";
    } else if (!ok && builder.too_deep) {
        error = "elementos aninhados além de " + std::to_string(MAX_DEPTH) + " níveis";
    } else if (!ok) {
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + ": linha " +
                std::to_string(XML_GetCurrentLineNumber(parser)) + ", coluna " +
                std::to_string(XML_GetCurrentColumnNumber(parser));
    }
    XML_ParserFree(parser);
    if (!ok) throw XmlError(error);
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
