/*
 * Streams a document to the caller's handlers while holding only the path of open elements and the
 * current run of text. on_characters gathers the pieces expat delivers, and the next start or end
 * tag flushes them. A comment between two pieces therefore does not split the run.
 */
#include "infra/xml/xml_scan.hpp"

#include "infra/xml/safe_parser.hpp"

namespace skarvelin::xml {

namespace {

struct Scanner {
    SafeParser* parser = nullptr;
    const ScanHandlers& handlers;
    std::vector<QName> path;
    std::string text;

    void flush() {
        if (!text.empty() && handlers.on_text && !path.empty()) handlers.on_text(path, text);
        text.clear();
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = SafeParser::client<Scanner>(data);
    if (!s.parser->enter(s.path.size())) return;
    // Must precede the push: in `<a>x<b/></a>` the "x" is reported with the path [a], not [a, b].
    s.flush();
    s.path.push_back(SafeParser::split(name));
    if (!s.handlers.on_start) return;
    std::vector<Attribute> attributes;
    int specified = XML_GetSpecifiedAttributeCount(s.parser->get());
    // Attributes defaulted by a document type are not reported.
    for (int i = 0; atts[i] && i < specified; i += 2) attributes.push_back({SafeParser::split(atts[i]), atts[i + 1]});
    s.handlers.on_start(s.path, attributes);
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& s = SafeParser::client<Scanner>(data);
    // Flushed before the pop, while the path still names the element holding the text.
    s.flush();
    if (!s.path.empty()) s.path.pop_back();
}

void XMLCALL on_characters(void* data, const XML_Char* chars, int length) {
    SafeParser::client<Scanner>(data).text.append(chars, static_cast<std::size_t>(length));
}

}  // namespace

void scan(const std::string& bytes, const ScanHandlers& handlers) {
    Scanner scanner{nullptr, handlers, {}, {}};
    SafeParser parser(&scanner);
    scanner.parser = &parser;
    XML_SetElementHandler(parser.get(), on_start, on_end);
    if (handlers.on_text) XML_SetCharacterDataHandler(parser.get(), on_characters);
    parser.parse(bytes);
}

}  // namespace skarvelin::xml
