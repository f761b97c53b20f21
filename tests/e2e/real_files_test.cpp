// What real documents keep outside the places a metadata reader looks, end to
// end through the built program: the analysis shows it, cleaning removes it
// (or calls the copy partial, naming it), and the fully expanded copy proves it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The UTF-8 byte-order mark. It has to be the first bytes of a part, so it is joined in front of
// DECL, never after it.
constexpr const char* BOM = "\xEF\xBB\xBF";
constexpr const char* DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// This and the next three are namespace declarations to be pasted into a root element's start tag.
// The spreadsheet one sets the default namespace, so the elements under it are written without a
// prefix.
constexpr const char* W = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr const char* P = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr const char* A = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
constexpr const char* S = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// Builds a slide or a layout from the same body: `root` names both the opening and the closing
// tag, as in p:sld or p:sldLayout. `descr` goes into the attribute unescaped, so it must hold no
// quote, ampersand or angle bracket.
std::string pptx_slide(const std::string& root, const std::string& descr) {
    return std::string(DECL) + "<p:" + root + " " + P + " " + A + "><p:cSld><p:spTree><p:pic><p:nvPicPr>" +
           "<p:cNvPr id=\"4\" name=\"Imagem 3\" descr=\"" + descr + "\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>" +
           "</p:pic></p:spTree></p:cSld></p:" + root + ">";
}

// A little-endian TIFF directory with one text tag, as a camera or a scanner
// writes it: the author (0x013B), the document's name (0x010D)…; with
// `old_jpeg`, also old-style JPEG tables, which cleaning does not rebuild.
std::string tiff_with(unsigned tag, const std::string& text, bool old_jpeg = false) {
    // The length is given because the header holds zero bytes, at which a plain literal would end.
    // It reads: little-endian, the TIFF mark 42, and the first directory at offset 8, right after
    // these bytes.
    std::string b("II*\0\x08\0\0\0", 8);
    // Low byte first, as the header's "II" promises: 0x013B is written 3B 01.
    auto u16 = [&](unsigned v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    unsigned entries = old_jpeg ? 2 : 1;
    u16(entries);
    // One entry of 12 bytes: tag, type 2 (text), length with its closing zero, and offset. The
    // text follows the directory: 8 + 2 + 12 + 4 = 26 with one entry, 38 with two. TIFF keeps
    // values of up to four bytes inside the entry, so the text needs at least four characters for
    // the offset to be right.
    u16(tag), u16(2), u32(static_cast<unsigned>(text.size() + 1)), u32(8 + 2 + 12 * entries + 4);
    // Type 4 is a 32-bit number, and one of them fits in the entry itself. Directory entries go in
    // ascending order, so the caller's tag must be below 0x0207.
    if (old_jpeg) u16(0x0207), u16(4), u32(1), u32(8);
    // No further directory. These four bytes are the last 4 in the offset computed above.
    u32(0);
    // The closing zero is the extra byte counted in the entry's length.
    return b + text + '\0';
}

// A PDF with several revisions, each adding objects; `objects` maps numbers to bodies.
std::string with_update(const std::string& base, const std::map<int, std::string>& objects, int size,
                        const std::string& trailer_extra) {
    // The last "startxref" belongs to the newest revision, which is the one the new trailer must
    // point back to. The 10 skips the word and its newline, and the number ends at the next
    // newline. `base` must therefore end the way this function or a plain writer ends a PDF.
    std::size_t previous_xref = std::stoul(base.substr(base.rfind("startxref\n") + 10));
    std::string update;
    std::string xref = "xref\n";
    // The map gives the numbers in ascending order, however the caller lists them. Each object
    // gets a subsection of its own, so the numbers may have gaps.
    for (const auto& [number, body] : objects) {
        char entry[32];
        // The offset is taken before the object is appended, so it points at its "N 0 obj". A
        // cross-reference entry is exactly 20 bytes: ten digits, five digits, the letter, the
        // spaces and the line end.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", base.size() + update.size());
        xref += std::to_string(number) + " 1\n" + entry;
        update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // The table starts right after the new objects, and the final startxref has to give this
    // offset.
    std::size_t at = base.size() + update.size();
    // `size` is the highest object number plus one: 9 when the update reaches object 8. The root
    // stays object 1, so a revision changes the catalog by defining object 1 again. What an
    // earlier trailer held, such as /Info, must be passed again in `trailer_extra`.
    return base + update + xref + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R " + trailer_extra +
           " /Prev " + std::to_string(previous_xref) + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
}

// A metadata stream naming one creator, left uncompressed. /Length counts the bytes of the packet
// alone, without the newline before "endstream".
std::string xmp_stream(const std::string& creator) {
    std::string xmp =
        testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>" + creator + "</rdf:li></rdf:Seq></dc:creator>");
    return "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
           "\nendstream";
}

// One document and what is expected of it at each stage of RealFiles::check. The strings are
// searched for as plain bytes, so accents, quotes and escapes must be written just as the program
// or the part writes them.
struct Case {
    // The file's name in the test directory. Its extension decides how the copy is opened up, and
    // it must not repeat within a table, because the cases share that directory.
    const char* name;
    // Builds the file's bytes when the case is checked, not when the table is made.
    std::function<std::string()> make;
    std::vector<std::string> shown;       // lines, or parts of lines, of `analyze` before cleaning
    // "clean" or "partial", compared with the word the program prints.
    const char* status;                   // of the cleaned copy
    std::vector<std::string> gone;        // from the expanded copy
    std::vector<std::string> kept;        // content that stays
    std::vector<std::string> notes = {};  // what `clean` says stays in the document's own content
};

// Where a name may go, `gone` holds it and the status is "clean"; where it belongs to the content
// or cannot be removed, `kept` holds it and the status is "partial". An empty `shown` means that
// the analysis is not expected to say anything in particular.
std::vector<Case> cases() {
    return {
        {"pessoas2010.docx",
         [] {
             // Word's 2012 preview namespace: a person's author and contact as
             // attributes, or the contact as an element of its own.
             std::string people = std::string(DECL) +
                                  "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2010/11/wordml\">"
                                  "<w15:person w15:author=\"Ana Souza\" w15:contact=\"ana.souza@empresa.com.br\"/>"
                                  "<w15:person w15:author=\"Bia Lima\"><w15:contact w15:providerId=\"AD\" "
                                  "w15:userId=\"bia.lima@empresa.com.br\"/></w15:person></w15:people>";
             // Bia's address is not among the texts the analysis must show, yet it must be gone
             // from the copy, so removal is held to more than the report is.
             return testing::make_office("docx", testing::core_xml(""), "", {{"word/people.xml", people}});
         },
         {"Autor de comentário: Ana Souza, ana.souza@empresa.com.br, Bia Lima"},
         "clean",
         {"Ana Souza", "ana.souza", "Bia Lima", "bia.lima"},
         {}},
        {"visoes.xlsx",
         [] {
             // Only the first view is marked personal, and its name is a person's. It gets the
             // neutral name "Modo de exibição 1" and keeps its guid; the shared view keeps the
             // name "Impressão".
             std::string workbook =
                 std::string(DECL) + "<workbook " + S +
                 "><sheets/><customWorkbookViews><customWorkbookView name=\"Carlos Dias - Personal View\" "
                 "guid=\"{1A2B}\" personalView=\"1\" windowWidth=\"800\" windowHeight=\"600\" activeSheetId=\"1\"/>"
                 "<customWorkbookView name=\"Impressão\" guid=\"{3C4D}\" windowWidth=\"800\" windowHeight=\"600\" "
                 "activeSheetId=\"1\"/></customWorkbookViews></workbook>";
             // `kept` checks the new name together with the guid, which shows that the view was
             // renamed and not replaced.
             return testing::make_office("xlsx", testing::core_xml(""), "", {{"xl/workbook.xml", workbook}});
         },
         {"Modificado por: Carlos Dias - Personal View"},
         "clean",
         {"Carlos Dias"},
         {"name=\"Modo de exibição 1\" guid=\"{1A2B}\"", "name=\"Impressão\""}},
        {"digitalizado.xlsx",
         [] {
             // The path sits in the picture's own directory, not in the package's XML. Without
             // `old_jpeg` the picture can be rebuilt, so the copy is clean; imagens.xlsx below is
             // the opposite case.
             return testing::make_office(
                 "xlsx", testing::core_xml(""), "",
                 {{"xl/media/image1.tiff", tiff_with(0x010D, "C:\\Users\\eva\\Digitalizados\\contrato.tif")}});
         },
         {"xl/media/image1.tiff"},
         "clean",
         {"Digitalizados"},
         {}},
        {"animado.docx",
         [] {
             // 0xFE is the label of a GIF comment extension, so the name is in a block beside the
             // frames and can go without touching a pixel.
             return testing::make_office(
                 "docx", testing::core_xml(""), "",
                 {{"word/media/image1.gif", testing::tiny_gif(testing::gif_extension(0xFE, "Eva Nunes, Recife"))}});
         },
         {"word/media/image1.gif"},
         "clean",
         {"Eva Nunes"},
         {}},
        {"pessoas.docx",
         [] {
             // Word 2013+ parts, as some real files have them, with a byte-order mark.
             std::string people = std::string(BOM) + DECL +
                                  "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
                                  "<w15:person w15:author=\"Ana Souza\"><w15:presenceInfo w15:providerId=\"AD\" "
                                  "w15:userId=\"S::ana.souza@empresa.com.br::a1b2\"/></w15:person></w15:people>";
             // The comment's text is content and stays, while its author and initials go. The
             // expected loss is written "AS" with its quotes so that it matches the attribute's
             // value and not any two letters.
             std::string comments = std::string(BOM) + DECL + "<w:comments " + W +
                                    "><w:comment w:id=\"0\" w:author=\"Ana Souza\" w:date=\"2024-03-01T10:00:00Z\" "
                                    "w:initials=\"AS\"><w:p><w:r><w:t>Revisar prazo</w:t></w:r></w:p></w:comment>"
                                    "</w:comments>";
             return testing::make_office("docx", testing::core_xml(""), "",
                                         {{"word/people.xml", people}, {"word/comments.xml", comments}});
         },
         {"Autor de comentário: Ana Souza, ", "S::ana.souza@empresa.com.br::a1b2"},
         "clean",
         {"Ana Souza", "ana.souza@empresa.com.br", "presenceInfo", "\"AS\""},
         {"Revisar prazo"}},
        {"autores.pptx",
         [] {
             // The e-mail address is not on the author element but three levels down, in an
             // extension with a namespace of its own. The analysis is expected to join it to the
             // name and the initials in one line.
             std::string authors =
                 std::string(DECL) + "<p:cmAuthorLst " + P +
                 "><p:cmAuthor id=\"1\" name=\"Bia Lima\" initials=\"BL\" lastIdx=\"1\" clrIdx=\"0\"><p:extLst>"
                 "<p:ext uri=\"{19B8F6BF-5375-455C-9EA6-DF929625EA0E}\"><p15:presenceInfo "
                 "xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\" "
                 "userId=\"bia.lima@empresa.com\" providerId=\"AD\"/></p:ext></p:extLst></p:cmAuthor></p:cmAuthorLst>";
             return testing::make_office("pptx", testing::core_xml(""), "", {{"ppt/commentAuthors.xml", authors}});
         },
         {"Autor de comentário: Bia Lima, BL, bia.lima@empresa.com"},
         "clean",
         {"Bia Lima", "bia.lima@empresa.com", "presenceInfo"},
         {}},
        {"fotos.docx",
         [] {
             // Three descriptions: two are paths left by the insertion of a picture, one was
             // written for the reader. The paths go and the sentence stays. The bare file name in
             // `name` stays too, since it has no folder that could tell a user's name.
             std::string document =
                 std::string(DECL) + "<w:document " + W +
                 " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                 "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body><w:p><w:r>"
                 "<w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Imagem 1\" descr=\"C:\\Users\\joao\\AppData\\Local\\"
                 "Microsoft\\Windows\\INetCache\\Content.Word\\foto.jpg\"/><pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" "
                 "name=\"foto.jpg\" descr=\"D:\\fotos\\2023\\IMG_0001.JPG\"/></pic:nvPicPr></pic:pic></wp:inline>"
                 "</w:drawing></w:r></w:p><w:p><w:r><w:drawing><wp:inline><wp:docPr id=\"2\" name=\"Imagem 2\" "
                 "descr=\"Vista da praia ao entardecer\"/></wp:inline></w:drawing></w:r></w:p></w:body></w:document>";
             // Both paths are expected in one line of the analysis, in document order, and the
             // mark that follows them shows that the line is rated critical.
             return testing::make_office("docx", testing::core_xml(""), "", {{"word/document.xml", document}});
         },
         {"Caminho guardado no documento: "
          "C:\\Users\\joao\\AppData\\Local\\Microsoft\\Windows\\INetCache\\Content.Word\\"
          "foto.jpg (em word/document.xml), D:\\fotos\\2023\\IMG_0001.JPG (em word/document.xml)  [CRÍTICO"},
         "clean",
         {"joao", "IMG_0001"},
         {"Vista da praia ao entardecer", "name=\"foto.jpg\""}},
        {"slides.pptx",
         [] {
             // A drive path in a slide and a network share in a layout: both forms have to be
             // recognized, and layouts searched as slides are.
             return testing::make_office(
                 "pptx", testing::core_xml(""), "",
                 {{"ppt/slides/slide1.xml", pptx_slide("sld", "C:\\Users\\maria\\Pictures\\logo.png")},
                  {"ppt/slideLayouts/slideLayout1.xml",
                   pptx_slide("sldLayout", "\\\\servidor\\marketing\\fundo.png")}});
         },
         {"(em ppt/slides/slide1.xml)", "(em ppt/slideLayouts/slideLayout1.xml)"},
         "clean",
         {"maria", "servidor"},
         {"name=\"Imagem 3\""}},
        {"planilha.xlsx",
         [] {
             // The user's name goes, but the reservation password beside it in the same element is
             // a setting of the workbook and must survive.
             std::string workbook = std::string(DECL) + "<workbook " + S +
                                    "><fileSharing userName=\"Carlos Dias\" reservationPassword=\"CC4B\"/><sheets/>"
                                    "</workbook>";
             // The drawing holds the name only inside a path and in small letters. The search is
             // case-sensitive, which is why `gone` lists "carlos" beside "Carlos Dias".
             std::string drawing =
                 std::string(DECL) +
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"><xdr:pic>"
                 "<xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Picture 1\" "
                 "descr=\"C:\\Users\\carlos\\Desktop\\grafico.png\"/>"
                 "</xdr:nvPicPr></xdr:pic></xdr:wsDr>";
             // Excel starts a legacy comment with its author's name in bold.
             std::string comments =
                 std::string(DECL) + "<comments " + S +
                 "><authors><author>Carlos Dias</author></authors><commentList><comment ref=\"A1\" "
                 "authorId=\"0\"><text><r><rPr><b/><sz val=\"9\"/></rPr><t>Carlos Dias:</t></r><r>"
                 "<rPr><sz val=\"9\"/></rPr><t xml:space=\"preserve\">\nConferir total</t></r></text>"
                 "</comment></commentList></comments>";
             // Who last refreshed the pivot table goes; the number of records, which the table
             // needs, stays.
             std::string pivot = std::string(DECL) + "<pivotCacheDefinition " + S +
                                 " refreshedBy=\"Carlos Dias\" refreshedDate=\"45000.5\" recordCount=\"2\"/>";
             // The full name stands in three of these parts, and twice in the comments: as the
             // author and as the bold start of the text. One place missed is enough to fail the
             // case, while the comment's own words, "Conferir total", must remain.
             return testing::make_office("xlsx", testing::core_xml(""), "",
                                         {{"xl/workbook.xml", workbook},
                                          {"xl/drawings/drawing1.xml", drawing},
                                          {"xl/comments1.xml", comments},
                                          {"xl/pivotCache/pivotCacheDefinition1.xml", pivot}});
         },
         {"Modificado por: Carlos Dias", "(em xl/drawings/drawing1.xml)"},
         "clean",
         {"Carlos Dias", "carlos"},
         {"Conferir total", "reservationPassword=\"CC4B\"", "recordCount=\"2\""}},
        {"vinculo.docx",
         [] {
             // A web address can carry a local path as well, here with its spaces written as %20.
             // It is the target of a hyperlink, so removing it would break the link: it is shown
             // as critical, kept, and makes the copy partial.
             std::string rels =
                 std::string(DECL) +
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "hyperlink\" Target=\"http://intranet.empresa.com/Documents%20and%20Settings/joao/My%20Documents/"
                 "planilha.xls\" TargetMode=\"External\"/></Relationships>";
             return testing::make_office("docx", testing::core_xml(""), "", {{"word/_rels/document.xml.rels", rels}});
         },
         {"Vínculo externo: http://intranet.empresa.com/Documents%20and%20Settings/joao/My%20Documents/planilha.xls  "
          "[CRÍTICO"},
         "partial",
         {},
         {"Documents%20and%20Settings/joao"}},
        {"revisao.docx",
         [] {
             // An e-mail review cycle, Office's cached hyperlinks and an XMP packet in custom XML.
             std::string custom =
                 std::string(DECL) +
                 "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
                 "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                 "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"_AuthorEmail\">"
                 "<vt:lpwstr>ana@empresa.com</vt:lpwstr></property>"
                 "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" "
                 "name=\"_AuthorEmailDisplayName\">"
                 "<vt:lpwstr>Ana Souza</vt:lpwstr></property>"
                 "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"4\" name=\"_EmailSubject\">"
                 "<vt:lpwstr>Minuta do contrato</vt:lpwstr></property>"
                 "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"5\" "
                 "name=\"_ReviewingToolsShownOnce\">"
                 "<vt:lpwstr></vt:lpwstr></property></Properties>";
             // The cached links repeat addresses in the properties part, apart from the document's
             // relationships. One is an e-mail address, the other a local file with a user's
             // folder in it.
             std::string app = testing::app_xml(
                 "<HLinks><vt:vector size=\"6\" baseType=\"variant\"><vt:variant><vt:i4>3</vt:i4></vt:variant>"
                 "<vt:variant><vt:lpwstr>mailto:ana@empresa.com</vt:lpwstr></vt:variant><vt:variant><vt:i4>4</vt:i4>"
                 "</vt:variant><vt:variant><vt:lpwstr>file:///C:/Users/ana/Documents/anexo.docx</vt:lpwstr></"
                 "vt:variant>"
                 "</vt:vector></HLinks>");
             // The same creator as in the core properties, but in a custom XML part. Cleaning the
             // core part alone would leave this one behind.
             std::string xmp =
                 testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li></rdf:Seq></dc:creator>");
             // The analysis has to show only the author here, but `gone` covers all four parts:
             // the core and extended properties, the custom ones and the packet.
             return testing::make_office("docx", testing::core_xml("<dc:creator>Ana Souza</dc:creator>"), app,
                                         {{"docProps/custom.xml", custom}, {"customXml/item1.xml", xmp}});
         },
         {"Autor: Ana Souza"},
         "clean",
         {"ana@empresa.com", "Ana Souza", "C:/Users/ana", "Minuta do contrato"},
         {}},
        {"aninhado.docx",
         [] {
             // A name one level deeper than any property: no reader sees it,
             // the rebuilt core part drops it with everything else.
             return testing::make_office(
                 "docx", testing::core_xml("<dc:language>pt-BR<dc:creator>Nome Sobrenome</dc:creator></dc:language>"),
                 "");
         },
         {},
         "clean",
         {"Nome Sobrenome"},
         {}},
        {"imagens.xlsx",
         [] {
             // The last argument adds the old JPEG tables, so this picture is not rebuilt. The
             // name stays in it, and the analysis must announce that before cleaning, naming the
             // part.
             return testing::make_office("xlsx", testing::core_xml(""), "",
                                         {{"xl/media/image1.tiff", tiff_with(0x013B, "Eva Nunes", true)}});
         },
         {"Imagem incorporada com metadados mantidos: xl/media/image1.tiff"},
         "partial",
         {},
         {"Eva Nunes"}},
        {"incorporados.pptx",
         [] {
             // A whole package to be placed inside another one, with an author of its own. It is
             // cleaned in its place, and the expanded copy opens it again to prove it.
             std::string inner =
                 testing::make_office("docx", testing::core_xml("<dc:creator>Eva Nunes</dc:creator>"), "");
             // Three embedded files, three outcomes: the real package is cleaned, the one that
             // only has the extension is reported as not opened, and the old binary object is
             // carried over as it is. The last two rule out a clean copy.
             return testing::make_office("pptx", testing::core_xml(""), "",
                                         {{"ppt/embeddings/Microsoft_Word_Document1.docx", inner},
                                          {"ppt/embeddings/Documento2.docx", "isto não é um pacote"},
                                          {"ppt/embeddings/oleObject1.bin", "documento antigo do Word"}});
         },
         {"Documento incorporado não aberto: ppt/embeddings/Documento2.docx", "author = Eva Nunes"},
         "partial",
         {"Eva Nunes"},
         {"documento antigo do Word"}},
        {"pages.pdf",
         [] {
             // What Pages on macOS writes: "Pages" is also the name of every page tree.
             return testing::simple_pdf(
                 "/Creator (Pages) /Producer (macOS Versão 14.1 \\(Compilação 23B74\\) Quartz "
                 "PDFContext) /Title (Relatório) /Author (Ana Souza)");
         },
         {"Aplicativo de origem: Pages"},
         "clean",
         {"Ana Souza", "Quartz"},
         {}},
        {"revisoes.pdf",
         [] {
             // The first revision has objects 1 to 5: packet 4 hangs from the catalog and packet 5
             // from the page.
             std::string base = testing::make_pdf(
                 {"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Metadata 5 0 R >>", xmp_stream("Caio Prado"),
                  xmp_stream("Caio Prado")});
             // Later revisions add packets, one of them reached by a key no reader knows.
             std::string second = with_update(base,
                                              {{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R >>"},
                                               {3,
                                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Metadata 5 0 R "
                                                "/Pacote 8 0 R >>"},
                                               {6, "<< /Author (Caio Prado) >>"},
                                               {7, xmp_stream("Caio Prado")},
                                               {8, xmp_stream("Duda Reis")}},
                                              9, "/Info 6 0 R");
             // The third revision moves the catalog from packet 7 to 9, as the second moved it
             // from 4 to 7. The replaced packets are no longer referenced, but their bytes are
             // still in the file. Packet 8 is reached only through the page's /Pacote. None of the
             // five may survive, wherever it hangs. Object 1 is listed after 9 here, but the map
             // puts it first.
             return with_update(second,
                                {{9, xmp_stream("Caio Prado")},
                                 {1,
                                  "<< /Type /Catalog /Pages 2 0 R "
                                  "/Metadata 9 0 R >>"}},
                                10, "/Info 6 0 R");
         },
         {"Autor: Caio Prado"},
         "clean",
         {"Caio Prado", "Duda Reis"},
         {}},
        {"figura.pdf",
         [] {
             // There is no document information at all. The names are in object 4, which the page
             // reaches as a marked-content property list, and in a dictionary inside the form,
             // object 5. A reader of the usual places finds neither, so the analysis must name the
             // object and the key.
             return testing::make_pdf({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Properties << /MC0 4 0 R >> "
                 "/XObject << /Fm1 5 0 R >> >> >>",
                 "<< /Author (Caio Prado) /Creator (Adobe Illustrator 27.0) /Title (grafico-vendas) "
                 "/CreationDate (D:20240301090000Z) >>",
                 "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Info << /Producer (Gerador de Figuras) "
                 "/Author (Duda Reis) >> /Length 0 >>\nstream\n\nendstream",
             });
         },
         {"Propriedades de figuras e objetos: ", "Caio Prado (em objeto 4, Author)", "Duda Reis (em objeto 5, Author)"},
         "clean",
         {"Caio Prado", "Adobe Illustrator", "grafico-vendas", "Duda Reis", "Gerador de Figuras"},
         {}},
        {"assinado.pdf",
         [] {
             // The signature, object 5, is referenced twice: as the field's value and from the
             // catalog's permissions. Leaving either reference would keep it, with its signer and
             // certificate bytes, in the copy. The field itself stays with its title but loses its
             // own /M date.
             return testing::make_pdf({
                 "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> /Perms << /DocMDP 5 0 R "
                 ">> >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [4 0 R] >>",
                 "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Assinatura1) /Rect [0 0 0 0] /P 3 0 R /V 5 0 R "
                 "/M (D:20240302101500Z) >>",
                 "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Dora Lins) "
                 "/Location (Recife) /ContactInfo (dora@empresa.com) /Reason (Aprovação final) "
                 "/M (D:20240301090000Z) /ByteRange [0 0 0 0] /Contents <308203A1> >>",
             });
         },
         {"Assinatura do PDF: Dora Lins (em assinatura, Name), Recife (em assinatura, Location)"},
         "clean",
         {"Dora Lins", "Recife", "dora@empresa.com", "Aprovação final", "308203A1", "D:20240302101500Z"},
         {"Assinatura1"}},
        {"jpx.pdf",
         [] {
             // A JPEG 2000 picture with an XML box: no rewriter of ours reads
             // it through, so it stays, said, and the copy is partial.
             auto box = [](const std::string& type, const std::string& body) {
                 // A box is a four-byte length, high byte first, a four-letter type and the body.
                 // The length counts its own eight bytes of header: "ftyp" with the body "jp2 "
                 // gives 12, written 00 00 00 0C.
                 std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
                 return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16 & 0xFF),
                                    static_cast<char>(size >> 8 & 0xFF), static_cast<char>(size & 0xFF)} +
                        type + body;
             };
             // The types and brands are four characters long, so the spaces in "jP  ", "jp2 " and
             // "xml " are part of them. The name is in the XML box, before the picture data.
             std::string jp2 = box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 ") + box("jp2h", "...") +
                               box("xml ", "<autor>Gil Neves</autor>") +
                               box("jp2c", std::string("\xFF\x4F\xFF\x51", 4));
             // /Length is taken from the finished picture, whose bytes go into the stream as they
             // are.
             return testing::make_pdf({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /Im1 4 0 R >> >> >>",
                 "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Filter /JPXDecode /Length " +
                     std::to_string(jp2.size()) + " >>\nstream\n" + jp2 + "\nendstream",
             });
         },
         {"Imagem incorporada com metadados mantidos: imagem (objeto 4)"},
         "partial",
         {},
         {"Gil Neves"}},
        {"links.pdf",
         [] {
             // Links are content: they stay, and the copy says so.
             return testing::make_pdf({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [4 0 R 5 0 R] >>",
                 "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI "
                 "(file:///C:/Users/ana/Relatorios/anexo.pdf) >> >>",
                 "<< /Type /Annot /Subtype /Link /Rect [5 5 9 9] /A << /S /URI /URI (mailto:ana@empresa.com) >> >>",
             });
         },
         {"Caminho guardado no documento: file:///C:/Users/ana/Relatorios/anexo.pdf (em objeto 4)  [CRÍTICO",
          "Endereço de e-mail: ana@empresa.com (em objeto 5)"},
         "partial",
         {},
         {"file:///C:/Users/ana/Relatorios/anexo.pdf", "mailto:ana@empresa.com"}},
    };
}

// Left open on purpose for its users: they append their own styles, if they have any, and then
// "</w:styles>". "Normal" stands in it as a latent style, a style id and a style name, which is
// what a template called Normal collides with.
constexpr const char* WORD_STYLES =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:latentStyles>"
    "<w:lsdException w:name=\"Normal\" w:qFormat=\"1\"/><w:lsdException w:name=\"heading 1\"/></w:latentStyles>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";

// A theme as Office 2010 and later write it: a name, and the standard fonts
// of every script, "Microsoft …" among them.
std::string theme(const std::string& name) {
    // The name is written twice, for the theme and for its font scheme. Office's own files do the
    // same, so a template's name may be met in both.
    return std::string(DECL) + "<a:theme " + A + " name=\"" + name + "\"><a:themeElements><a:fontScheme name=\"" +
           name +
           "\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:font script=\"Yiii\" "
           "typeface=\"Microsoft Yi Baiti\"/><a:font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/><a:font "
           "script=\"Uigh\" typeface=\"Microsoft Uighur\"/></a:majorFont></a:fontScheme></a:themeElements></a:theme>";
}

// A package as System.IO.Packaging leaves it after editing a part in place:
// that part's local header carries a newer time than the directory.
std::string edited_in_place(std::string package, const std::string& part) {
    // In a zip the local headers come before the central directory, so the first match is not the
    // directory's copy of the name. `part` must be in the package.
    std::size_t name = package.find(part);
    // The signature nearest before the name starts that part's header. Byte 10 is the low byte of
    // its modification time; adding 3 makes it differ from the time in the directory, which is
    // left alone along with the sizes and checksums.
    std::size_t local = package.rfind(std::string("PK\x03\x04"), name);
    package[local + 10] = static_cast<char>(package[local + 10] + 3);
    return package;
}

// Documents whose properties repeat names of their own formatting: never
// refused; partial, naming the place, where the name is the document's own.
std::vector<Case> decoys() {
    // The same kind of table as cases(), with names that must leave the properties but remain
    // elsewhere. `gone` therefore looks for the property's tag where the value itself stays in the
    // copy. The partial cases also give the exact note that tells where the name remains.
    return {
        {"desenho.pptx",
         [] {
             // The template is named after the document's own theme, so the name survives in the
             // theme and the copy is partial. The author and the company have no such double and
             // simply go.
             return testing::make_office(
                 "pptx", testing::core_xml("<dc:creator>Ana Souza</dc:creator>"),
                 testing::app_xml("<Template>Acme Corporativo</Template><Company>Acme Ltda</Company>"),
                 {{"ppt/theme/theme1.xml", theme("Acme Corporativo")}});
         },
         {"Modelo (template): Acme Corporativo"},
         "partial",
         {"Ana Souza", "Acme Ltda"},
         {"name=\"Acme Corporativo\""},
         {"Modelo (template): também aparece no tema do documento (nomes de tema e de fontes) "
          "(ppt/theme/theme1.xml)"}},
        {"faceta.pptx",
         [] {
             // The same arrangement as the case above, but Facet is a theme that comes with
             // Office: the name says nothing about anyone, and the copy is clean without a note.
             return testing::make_office("pptx", testing::core_xml(""), testing::app_xml("<Template>Facet</Template>"),
                                         {{"ppt/theme/theme1.xml", theme("Facet")}});
         },
         {"Modelo (template): Facet"},
         "clean",
         {},
         {"name=\"Facet\""}},
        {"normal.docx",
         [] {
             // The company's name is also the start of font names that every such theme lists, and
             // the template's is a built-in style. Both are ordinary formatting, so the copy is
             // clean. `gone` asks for the missing tag, since "Microsoft" is still in the theme.
             return testing::make_office("docx", testing::core_xml("<dc:creator>Ana Souza</dc:creator>"),
                                         testing::app_xml("<Template>Normal</Template><Company>Microsoft</Company>"),
                                         {{"word/styles.xml", std::string(DECL) + WORD_STYLES + "</w:styles>"},
                                          {"word/theme/theme1.xml", theme("Office Theme")}});
         },
         {"Modelo (template): Normal", "Empresa: Microsoft"},
         "clean",
         {"Ana Souza", "<Company>"},
         {"Microsoft Yi Baiti", "w:val=\"Normal\""}},
        {"prefixo.docx",
         [] {
             // The company is only the beginning of the style's name, "DG11 Título". That is
             // enough to count as a repetition, and because the style is custom the copy is
             // partial.
             std::string styles = std::string(DECL) + WORD_STYLES +
                                  "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"DG11Ttulo\">"
                                  "<w:name w:val=\"DG11 Título\"/></w:style></w:styles>";
             // The difference in times is added to a case that is about something else: a package
             // edited in this way must be analyzed and cleaned like any other, not refused as
             // damaged.
             return edited_in_place(
                 testing::make_office("docx", testing::core_xml(""), testing::app_xml("<Company>DG11</Company>"),
                                      {{"word/styles.xml", styles}}),
                 "word/document.xml");
         },
         {"Empresa: DG11"},
         "partial",
         {"<Company>"},
         {"DG11 Título"},
         {"Empresa: também aparece nos nomes de estilo do documento (word/styles.xml)"}},
        {"celula.xlsx",
         [] {
             // DG11 is a company here and also a valid cell, column DG, row 11. The reference has
             // to stay for the calculation chain to work, so the note calls it a cell reference.
             return testing::make_office("xlsx", testing::core_xml(""), testing::app_xml("<Company>DG11</Company>"),
                                         {{"xl/calcChain.xml", std::string(DECL) + "<calcChain " + S +
                                                                   "><c r=\"DG11\" i=\"1\"/></calcChain>"}});
         },
         {"Empresa: DG11"},
         "partial",
         {"<Company>"},
         {"r=\"DG11\""},
         {"Empresa: também aparece nas referências de célula da planilha (xl/calcChain.xml)"}},
        {"marcador.docx",
         [] {
             // The bookmark bears the author's surname. Links inside a document find bookmarks by
             // name, so it is kept and reported.
             std::string document = std::string(DECL) + "<w:document " + W +
                                    "><w:body><w:p><w:bookmarkStart w:id=\"0\" w:name=\"Souza\"/><w:r><w:t>Texto"
                                    "</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p></w:body></w:document>";
             // The surname is still in the bookmark, so the proof of cleaning is that the creator
             // element is gone.
             return testing::make_office("docx", testing::core_xml("<dc:creator>Souza</dc:creator>"), "",
                                         {{"word/document.xml", document}});
         },
         {"Autor: Souza"},
         "partial",
         {"<dc:creator>"},
         {"w:name=\"Souza\""},
         {"Autor: também aparece nos nomes de objetos e marcadores do documento (word/document.xml)"}},
    };
}

// Runs whole tables of cases in one directory. Originals, copies and the opened PDF pile up there
// until the test ends.
class RealFiles : public ::testing::Test {
protected:
    TempDir dir;
    // The environment given to each run of the program, filled in by SetUp once the directory
    // exists.
    std::map<std::string, std::string> env;
    void SetUp() override {
        // Kept apart from the documents so that it can be checked for leftovers; it must exist
        // before the program is pointed at it.
        fs::create_directories(dir / "tmp");
        // Whatever the program looks up through these two variables falls inside the test's own
        // directory, not in the home of whoever runs the tests.
        env = {{"HOME", dir.path().string()}, {"TMPDIR", (dir / "tmp").string()}};
    }
    // Analyses, cleans and opens up the copy of one case.
    void check(const Case& c);
};

// The whole copy as a reader of its parts sees it: every entry of a package
// and of the packages inside it; a PDF opened up by qpdf, streams decoded.
std::string expanded(const fs::path& copy, const fs::path& scratch) {
    // Office files are read in memory; `scratch` is used only for a PDF.
    if (copy.extension() != ".pdf") return testing::expanded_package(testing::read_file(copy));
    // Object streams are undone and the filters decoded because the search is over plain bytes: a
    // name left in a compressed stream would otherwise go unseen and the case would pass.
    ChildResult r = run_child(
        {"qpdf", "--qdf", "--object-streams=disable", "--decode-level=all", copy.string(), scratch.string()}, {}, 60);
    // qpdf exits with 2 for errors and 3 for warnings. A warning still leaves a complete output to
    // search, so only 2 fails.
    EXPECT_NE(r.status, 2) << r.err;
    return testing::read_file(scratch);
}

// Takes a case through the built program as a user would: analyze the original, clean it, then
// search the opened copy. A failed ASSERT leaves only this function, so the caller's loop goes on
// to the next case.
void RealFiles::check(const Case& c) {
    SCOPED_TRACE(c.name);
    fs::path original = dir / c.name;
    // The original is not written again between the two runs, so the analysis and the cleaning see
    // the same bytes.
    testing::write_file(original, c.make());
    auto before = testing::run_program({"analyze", original.string()}, env);
    ASSERT_EQ(before.status, 0) << before.err << before.out;
    // The texts are searched for in any order and anywhere in the output, so one of them may be
    // just a piece of a longer line.
    for (const auto& line : c.shown) EXPECT_NE(before.out.find(line), std::string::npos) << line << "\n" << before.out;

    auto r = testing::run_program({"clean", original.string()}, env);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The period and the line end are part of the match, so nothing may follow the status on its
    // line.
    EXPECT_NE(r.out.find("Verificação pós-limpeza: " + std::string(c.status) + ".\n"), std::string::npos) << r.out;
    // A note has to be a whole line, indented by two spaces; a longer or shorter wording does not
    // match.
    for (const auto& note : c.notes) EXPECT_NE(r.out.find("\n  " + note + "\n"), std::string::npos) << r.out;
    // The name the program is expected to choose by itself: pessoas.docx gives pessoas_clean.docx.
    // It is the first choice only while no such file exists, another reason for the cases' names
    // to differ.
    fs::path copy = dir / (original.stem().string() + "_clean" + original.extension().string());
    // The opened PDF goes beside the documents, not into tmp, which has to be empty below.
    std::string all = expanded(copy, dir / "aberto.pdf");
    // An absence proves something only because the copy was opened up first; the `kept` texts on
    // the next line also show that there was content to search.
    for (const auto& value : c.gone) EXPECT_EQ(all.find(value), std::string::npos) << value;
    for (const auto& value : c.kept) EXPECT_NE(all.find(value), std::string::npos) << value;
    // Both runs must have removed their working files. The directory is shared, so something left
    // by one case makes the later ones fail too: the first failure is the one to look at.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// The cases share one fixture, and the trace set in check tells which document a failure belongs
// to.
TEST_F(RealFiles, WhatTheAnalysisShowsIsCleanedOrTheCopyIsPartial) {
    for (const auto& c : cases()) check(c);
}

// The same check, with the emphasis reversed: here a name that remains must not make the program
// refuse the document, only report it where it is the document's own.
TEST_F(RealFiles, NamesOfTheDocumentsOwnFormattingAreNeverALeak) {
    for (const auto& c : decoys()) check(c);
}

}  // namespace
}  // namespace skarvelin
