/*
 * Builds the documents the tests feed to the program: PDFs, Office packages, pictures and a folder
 * tree, seeded with known personal values. Text formats are assembled from strings in memory,
 * while raster pictures are made in a temporary folder, tagged by exiftool and read back as bytes.
 * Two lists name the seeded values to search for, and must change together with the builders that
 * plant them. A package can also be flattened to plain text, nested packages included, so that
 * such a search sees past the compression.
 */
#include "support/documents.hpp"

#include <stdexcept>

#include "infra/packages/zip_archive.hpp"
#include "support/fixtures.hpp"

namespace skarvelin::testing {

// Wraps the body in a single rdf:Description. The prefixes dc, pdf and xmp are bound here, so a
// body using another one must declare it itself. The body is inserted unescaped and has to be
// well-formed XML already.
std::string xmp_packet(const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n" +
           body + "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Objects refer to each other by number, and the numbers follow the order of the pushes: 1
// catalog, 2 page tree, 3 page, 4 information dictionary, 5 XMP stream. Inserting an object in
// between would shift the later ones and break the references written as text.
std::string simple_pdf(const std::string& info, const std::string& xmp) {
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    std::vector<std::string> objects;
    // Must keep the same condition as the push of the stream below; otherwise the catalog would
    // point at an object 5 that does not exist.
    if (!xmp.empty()) catalog += " /Metadata 5 0 R";
    catalog += " >>";
    objects.push_back(catalog);
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    // Takes raw dictionary entries, such as "/Author (Ana)". With an empty string the object is
    // still written, so number 4 stays taken and the stream remains number 5.
    objects.push_back("<< " + info + " >>");
    // The length counts the bytes of the packet alone, without the line breaks that separate it
    // from the stream keywords.
    if (!xmp.empty())
        objects.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
                          xmp + "\nendstream");
    return make_pdf(objects, "/Info 4 0 R");
}

namespace {

// Attributes for the root of a WordprocessingML part. mc:Ignorable names a prefix, so w14 has to
// be bound on the same element; the document part uses it for w14:paraId.
constexpr const char* W_DECL =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"";
// Opens the Relationships element without closing it; whoever uses it appends the entries and the
// closing tag.
constexpr const char* REL_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Common start of the relationship types. It ends in a slash, so a bare word such as hyperlink
// completes it.
constexpr const char* REL_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace

// Strings planted by docx_with_hidden_data. Caio Prado and Duda Reis occur just inside the
// embedded workbook, so finding them takes a search that opens nested packages, as
// expanded_package does.
const std::vector<std::string>& HIDDEN_DOCX_VALUES() {
    static const std::vector<std::string> values = {
        "Ana Souza",    "ana@empresa.com", "Bia Lima",   "Empresa.dotm", "clientes.xlsx",   "00AB12CD",
        "Segredo ACME", "HP-Financeiro",   "Caio Prado", "Duda Reis",    "MIIC-certificado"};
    return values;
}

std::string docx_with_hidden_data() {
    // Built first because its finished bytes become one entry of the outer package,
    // word/embeddings/Planilha.xlsx.
    std::string workbook = make_office(
        "xlsx", core_xml("<dc:creator>Caio Prado</dc:creator>"), "",
        {{"xl/comments1.xml",
          "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>Duda Reis"
          "</author></authors><commentList/></comments>"}});
    // The tracked insertion names its author and date beside the text it adds. The rsidR value is
    // the one listed in the settings part, so the same identifier has to be looked for in both.
    std::string document = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
                           W_DECL +
                           "><w:body><w:p w:rsidR=\"00AB12CD\" w14:paraId=\"1A2B3C4D\"><w:ins w:id=\"1\" "
                           "w:author=\"Bia Lima\" w:date=\"2024-03-01T10:00:00Z\"><w:r><w:t>texto novo</w:t></w:r>"
                           "</w:ins></w:p></w:body></w:document>";
    return make_office(
        "docx", core_xml("<dc:title>Contrato</dc:title>"), "",
        {{"word/document.xml", document},
         {"word/_rels/document.xml.rels",
          std::string(REL_HEAD) + "<Relationship Id=\"rId1\" Type=\"" + REL_TYPE +
              "customXml\" Target=\"../customXml/item1.xml\"/><Relationship Id=\"rId2\" Type=\"" + REL_TYPE +
              "hyperlink\" Target=\"file://///servidor/juridico/minuta.docx\" TargetMode=\"External\"/>"
              "<Relationship Id=\"rId3\" Type=\"" +
              REL_TYPE +
              "hyperlink\" Target=\"https://exemplo.com.br/\" TargetMode=\"External\"/><Relationship Id=\"rId4\" "
              "Type=\"" +
              REL_TYPE +
              "package\" Target=\"embeddings/Planilha.xlsx\"/><Relationship Id=\"rId5\" "
              "Type=\"" +
              REL_TYPE +
              "oleObject\" Target=\"embeddings/oleObject1.bin\"/><Relationship Id=\"rId6\" "
              "Type=\"" +
              REL_TYPE +
              "printerSettings\" Target=\"printerSettings/printerSettings1.bin\"/>"
              "</Relationships>"},
         {"word/comments.xml", std::string("<w:comments ") + W_DECL +
                                   "><w:comment w:id=\"0\" w:author=\"Ana Souza\" w:initials=\"AS\" "
                                   "w:date=\"2024-03-01T09:00:00Z\"><w:p w:rsidR=\"00AB12CD\"><w:r><w:t>Revisar "
                                   "cláusula</w:t></w:r></w:p></w:comment></w:comments>"},
         {"word/people.xml",
          "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"><w15:person "
          "w15:author=\"Ana Souza\"><w15:presenceInfo w15:providerId=\"AD\" w15:userId=\"ana@empresa.com\"/>"
          "</w15:person></w15:people>"},
         {"word/settings.xml",
          std::string("<w:settings ") + W_DECL +
              "><w:attachedTemplate r:id=\"rId1\"/><w:mailMerge><w:mainDocumentType w:val=\"formLetters\"/>"
              "<w:query w:val=\"SELECT * FROM `C:\\Users\\ana\\clientes.xlsx`\"/></w:mailMerge><w:rsids><w:rsidRoot "
              "w:val=\"00AB12CD\"/></w:rsids><w:docVars><w:docVar w:name=\"Cliente\" w:val=\"Segredo ACME\"/>"
              "</w:docVars></w:settings>"},
         {"word/_rels/settings.xml.rels",
          std::string(REL_HEAD) + "<Relationship Id=\"rId1\" Type=\"" + REL_TYPE +
              "attachedTemplate\" Target=\"file:///C:/Users/ana/Modelos/Empresa.dotm\" TargetMode=\"External\"/>"
              "<Relationship Id=\"rId2\" Type=\"" +
              REL_TYPE +
              "mailMergeSource\" Target=\"file:///C:/Users/ana/clientes.xlsx\" TargetMode=\"External\"/>"
              "</Relationships>"},
         {"word/printerSettings/printerSettings1.bin", "\\\\srv-impressao\\HP-Financeiro"},
         {"word/embeddings/Planilha.xlsx", workbook},
         {"word/embeddings/oleObject1.bin", "objeto OLE"},
         {"customXml/item1.xml",
          "<p:properties xmlns:p=\"urn:dms\"><Responsavel>Ana Souza</Responsavel></p:properties>"},
         {"customXml/_rels/item1.xml.rels", std::string(REL_HEAD) + "<Relationship Id=\"rId1\" Type=\"" + REL_TYPE +
                                                "customXmlProps\" Target=\"itemProps1.xml\"/></Relationships>"},
         {"customXml/itemProps1.xml", "<ds:datastoreItem xmlns:ds=\"urn:ds\" ds:itemID=\"{1}\"/>"},
         {"_xmlsignatures/origin.sigs", ""},
         {"_xmlsignatures/sig1.xml",
          "<Signature><X509Certificate>MIIC-certificado Ana Souza</X509Certificate></Signature>"}});
}

std::string jpeg_with_metadata() {
    TempDir dir;
    fs::path p = dir / "foto.jpg";
    // The sides differ, 16 and 8, so applying the orientation tag written next would show in the
    // picture's size.
    write_file(p, tiny_jpeg(16, 8, tiny_icc_profile("Perfil Teste")));
    // The latitude is given unsigned and its Ref tag supplies the hemisphere. The option
    // -overwrite_original stops exiftool from leaving a backup copy beside the file, and the
    // double dash ends the options so that the path cannot be taken for one.
    ChildResult r = exiftool({"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-ExifIFD:SerialNumber=SN-0042",
                              "-GPS:GPSLatitude=22.9", "-GPS:GPSLatitudeRef=S", "-IFD0:Orientation=Rotate 90 CW",
                              "-ExifIFD:DateTimeOriginal=2024:01:01 10:00:00", "-XMP-dc:Creator=Ana Souza",
                              "-Comment=feita por Ana Souza", "-overwrite_original", "--", p.string()});
    if (r.status != 0) throw std::runtime_error("exiftool: " + r.err);
    return read_file(p);
}

// Not every picture holds all three: the GIF and the SVG carry no serial number, and
// jpeg_with_metadata has no fotos_da_ana. The list suits checks that nothing is left, not checks
// that each value was there before.
const std::vector<std::string>& HIDDEN_PICTURE_VALUES() {
    static const std::vector<std::string> values = {"Ana Souza", "SN-0042", "fotos_da_ana"};
    return values;
}

// A drawing as Inkscape saves it: editor attributes naming the export file
// and the document, window geometry, RDF naming the author, a comment, and a
// link to a file in the user's folder.
std::string drawing_with_metadata() {
    // The named delimiter is needed because the version attribute contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. The XML declaration follows the
    // opening parenthesis directly, since nothing may come before it in a document.
    return R"SVG(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Created with Inkscape (http://www.inkscape.org/) by Ana Souza -->
<svg width="48" height="32" viewBox="0 0 48 32" version="1.1" id="svg1"
   inkscape:version="1.2.2 (b0a8486541, 2022-12-01)" sodipodi:docname="fotos_da_ana.svg"
   inkscape:export-filename="/home/ana/fotos_da_ana/logo.png" inkscape:export-xdpi="96"
   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
   xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
   xmlns:xlink="http://www.w3.org/1999/xlink" xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg"
   xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:cc="http://creativecommons.org/ns#"
   xmlns:dc="http://purl.org/dc/elements/1.1/">
  <sodipodi:namedview id="namedview1" pagecolor="#ffffff" inkscape:window-width="1920" inkscape:window-height="1011"/>
  <metadata id="metadata1"><rdf:RDF><cc:Work rdf:about="">
    <dc:creator><cc:Agent><dc:title>Ana Souza</dc:title></cc:Agent></dc:creator><dc:date>2024-01-01</dc:date>
  </cc:Work></rdf:RDF></metadata>
  <g inkscape:label="Camada 1" inkscape:groupmode="layer" id="layer1">
    <rect style="fill:#204080" width="40" height="20" x="4" y="6" id="rect1"/>
    <a xlink:href="/home/ana/Documentos/mapa.pdf"><circle cx="40" cy="24" r="6" fill="#f0c020"/></a>
  </g>
</svg>
)SVG";
}

// The extension selects the format, because convert goes by the output file's name. SVG is
// returned as ready text and runs no tool; for the others, a failure of either tool throws with
// its error output.
std::string picture_with_metadata(const std::string& extension) {
    if (extension == "svg") return drawing_with_metadata();
    TempDir dir;
    fs::path p = dir / ("imagem." + extension);
    std::vector<std::string> draw = {"convert", "-size", "48x32", "gradient:#204080-#f0c020"};
    // A second picture of the same size makes the GIF an animation, with loop 0 repeating it
    // forever. The TIFF likewise gets a second page, while other formats stay at one image.
    if (extension == "gif") draw.insert(draw.end(), {"-size", "48x32", "xc:#336699", "-loop", "0"});
    if (extension == "tiff") draw.insert(draw.end(), {"-size", "48x32", "xc:#336699"});
    draw.push_back(p.string());
    ChildResult made = run_child(draw, {}, 120);
    if (made.status != 0) throw std::runtime_error("convert: " + made.err);
    // GIF has no EXIF block, so the author and the folder path go into its comment and XMP
    // instead.
    std::vector<std::string> tags =
        extension == "gif"
            ? std::vector<std::string>{"-Comment=Ana Souza, /home/ana/fotos_da_ana", "-XMP-dc:Creator=Ana Souza"}
            : std::vector<std::string>{"-IFD0:Artist=Ana Souza",
                                       "-ExifIFD:SerialNumber=SN-0042",
                                       "-GPS:GPSLatitude=22.9",
                                       "-GPS:GPSLatitudeRef=S",
                                       "-GPS:GPSLongitude=43.2",
                                       "-GPS:GPSLongitudeRef=W",
                                       "-IFD0:ImageDescription=/home/ana/fotos_da_ana/praia",
                                       "-XMP-dc:Creator=Ana Souza"};
    tags.insert(tags.end(), {"-overwrite_original", "--", p.string()});
    ChildResult r = exiftool(tags);
    if (r.status != 0) throw std::runtime_error("exiftool: " + r.err);
    return read_file(p);
}

// Lays out a folder for batch runs, mixing ordinary files with hidden names, folders named
// Skarvelin_Clean, system files, names already ending in _clean and files whose content does not
// match their extension. Tests that count results depend on this exact set, so adding a file here
// can change their totals.
void build_batch_tree(const fs::path& root) {
    // The folders come first because the files below are written into them; vazia receives none
    // and stays empty.
    for (const char* folder : {"docs", "fotos", ".oculta", "Skarvelin_Clean", "Skarvelin_Clean_9", "vazia"})
        fs::create_directories(root / folder);
    identifying_jpeg(root / "a.jpg");
    identifying_jpeg(root / ".escondida.jpg");
    identifying_jpeg(root / ".oculta" / "x.jpg");
    identifying_jpeg(root / "Skarvelin_Clean" / "antiga.jpg");
    identifying_jpeg(root / "fotos" / "c.jpg");
    write_file(root / "Thumbs.db", "x");
    write_file(root / "DESKTOP.INI", "x");
    write_file(root / "b_clean.pdf", simple_pdf("/Author (Ana)"));
    // Readable metadata, but no document catalog: the rewrite cannot proceed.
    write_file(root / "corrompido.pdf", make_pdf({"(sem catalogo)", "<< /Author (Ana Souza) >>"}, "/Info 2 0 R"));
    // Plain text under a PDF name, so the extension and the content disagree.
    write_file(root / "falso.pdf", "apenas texto com nome de PDF\n");
    write_file(root / "notas.txt", "texto\n");
    write_file(root / "tecnica.png", tiny_png());
    write_file(root / "docs" / "d.docx",
               make_office("docx", core_xml("<dc:creator>Ana</dc:creator>"), app_xml("<Company>ACME</Company>")));
    write_file(root / "docs" / "r.docx", make_office("docx", core_xml("<dc:rights>ACME</dc:rights>"), ""));
    // The whole stem is the suffix, in capitals, with no name in front of it, unlike b_clean.pdf.
    write_file(root / "docs" / "_CLEAN.pdf", simple_pdf("/Title (x)"));
    // A walk that followed this link would meet c.jpg twice. The root should be absolute: a link
    // target is resolved from the link's own folder, so a relative root "t" would make t/atalho
    // point to t/t/fotos.
    fs::create_directory_symlink(root / "fotos", root / "atalho");
}

// Appends each entry's name and data in archive order. An entry that is itself a package is added
// raw and then expanded by recursion, so an author inside an embedded workbook becomes searchable
// text.
std::string expanded_package(const std::string& package_bytes) {
    std::string all;
    zip::Archive archive = zip::read_bytes(package_bytes);
    for (const auto& name : archive.names) {
        const std::string& data = archive.data.at(name);
        all += name + "\n" + data + "\n";
        // A search from the end limited to position 0 tests the prefix without scanning the data.
        // The signature is that of a local file header, so an archive with no entries, which
        // starts differently, is not expanded.
        if (data.rfind("PK\x03\x04", 0) == 0) all += expanded_package(data);
    }
    return all;
}

// Makes an archive in memory without building ZIP bytes. The names keep the order given; with a
// repeated name, such as a=1 then a=2, it is listed twice but the data holds just the last value,
// 2.
zip::Archive archive_of(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip::Archive a;
    for (const auto& [name, bytes] : entries) {
        a.names.push_back(name);
        a.data[name] = bytes;
    }
    return a;
}

}  // namespace skarvelin::testing
