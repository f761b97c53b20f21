/*
 * Checks what survives when an SVG drawing is cleaned, which of its links count as local, and
 * which inputs are refused. Short bodies are joined to one shared opening tag, passed through the
 * cleaner, and the result is searched for fragments that must be present or absent. A full sample
 * drawing from the support code then goes through the same cleaner.
 */
#include "infra/images/svg_drawing.hpp"

#include <gtest/gtest.h>

#include "infra/xml/xml_tree.hpp"
#include "support/documents.hpp"

namespace skarvelin {
namespace {

// Left open, so its users append a body and the closing tag. It binds the xlink and ed prefixes,
// because a body using an undeclared prefix would not parse.
const std::string HEAD = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                         R"(xmlns:ed="urn:editor" width="8" height="8">)";

TEST(SvgDrawing, WhatDrawsStaysAndWhatDescribesGoes) {
    struct Case {
        const char* name;
        std::string body;
        // Spelled as the serializer writes, not as the input does: the rect closed without a space
        // comes back with one before the slash.
        std::vector<std::string> kept;
        // Searched for in the whole output, so listing urn:editor also demands that the
        // declaration made in HEAD is gone.
        std::vector<std::string> gone;
    } cases[] = {
        {"metadata, RDF and comments",
         R"(<!-- por Ana --><metadata><x>Ana</x></metadata><?editor Ana?><rect width="8" height="8"/>)",
         {"<rect width=\"8\" height=\"8\" />"},
         {"Ana", "metadata", "<?editor"}},
        {"editor elements and attributes",
         R"(<ed:view ed:user="Ana"/><g ed:label="Ana" id="g1"><path d="M0 0"/></g>)",
         {"<g id=\"g1\">", "<path d=\"M0 0\" />"},
         {"Ana", "urn:editor"}},
        {"the document's title and description, but a shape's tooltip stays",
         R"(<title>Ana</title><desc>Ana</desc><circle r="2"><title>Dica</title></circle>)",
         {"<title>Dica</title>"},
         {"Ana"}},
        {"styles, text and references inside the drawing",
         R"(<style>.a{fill:red}</style><text x="1" xml:space="preserve">Olá</text><use xlink:href="#g"/>)",
         {".a{fill:red}", "xml:space=\"preserve\"", ">Olá</text>", "xlink:href=\"#g\""},
         {}},
        {"a foreign object, as it is",
         R"(<foreignObject><div xmlns="http://www.w3.org/1999/xhtml" class="c">Texto</div></foreignObject>)",
         {"class=\"c\">Texto</"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clean = svg::without_metadata(HEAD + c.body + "</svg>");
        for (const auto& text : c.kept) EXPECT_NE(clean.find(text), std::string::npos) << text << "\n" << clean;
        for (const auto& text : c.gone) EXPECT_EQ(clean.find(text), std::string::npos) << text << "\n" << clean;
        EXPECT_NE(clean.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << clean;
        EXPECT_EQ(svg::without_metadata(clean), clean);  // twice changes nothing more
    }
}

TEST(SvgDrawing, LinksToLocalFilesAreFoundOnce) {
    std::string drawing = HEAD +
                          R"(<image xlink:href="file:///home/ana/foto.jpg"/><image href="foto.png"/>)"
                          R"(<a xlink:href="\\servidor\share\doc.pdf"/><image xlink:href="file:///home/ana/foto.jpg"/>)"
                          R"(<use xlink:href="#g"/><image href="data:image/png;base64,AAAA"/>)"
                          R"(<a href="https://exemplo.org/x"/><a href="https://site/Users/ana/x"/></svg>)";
    // Eight links give four results, in order of first appearance. The repeated file URL counts
    // once; the fragment, the data URL and the plain web address are left out. A web address whose
    // path runs through /Users/ana/ is still reported.
    EXPECT_EQ(svg::local_references(drawing),
              (std::vector<std::string>{"file:///home/ana/foto.jpg", "foto.png", "\\\\servidor\\share\\doc.pdf",
                                        "https://site/Users/ana/x"}));
}

TEST(SvgDrawing, WhatIsNotADrawingIsRefused) {
    for (const std::string& bytes :
         {std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect>"), std::string("<html/>"), std::string(""),
          std::string("<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\">&e;</svg>")}) {
        // One exception type covers an element left open, a root that is not svg, empty input, and
        // a document type declaring an external entity.
        EXPECT_THROW(svg::without_metadata(bytes), xml::XmlError) << bytes;
    }
}

TEST(SvgDrawing, AnInkscapeDrawingKeepsNothingOfItsAuthor) {
    std::string clean = svg::without_metadata(testing::picture_with_metadata("svg"));
    // 1920 is the editor's window width; the drawing itself measures 48 by 32.
    for (const char* gone : {"Ana Souza", "fotos_da_ana", "inkscape", "sodipodi", "1920", "rdf"})
        EXPECT_EQ(clean.find(gone), std::string::npos) << gone;
    EXPECT_NE(clean.find("/home/ana/Documentos/mapa.pdf"), std::string::npos);  // the link is the drawing's
}

}  // namespace
}  // namespace skarvelin
