#pragma once

#include <expat.h>

#include <cstddef>
#include <string>

#include "infra/xml/xml_tree.hpp"

namespace skarvelin::xml {

// The expat parser every reader of a part uses: namespace-aware, in the
// part's own declared encoding, refusing external entities and parameter
// entities, and nesting at most MAX_DEPTH deep. Handlers receive the parser
// as their user data and reach their own state through client().
class SafeParser {
public:
    explicit SafeParser(void* client);
    ~SafeParser();
    SafeParser(const SafeParser&) = delete;
    SafeParser& operator=(const SafeParser&) = delete;

    XML_Parser get() const { return parser_; }
    template <typename T>
    static T& client(void* user_data) {
        return *static_cast<T*>(static_cast<SafeParser*>(user_data)->client_);
    }
    static SafeParser& of(void* user_data) { return *static_cast<SafeParser*>(user_data); }

    // For start handlers: false, and the parse stops, past MAX_DEPTH.
    bool enter(std::size_t depth);
    // Parses all the bytes; throws XmlError saying why it could not.
    void parse(const std::string& bytes);

    // The encoding named by the XML declaration, as written; empty without one.
    const std::string& declared_encoding() const { return declared_encoding_; }

    // "namespace\x01local" as expat reports names, split.
    static QName split(const XML_Char* name);
    static constexpr char NS_SEPARATOR = '\x01';

private:
    XML_Parser parser_;
    void* client_;
    bool refused_entity_ = false;
    bool too_deep_ = false;
    std::string declared_encoding_;
};

}  // namespace skarvelin::xml
