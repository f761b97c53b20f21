#include "infra/xml/xml_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skarvelin::xml {
namespace {

// Names, attributes, texts and tails, whatever the prefixes.
bool same(const Element& a, const Element& b) {
    if (!(a.name == b.name) || a.text != b.text || a.tail != b.tail) return false;
    if (a.attributes.size() != b.attributes.size() || a.children.size() != b.children.size()) return false;
    for (const auto& attribute : a.attributes) {
        const Attribute* other = b.attribute(attribute.name);
        if (!other || other->value != attribute.value) return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same(*a.children[i], *b.children[i])) return false;
    return true;
}

TEST(XmlTree, WhatItReadsItWritesBack) {
    struct Case {
        const char* name;
        const char* xml;
        const char* written;  // a piece the output must hold, or empty
    };
    const Case cases[] = {
        {"prefixos conhecidos", "<cp:a xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\"><dc:b>x &amp; y</dc:b> cauda</cp:a>",
         "<cp:a xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\"><dc:b>x &amp; y</dc:b> cauda</cp:a>"},
        // One prefix bound to two namespaces at two levels: each keeps its own.
        {"prefixo repetido", "<b:a xmlns:b=\"urn:1\"><b:c xmlns:b=\"urn:2\"/></b:a>", "xmlns:ns1=\"urn:2\""},
        {"espaços em atributos", "<a x=\"1&#9;2&#10;3&#13;\"/>", "x=\"1&#09;2&#10;3&#13;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document first = parse(c.xml);
        std::string written = serialize(*first.root, first.declared_prefixes, false);
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        Document second = parse(written);
        EXPECT_TRUE(same(*first.root, *second.root)) << written;
    }
}

TEST(XmlTree, AttributesOfTheDefaultNamespaceKeepIt) {
    // Written with the namespace as the default one, as app.xml is; an
    // unprefixed attribute would fall out of it.
    Document doc = parse("<p:a xmlns:p=\"urn:d\" p:x=\"1\"><p:b/></p:a>");
    std::string written = serialize(*doc.root, {{"urn:d", ""}}, false);
    EXPECT_EQ(written, "<a xmlns=\"urn:d\" xmlns:ns1=\"urn:d\" ns1:x=\"1\"><b /></a>");
    EXPECT_TRUE(same(*doc.root, *parse(written).root));
}

TEST(XmlTree, RefusesWhatItCouldNotWriteOrShouldNotRead) {
    const std::pair<const char*, std::string> cases[] = {
        // Latin-1 lets "ª" into a name; UTF-8 does not.
        {"nome em Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x\xaa=\"1\"/>"},
        {"entidade externa", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"},
        {"aninhamento",
         [] {
             std::string s;
             for (std::size_t i = 0; i <= MAX_DEPTH; ++i) s += "<a>";
             return s;
         }()},
        {"sem raiz", ""},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(parse(xml), XmlError);
    }
    // Latin-1 names that UTF-8 also allows are read as usual.
    Document ok = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x\xe9=\"\xe9\"/>");
    EXPECT_EQ(ok.root->attributes.at(0).name.local, "x\xc3\xa9");
}

}  // namespace
}  // namespace skarvelin::xml
