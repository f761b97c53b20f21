/*
 * Sets up an expat parser with a shared set of refusals. After construction the caller adds its
 * own handlers through get() and calls parse() once, since the bytes are passed as the final
 * piece. A handler that stops the parse first sets a flag, which parse() turns into the matching
 * XmlError.
 */
#include "infra/xml/safe_parser.hpp"

namespace skarvelin::xml {

namespace {

int XMLCALL refuse_external(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Expat takes this zero as a failed external entity and ends the parse with an error.
    return XML_STATUS_ERROR;
}

}  // namespace

SafeParser::SafeParser(void* client) : client_(client) {
    // No forced encoding: the parts' own declarations (UTF-8, UTF-16,
    // ISO-8859-1, US-ASCII) are honoured; what handlers see is UTF-8.
    parser_ = XML_ParserCreateNS(nullptr, NS_SEPARATOR);
    if (!parser_) throw XmlError("sem memória");
    XML_SetUserData(parser_, this);
    XML_SetExternalEntityRefHandler(parser_, refuse_external);
    // An unexpanded entity (declared outside the document) is refused too.
    XML_SetSkippedEntityHandler(parser_, [](void* data, const XML_Char*, int) {
        SafeParser& self = of(data);
        self.refused_entity_ = true;
        XML_StopParser(self.parser_, XML_FALSE);
    });
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetXmlDeclHandler(parser_, [](void* data, const XML_Char*, const XML_Char* encoding, int) {
        if (encoding) of(data).declared_encoding_ = encoding;
    });
}

SafeParser::~SafeParser() { XML_ParserFree(parser_); }

bool SafeParser::enter(std::size_t depth) {
    // `depth` counts the elements already open: with 1023 open the 1024th still enters, and the
    // next one stops the parse.
    if (depth < MAX_DEPTH) return true;
    too_deep_ = true;
    XML_StopParser(parser_, XML_FALSE);
    return false;
}

void SafeParser::parse(const std::string& bytes) {
    if (XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK) return;
    // The flags come before expat's own error, which after a stop would only say that parsing was
    // aborted.
    if (refused_entity_) throw XmlError("entidade externa não permitida");
    if (too_deep_) throw XmlError("elementos aninhados além de " + std::to_string(MAX_DEPTH) + " níveis");
    throw XmlError(std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + ": linha " +
                   std::to_string(XML_GetCurrentLineNumber(parser_)) + ", coluna " +
                   std::to_string(XML_GetCurrentColumnNumber(parser_)));
}

QName SafeParser::split(const XML_Char* name) {
    std::string s(name);
    auto sep = s.find(NS_SEPARATOR);
    // Without a separator the name is in no namespace, as an unprefixed attribute is.
    if (sep == std::string::npos) return {"", s};
    return {s.substr(0, sep), s.substr(sep + 1)};
}

}  // namespace skarvelin::xml
