/*
 * Checks that a rule-driven patch of XML text alters the bytes asked for and no others, and that
 * malformed input throws. A rule is given a view of an element, with its name, attributes and
 * ancestors, and returns an edit that may drop it, set or remove attributes, or replace its text.
 * The complete output is compared, so a stray change to spacing or quotes fails too.
 */
#include "infra/xml/xml_patch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skarvelin {
namespace {

using xml::ElementEdit;
using xml::ElementView;

// Edits only what is asked and leaves every other byte as it was written.
TEST(XmlPatch, OnlyTheEditedBytesChange) {
    // Ends in a carriage return and line feed, which an XML parser does not hand on as written, so
    // output rebuilt from parsed data would fail the comparison.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    struct Case {
        const char* name;
        std::string in;
        xml::EditRule rule;
        std::string out;
    } cases[] = {
        {"nothing asked", decl + "<w:a xmlns:w=\"u\"  x = 'y' >\n  <w:b/><!-- c --></w:a>",
         [](const ElementView&) { return ElementEdit{}; },
         decl + "<w:a xmlns:w=\"u\"  x = 'y' >\n  <w:b/><!-- c --></w:a>"},
        {"an element dropped with its content", "<a><b><c/>texto</b><d/></a>",
         [](const ElementView& e) {
             ElementEdit edit;
             edit.drop = e.name.local == "b";
             return edit;
         },
         "<a><d/></a>"},
        {"an attribute set, another removed, a missing one not added",
         "<a xmlns:w=\"u\" w:author=\"Ana\" id=\"1\" w:date=\"2024\"/>",
         [](const ElementView& e) {
             ElementEdit edit;
             if (e.name.local != "a") return edit;
             // Attributes are matched by namespace URI and local name, not by prefix. The value is
             // given raw and escaped on writing. An empty optional removes the attribute together
             // with the space before it, and setting the absent initials adds nothing.
             edit.attributes.push_back({{"u", "author"}, std::string("Autor & <Cia>")});
             edit.attributes.push_back({{"u", "date"}, std::nullopt});
             edit.attributes.push_back({{"u", "initials"}, std::string("A")});
             return edit;
         },
         "<a xmlns:w=\"u\" w:author=\"Autor &amp; &lt;Cia&gt;\" id=\"1\"/>"},
        {"a text replaced, an empty element given one", "<a><t>velho <i>x</i></t><t/></a>",
         [](const ElementView& e) {
             ElementEdit edit;
             // The new text replaces child elements as well, and a self-closed element is opened
             // up to hold it.
             if (e.name.local == "t") edit.text = "novo";
             return edit;
         },
         "<a><t>novo</t><t>novo</t></a>"},
        {"ancestors seen outermost first", "<a><b><c/></b><c/></a>",
         [](const ElementView& e) {
             ElementEdit edit;
             // The inner c has ancestors a and b, so index 1 is b and it is dropped. The outer c
             // has just a; testing the size first keeps the index in range.
             edit.drop = e.name.local == "c" && e.ancestors.size() == 2 && e.ancestors[1].local == "b";
             return edit;
         },
         "<a><b></b><c/></a>"},
        {"a part with a byte-order mark", std::string("\xEF\xBB\xBF") + "<a n=\"Jos\xC3\xA9\"/>",
         [](const ElementView& e) {
             ElementEdit edit;
             if (e.attribute({"", "n"})) edit.attributes.push_back({{"", "n"}, std::string("X")});
             return edit;
         },
         std::string("\xEF\xBB\xBF") + "<a n=\"X\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml::patch(c.in, c.rule), c.out);
    }
}

TEST(XmlPatch, RefusesWhatItShouldNotRead) {
    auto nothing = [](const ElementView&) { return ElementEdit{}; };
    for (const std::string bad :
         {"<a><b></a>", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "", "texto"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(xml::patch(bad, nothing), xml::XmlError);
    }
    // Two thousand nested opening tags, none closed, must end in the same exception as the short
    // inputs above.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<a>";
    EXPECT_THROW(xml::patch(deep, nothing), xml::XmlError);
}

}  // namespace
}  // namespace skarvelin
