/*
 * Checks the search for personal traces in document packages: which parts count as written
 * content, where given needles turn up, and which paths and addresses are reported without being
 * asked for. The package tests build small archives whose parts each stand for one situation, and
 * mostly compare whole results, so a surplus hit fails like a missing one. A final test covers the
 * XML scanner by itself, recording its callbacks in one list to pin their order.
 */
#include "infra/packages/package_texts.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "infra/ooxml/package_reader.hpp"
#include "infra/packages/text_places.hpp"
#include "infra/xml/xml_scan.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {

// GoogleTest finds this through argument-dependent lookup, which does not look into unnamed
// namespaces, so it has to stay outside the one below. It makes a failed comparison show the three
// fields of each hit.
void PrintTo(const FoundText& t, std::ostream* os) {
    *os << "{" << t.needle << " | " << t.place << " | " << t.kept_as << "}";
}

namespace {

TEST(PackageTexts, ContentPartsAreTheOnesAPersonWrote) {
    for (const char* name : {"word/document.xml", "word/header2.xml", "word/comments.xml", "word/commentsExtended.xml",
                             "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/comments1.xml",
                             "ppt/slides/slide3.xml", "ppt/notesSlides/notesSlide1.xml", "xl/drawings/drawing1.xml"})
        EXPECT_TRUE(packages::is_content_part(name)) << name;
    // The last two names are near misses, one with a suffix and one with a prefix, so a pattern
    // has to match the whole part name and not just a piece of it.
    for (const char* name :
         {"word/settings.xml", "word/people.xml", "ppt/commentAuthors.xml", "docProps/app.xml", "customXml/item1.xml",
          "word/_rels/document.xml.rels", "xl/workbook.xml", "word/document.xml.bak", "xword/document.xml"})
        EXPECT_FALSE(packages::is_content_part(name)) << name;
}

// Every hit has its part, and the document's own content and formatting say so.
TEST(PackageTexts, NeedlesAreFoundAsWholeWordsWithTheirPlace) {
    zip::Archive a = testing::archive_of({
        {"word/document.xml", "<d a=\"Ana Souza\"><t>Ana Souza escreveu</t><ins author=\"Eva Dias\"/></d>"},
        {"word/settings.xml", "<s><v x=\"Analise\">Bia Lima, gerente</v><w y=\"Caio &amp; Cia\"/></s>"},
        {"word/media/image1.png", "binário com Duda Reis"},
        {"_rels/.rels", "<Relationships><Relationship Target=\"Eva/Nunes.xml\"/></Relationships>"},
        {"word/styles.xml", "<styles><style><name val=\"Acme Título\"/></style></styles>"},
        {"xl/calcChain.xml", "<calcChain><c r=\"DG11\" i=\"1\"/></calcChain>"},
    });
    using Hits = std::vector<FoundText>;
    struct Case {
        // A needle can coincide with something harmless: DG11 is also a cell address in
        // calcChain.xml. Such a hit is still returned, but with a third value saying what it is.
        const char* needle;
        // Compared in order, so for "Ana" the attribute's hit must precede the text's. An empty
        // third value marks a hit that neither content nor formatting accounts for, such as the
        // author of an insertion.
        Hits hits;
    } cases[] = {
        {"Ana",  // as a word of the body, never inside "Analise"
         {{"Ana", "word/document.xml", "na formatação do documento"},
          {"Ana", "word/document.xml", "no texto do documento"}}},
        {"Ana Souza",
         {{"Ana Souza", "word/document.xml", "na formatação do documento"},
          {"Ana Souza", "word/document.xml", "no texto do documento"}}},
        {"Eva Dias", {{"Eva Dias", "word/document.xml", ""}}},      // an author's attribute, even in the body
        {"Bia Lima", {{"Bia Lima", "word/settings.xml", ""}}},      // text of a settings part
        {"Caio & Cia", {{"Caio & Cia", "word/settings.xml", ""}}},  // entities expanded
        {"Duda Reis", {}},                                          // binary parts are not text
        {"Nunes", {}},                                              // targets name parts
        {"Acme", {{"Acme", "word/styles.xml", "nos nomes de estilo do documento"}}},
        {"DG11", {{"DG11", "xl/calcChain.xml", "nas referências de célula da planilha"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        // The search gets no nested-package function here, so just the archive's own parts are
        // read.
        EXPECT_EQ(packages::find_texts(a, {c.needle}), c.hits);
    }
}

// Names Office defines are no trace of a person: neither as a needle nor as
// the text a needle is found in.
TEST(PackageTexts, NamesOfficeDefinesAreNeverLeaks) {
    zip::Archive a = testing::archive_of({
        {"word/styles.xml",
         "<styles><latentStyles><lsdException name=\"Normal\"/><lsdException "
         "name=\"heading 1\"/></latentStyles></styles>"},
        {"word/theme/theme1.xml",
         "<theme name=\"Office Theme\"><font script=\"Yiii\" typeface=\"Microsoft Yi "
         "Baiti\"/><font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/></theme>"},
        {"word/settings.xml", "<s><v>Normal</v></s>"},
    });
    // Case does not matter: "normal" and "Heading 1" differ in case from the names in the parts.
    // "Microsoft" is not a defined name itself, but it occurs only inside font names that are, and
    // those texts are passed over.
    for (const char* needle : {"Normal", "normal", "Microsoft", "Office Theme", "Heading 1"}) {
        SCOPED_TRACE(needle);
        EXPECT_TRUE(packages::find_texts(a, {needle}).empty());
    }
    // Numbered names count as well, such as a heading level or a table style with its accent.
    for (const char* name :
         {"Normal", "Heading 3", "Grid Table 4 Accent 2", "Microsoft Uighur", "Title Slide", "Calibri"})
        EXPECT_TRUE(packages::is_builtin_name(name)) << name;
    // A name has to match as a whole: "Microsoft" is just the start of font names, and "Normal2"
    // adds a digit to a defined one.
    for (const char* name : {"Acme Título", "Microsoft", "Ana Souza", "Normal2"})
        EXPECT_FALSE(packages::is_builtin_name(name)) << name;
}

TEST(PackageTexts, PlacesAndAddressesAreFoundWithTheirPart) {
    zip::Archive a = testing::archive_of({
        {"docProps/core.xml", "<c><creator>ana@x.com</creator></c>"},
        {"docProps/app.xml", "<P><Company>bia@y.com</Company><HLinks><s>file:///C:/Users/ana/a.docx</s></HLinks></P>"},
        {"word/document.xml", "<d><pic descr=\"D:\\fotos\\a.jpg\"/><t>caio@z.com no corpo</t></d>"},
        {"word/settings.xml", "<s><v>duda@w.com</v><v>duda@w.com</v><k>eva@v.com</k></s>"},
    });
    RawTags tags = packages::hidden_places(a, {"eva@v.com"});
    // Two paths come back as a list, which tag_text shows as a marker, so the entries are taken
    // from the RawList below. The single address further down reads as plain text.
    EXPECT_EQ(testing::tag_text(tags, "Office:HiddenPath"), "<list>");
    const auto* paths = std::get_if<RawList>(&testing::find_tag(tags, "Office:HiddenPath")->v);
    ASSERT_TRUE(paths);
    // Stops the test here on a wrong count, since the next checks index both entries.
    ASSERT_EQ(paths->size(), 2u);
    EXPECT_EQ(std::get<std::string>((*paths)[0].v), "file:///C:/Users/ana/a.docx (em docProps/app.xml)");
    EXPECT_EQ(std::get<std::string>((*paths)[1].v), "D:\\fotos\\a.jpg (em word/document.xml)");
    // Properties the reader shows, the body's text and what is already known stay out.
    EXPECT_EQ(testing::tag_text(tags, "Office:Email"), "duda@w.com (em word/settings.xml)");
}

TEST(PackageTexts, NestedPackagesAreReadAndBrokenXmlIsRefused) {
    std::string inner =
        testing::make_zip({{"[Content_Types].xml", "<Types/>"}, {"word/settings.xml", "<s>Ana Souza</s>"}});
    // The inner package is stored as an ordinary part. When it is followed, the place in the hit
    // joins the outer part's name and the inner one's with "›".
    zip::Archive a = testing::archive_of({{"word/embeddings/doc.docx", inner}});
    // Followed where the family opens it (Office: its embedded packages).
    EXPECT_EQ(packages::find_texts(a, {"Ana Souza"}, ooxml::nested_package),
              (std::vector<FoundText>{{"Ana Souza", "word/embeddings/doc.docx › word/settings.xml", ""}}));
    // Otherwise the package inside is a binary part, which the search passes over.
    EXPECT_TRUE(packages::find_texts(a, {"Ana Souza"}).empty());
    // The v element is never closed. An empty result would look like a document without traces, so
    // a part that cannot be parsed has to raise an error instead.
    zip::Archive broken = testing::archive_of({{"word/settings.xml", "<s><v></s>"}});
    EXPECT_THROW(packages::find_texts(broken, {"x"}), ProtectedOrCorruptError);
}

TEST(XmlScan, ReportsStartsAndJoinedTextsInOrder) {
    std::vector<std::string> seen;
    xml::ScanHandlers h;
    h.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attributes) {
        // The path runs from the root to the current element, so its last entry is the element
        // being reported.
        seen.push_back("<" + path.back().local + (attributes.empty() ? "" : " " + attributes[0].value));
    };
    h.on_text = [&](const std::vector<xml::QName>& path, const std::string& text) {
        seen.push_back(path.back().local + ":" + text);
    };
    xml::scan("<a x=\"1\">um &amp; <b>dois</b> três<c/></a>", h);
    // The expanded entity is joined to the text around it, giving "um & " as one piece. The text
    // after the closing b belongs to a again, and closing tags themselves are not reported.
    EXPECT_EQ(seen, (std::vector<std::string>{"<a 1", "a:um & ", "<b", "b:dois", "a: três", "<c"}));
    // Expanding this entity would pull a local file into the text, so a document declaring one is
    // rejected outright.
    EXPECT_THROW(xml::scan("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", h), xml::XmlError);
}

}  // namespace
}  // namespace skarvelin
