#include "infra/ooxml/package_texts.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "infra/xml/xml_scan.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

TEST(PackageTexts, ContentPartsAreTheOnesAPersonWrote) {
    for (const char* name : {"word/document.xml", "word/header2.xml", "word/comments.xml", "word/commentsExtended.xml",
                             "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/comments1.xml",
                             "ppt/slides/slide3.xml", "ppt/notesSlides/notesSlide1.xml", "xl/drawings/drawing1.xml"})
        EXPECT_TRUE(ooxml::is_content_part(name)) << name;
    for (const char* name :
         {"word/settings.xml", "word/people.xml", "ppt/commentAuthors.xml", "docProps/app.xml", "customXml/item1.xml",
          "word/_rels/document.xml.rels", "xl/workbook.xml", "word/document.xml.bak", "xword/document.xml"})
        EXPECT_FALSE(ooxml::is_content_part(name)) << name;
}

TEST(PackageTexts, NeedlesAreFoundAsWholeWordsOutsideTheContent) {
    zip::Archive a = testing::archive_of({
        {"word/document.xml", "<d a=\"Ana Souza\"><t>Ana Souza escreveu</t></d>"},
        {"word/settings.xml", "<s><v x=\"Analise\">Bia Lima, gerente</v><w y=\"Caio &amp; Cia\"/></s>"},
        {"word/media/image1.png", "binário com Duda Reis"},
        {"_rels/.rels", "<Relationships><Relationship Target=\"Eva/Nunes.xml\"/></Relationships>"},
    });
    struct Case {
        const char* needle;
        bool found;
    } cases[] = {
        {"Ana", false},                              // only inside "Analise", and in the body
        {"Ana Souza", false},                        // the body is content
        {"Bia Lima", true},                          // text of a settings part
        {"gerente", true},    {"Caio & Cia", true},  // entities expanded
        {"Duda Reis", false},                        // binary parts are not text
        {"Nunes", false},                            // targets name parts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(ooxml::find_texts(a, {c.needle}).size(), c.found ? 1u : 0u);
    }
}

TEST(PackageTexts, PlacesAndAddressesAreFoundWithTheirPart) {
    zip::Archive a = testing::archive_of({
        {"docProps/core.xml", "<c><creator>ana@x.com</creator></c>"},
        {"docProps/app.xml", "<P><Company>bia@y.com</Company><HLinks><s>file:///C:/Users/ana/a.docx</s></HLinks></P>"},
        {"word/document.xml", "<d><pic descr=\"D:\\fotos\\a.jpg\"/><t>caio@z.com no corpo</t></d>"},
        {"word/settings.xml", "<s><v>duda@w.com</v><v>duda@w.com</v><k>eva@v.com</k></s>"},
    });
    RawTags tags = ooxml::hidden_places(a, {"eva@v.com"});
    EXPECT_EQ(testing::tag_text(tags, "Office:HiddenPath"), "<list>");
    const auto* paths = std::get_if<RawList>(&testing::find_tag(tags, "Office:HiddenPath")->v);
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 2u);
    EXPECT_EQ(std::get<std::string>((*paths)[0].v), "file:///C:/Users/ana/a.docx (em docProps/app.xml)");
    EXPECT_EQ(std::get<std::string>((*paths)[1].v), "D:\\fotos\\a.jpg (em word/document.xml)");
    // Properties the reader shows, the body's text and what is already known stay out.
    EXPECT_EQ(testing::tag_text(tags, "Office:Email"), "duda@w.com (em word/settings.xml)");
}

TEST(PackageTexts, NestedPackagesAreReadAndBrokenXmlIsRefused) {
    std::string inner =
        testing::make_zip({{"[Content_Types].xml", "<Types/>"}, {"word/settings.xml", "<s>Ana Souza</s>"}});
    zip::Archive a = testing::archive_of({{"word/embeddings/doc.docx", inner}});
    EXPECT_EQ(ooxml::find_texts(a, {"Ana Souza"}), std::vector<std::string>{"Ana Souza"});
    zip::Archive broken = testing::archive_of({{"word/settings.xml", "<s><v></s>"}});
    EXPECT_THROW(ooxml::find_texts(broken, {"x"}), ProtectedOrCorruptError);
}

TEST(XmlScan, ReportsStartsAndJoinedTextsInOrder) {
    std::vector<std::string> seen;
    xml::ScanHandlers h;
    h.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attributes) {
        seen.push_back("<" + path.back().local + (attributes.empty() ? "" : " " + attributes[0].value));
    };
    h.on_text = [&](const std::vector<xml::QName>& path, const std::string& text) {
        seen.push_back(path.back().local + ":" + text);
    };
    xml::scan("<a x=\"1\">um &amp; <b>dois</b> três<c/></a>", h);
    EXPECT_EQ(seen, (std::vector<std::string>{"<a 1", "a:um & ", "<b", "b:dois", "a: três", "<c"}));
    EXPECT_THROW(xml::scan("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", h), xml::XmlError);
}

}  // namespace
}  // namespace skarvelin
