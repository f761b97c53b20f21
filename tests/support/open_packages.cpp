/*
 * Builds OpenDocument and EPUB packages from XML held in string literals, packs them with the
 * system's zip program and hands back the archive's bytes. For OpenDocument, the extension is
 * split into a media type and a body kind, and the parts are joined from shared fragments; the
 * EPUB is one fixed book. Both end in the same zipping step, which relies on the media type being
 * the first entry. The two value lists at the end mirror strings planted here, so an edit to a
 * planted name or sentence has to be matched there.
 */
#include "support/open_packages.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin::testing {

namespace fs = std::filesystem;

namespace {

// Shared by the four OpenDocument parts, so that a fragment pasted into one of them finds its
// prefixes bound. The manifest has a root of its own and does not use this.
constexpr const char* NS =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
    "xmlns:officeooo=\"http://openoffice.org/2009/office\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "office:version=\"1.3\"";

// `root` comes without its prefix: "document-meta" opens and closes as office:document-meta. The
// body is pasted as it is, so it must already be well-formed, escaped XML.
std::string document(const char* root, const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:") + root + " " + NS + ">" + body +
           "</office:" + root + ">";
}

// The name is among the hidden values and the note's text among the texts that stay, so a cleaning
// has to separate the two within one element.
constexpr const char* COMMENT =
    "<office:annotation><dc:creator>Ana Revisora</dc:creator><dc:date>2024-03-02T09:00:00</dc:date>"
    "<meta:creator-initials>AR</meta:creator-initials><text:p>Nota da revisora</text:p></office:annotation>";
// Used by the text and spreadsheet bodies, the two that record a tracked change. A presentation or
// drawing therefore does not hold this reviewer's name.
constexpr const char* CHANGE_INFO =
    "<office:change-info><dc:creator>Rui "
    "Revisor</dc:creator><dc:date>2024-03-02T10:00:00</dc:date></office:change-info>";
constexpr const char* PICTURE =
    "<draw:frame draw:name=\"Foto\"><draw:image xlink:href=\"Pictures/foto.jpg\" xlink:type=\"simple\"/></draw:frame>";

// The body of each kind, as LibreOffice writes it.
std::string body(const std::string& kind) {
    // Column, row and table 0 address the first cell of the first sheet, the same cell that
    // carries the comment and the text.
    if (kind == "ods")
        return std::string(
                   "<office:body><office:spreadsheet><table:tracked-changes><table:cell-content-change "
                   "table:id=\"ct1\"><table:cell-address table:column=\"0\" table:row=\"0\" table:table=\"0\"/>") +
               CHANGE_INFO +
               "<table:previous><table:change-track-table-cell/></table:previous></table:cell-content-change>"
               "</table:tracked-changes><table:table table:name=\"Planilha1\"><table:table-row>"
               "<table:table-cell office:value-type=\"string\">" +
               COMMENT + "<text:p>Texto do documento</text:p></table:table-cell></table:table-row></table:table>" +
               "</office:spreadsheet></office:body>";
    // Presentations and drawings share this page and differ only in the element around it. The
    // comment is spelled out because here it is an officeooo:annotation, not the office:annotation
    // of COMMENT.
    std::string page = std::string(
                           "<draw:page draw:name=\"page1\"><draw:frame><draw:text-box><text:p>Texto do "
                           "documento</text:p></draw:text-box></draw:frame>") +
                       PICTURE +
                       "<officeooo:annotation><dc:creator>Ana Revisora</dc:creator><dc:date>2024-03-02T09:00:00"
                       "</dc:date><text:p>Nota da revisora</text:p></officeooo:annotation></draw:page>";
    if (kind == "odp") return "<office:body><office:presentation>" + page + "</office:presentation></office:body>";
    if (kind == "odg") return "<office:body><office:drawing>" + page + "</office:drawing></office:body>";
    // Whatever kind is left gets the text body; media_type has by then rejected unknown
    // extensions. The id ct1 ties the changed region to the marks around " inserido", so the three
    // must agree. The main sentence stands whole before the start mark, so it can be found as one
    // string.
    return std::string(
               "<office:body><office:text><text:tracked-changes><text:changed-region text:id=\"ct1\">"
               "<text:insertion>") +
           CHANGE_INFO + "</text:insertion></text:changed-region></text:tracked-changes><text:p>Texto do documento" +
           "<text:change-start text:change-id=\"ct1\"/> inserido<text:change-end text:change-id=\"ct1\"/>" + COMMENT +
           "</text:p><text:p>" + PICTURE + "</text:p></office:text></office:body>";
}

// ODF's media type of each kind; a template ("ott") is its kind's "-template".
std::string media_type(const std::string& extension) {
    // An extension outside this table makes at() throw std::out_of_range, so a mistyped kind stops
    // the fixture. "ots" gives application/vnd.oasis.opendocument.spreadsheet-template.
    static const std::map<std::string, std::string> kinds = {{"odt", "text"},         {"ott", "text-template"},
                                                             {"ods", "spreadsheet"},  {"ots", "spreadsheet-template"},
                                                             {"odp", "presentation"}, {"otp", "presentation-template"},
                                                             {"odg", "graphics"},     {"otg", "graphics-template"}};
    return "application/vnd.oasis.opendocument." + kinds.at(extension);
}

// Reduces a template to the kind whose body it shares: "otp" gives "odp", while "odp" is not in
// the table and comes back unchanged.
std::string base_kind(const std::string& extension) {
    static const std::map<std::string, std::string> base = {
        {"ott", "odt"}, {"ots", "ods"}, {"otp", "odp"}, {"otg", "odg"}};
    auto it = base.find(extension);
    return it == base.end() ? extension : it->second;
}

// The entry for "/" stands for the whole package and repeats the type in the mimetype entry, so
// both must come from the same string. An empty part type is written as an empty attribute.
std::string manifest(const std::string& mime, const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" +
        mime + "\"/>";
    for (const auto& [path, type] : parts)
        out += "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" + type + "\"/>";
    return out + "</manifest:manifest>";
}

}  // namespace

// Needs at least one entry, as the first is taken unchecked, and relative names, since joining an
// absolute one would drop the temporary tree from the path.
std::string zipped(const std::vector<std::pair<std::string, std::string>>& entries) {
    TempDir dir;
    fs::path tree = dir / "arvore";
    fs::path out = dir / "pacote.zip";
    for (const auto& [name, bytes] : entries) {
        fs::create_directories((tree / name).parent_path());
        write_file(tree / name, bytes);
    }
    // Info-ZIP adds entries in the order named, relative to the folder it
    // runs in: the media type first and stored.
    auto zip_in_tree = [&](std::vector<std::string> args) {
        // After the script, sh takes the next argument as $0 and the rest as "$@", so folder and
        // file names are not parsed by the shell and ".~lock.documento#" arrives intact. zip runs
        // only if cd succeeds, and exec makes its exit status the child's.
        std::vector<std::string> argv = {"sh", "-c", "cd \"$0\" && exec zip \"$@\"", tree.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_child(argv, {}, 60);
    };
    // -0 stores without compression and -X leaves out extra file attributes, so the media type
    // lies in plain bytes near the start of the archive. This run creates the archive that the
    // next one adds to.
    ChildResult first = zip_in_tree({"-q", "-X", "-0", out.string(), entries.front().first});
    std::vector<std::string> rest_args = {"-q", "-X", "-9", out.string()};
    for (std::size_t i = 1; i < entries.size(); ++i) rest_args.push_back(entries[i].first);
    // With a single entry there is nothing to add and the second run is skipped. Otherwise it runs
    // even if the first failed, and the exception carries the error output of both.
    ChildResult rest = entries.size() > 1 ? zip_in_tree(rest_args) : ChildResult{};
    if (first.status != 0 || rest.status != 0) throw std::runtime_error("zip: " + first.err + rest.err);
    return read_file(out);
}

// The media type keeps the template distinction and the kind drops it: "ott" gives a text-template
// type around the same body as "odt".
std::string opendocument_with_metadata(const std::string& extension, bool signed_document) {
    std::string mime = media_type(extension);
    std::string kind = base_kind(extension);
    // Creation, change and printing fall on 1, 2 and 3 March 2024, so the one hidden value
    // "2024-03-0" matches each of them.
    std::string meta = document(
        "document-meta",
        "<office:meta><meta:initial-creator>Maria Souza</meta:initial-creator><dc:creator>Joao Silva</dc:creator>"
        "<meta:creation-date>2024-03-01T10:00:00</meta:creation-date><dc:date>2024-03-02T11:00:00</dc:date>"
        "<meta:editing-duration>PT1H2M3S</meta:editing-duration><meta:editing-cycles>7</meta:editing-cycles>"
        "<meta:generator>LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2</meta:generator>"
        "<dc:title>Relatorio anual</dc:title><dc:subject>Contas</dc:subject><dc:description>Resumo interno"
        "</dc:description><meta:keyword>financas</meta:keyword><dc:language>pt-BR</dc:language>"
        "<meta:printed-by>Joao Impressor</meta:printed-by><meta:print-date>2024-03-03T12:00:00</meta:print-date>"
        "<meta:template xlink:type=\"simple\" xlink:actuate=\"onRequest\" xlink:title=\"Modelo\" "
        "xlink:href=\"file:///home/joao/Modelos/modelo.ott\" meta:date=\"2024-01-01T00:00:00\"/>"
        "<meta:user-defined meta:name=\"Projeto\" meta:value-type=\"string\">Projeto Sigiloso</meta:user-defined>"
        "<meta:document-statistic meta:page-count=\"1\" meta:paragraph-count=\"2\" meta:word-count=\"5\"/>"
        "</office:meta>");
    // Printer and data source sit beside AddParaTableSpacing, which concerns layout and identifies
    // nobody, so picking items out can be told from dropping the whole part.
    std::string settings = document(
        "document-settings",
        "<office:settings><config:config-item-set config:name=\"ooo:view-settings\"><config:config-item "
        "config:name=\"ViewAreaTop\" config:type=\"long\">1270</config:config-item><config:config-item "
        "config:name=\"ViewAreaWidth\" config:type=\"long\">32000</config:config-item></config:config-item-set>"
        "<config:config-item-set config:name=\"ooo:configuration-settings\"><config:config-item "
        "config:name=\"PrinterName\" config:type=\"string\">HP LaserJet Sala 3</config:config-item>"
        "<config:config-item config:name=\"PrinterSetup\" "
        "config:type=\"base64Binary\">SFAgTGFzZXJKZXQ=</config:config-item>"
        "<config:config-item config:name=\"CurrentDatabaseDataSource\" config:type=\"string\">/home/joao/clientes.odb"
        "</config:config-item><config:config-item config:name=\"AddParaTableSpacing\" config:type=\"boolean\">true"
        "</config:config-item></config:config-item-set></office:settings>");
    // The page header is document text kept outside content.xml. It is among the texts that stay,
    // so a cleaning cannot simply empty the styles.
    std::string styles = document(
        "document-styles",
        "<office:font-face-decls><style:font-face style:name=\"Liberation Serif\"/></office:font-face-decls>"
        "<office:master-styles><style:master-page style:name=\"Standard\"><style:header><text:p>Cabecalho da empresa"
        "</text:p></style:header></style:master-page></office:master-styles>");
    std::string content = document("document-content", body(kind));
    // Holds a subject name but no digest or signature value: enough to be present and to name a
    // person, not to be verified.
    std::string signature =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document-signatures "
        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:digitalsignature:1.0\"><Signature><X509SubjectName>CN=Joao "
        "Silva</X509SubjectName></Signature></document-signatures>";
    // The media type must stay first, because zipped() stores the front entry and compresses the
    // rest. The signature is not listed in the manifest either, so one manifest serves signed and
    // unsigned documents.
    std::vector<std::pair<std::string, std::string>> entries{
        {"mimetype", mime},
        {"meta.xml", meta},
        {"settings.xml", settings},
        {"content.xml", content},
        {"styles.xml", styles},
        {"Pictures/foto.jpg", jpeg_with_metadata()},
        {"Thumbnails/thumbnail.png", tiny_png()},
        // LibreOffice writes this part into every document, empty.
        {"Configurations2/accelerator/current.xml", ""},
        {"META-INF/documentsignatures.xml", signature},
        // The lock file LibreOffice keeps beside an open document, zipped in
        // by someone who packed the folder: listed nowhere.
        {".~lock.documento#", ",Joao Silva,joao-pc,01.03.2024 10:00,file:///home/joao/.config/libreoffice/4;"},
        {"META-INF/manifest.xml", manifest(mime, {{"content.xml", "text/xml"},
                                                  {"styles.xml", "text/xml"},
                                                  {"meta.xml", "text/xml"},
                                                  {"settings.xml", "text/xml"},
                                                  {"Pictures/foto.jpg", "image/jpeg"},
                                                  {"Thumbnails/thumbnail.png", "image/png"},
                                                  {"Configurations2/accelerator/current.xml", ""}})},
    };
    // The search relies on the exact name used above; if the two differed, erase would be given
    // end(), which is undefined.
    if (!signed_document)
        entries.erase(std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e.first == "META-INF/documentsignatures.xml"; }));
    return zipped(entries);
}

std::string epub_with_metadata() {
    // unique-identifier and the refines attributes point at ids of other elements, so removing an
    // element also concerns what refers to it. The author's name recurs in the description, so
    // dropping dc:creator alone does not hide it. The ISBN, the second identifier, is a hidden
    // value; the UUID is not.
    std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"uuid_id\" prefix=\"calibre: https://calibre-ebook.com\"><metadata "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
        "<dc:identifier id=\"uuid_id\">urn:uuid:5b0c6c2e-0b5e-4d0e-9d7a-000000000001</dc:identifier>"
        "<dc:identifier id=\"isbn\">urn:isbn:9788500000017</dc:identifier>"
        "<dc:title id=\"t1\">Livro de Teste</dc:title><meta refines=\"#t1\" property=\"title-type\">main</meta>"
        "<dc:language>pt-BR</dc:language><dc:creator id=\"c1\">Carlos Autor</dc:creator>"
        "<meta refines=\"#c1\" property=\"role\" scheme=\"marc:relators\">aut</meta>"
        "<meta refines=\"#c1\" property=\"file-as\">Autor, Carlos</meta>"
        "<dc:contributor>calibre (6.13.0) [https://calibre-ebook.com]</dc:contributor>"
        "<dc:publisher>Editora Exemplo</dc:publisher><dc:date>2020-01-01T00:00:00+00:00</dc:date>"
        "<dc:description>Resumo do livro por Carlos Autor</dc:description>"
        "<meta property=\"dcterms:modified\">2024-03-03T12:00:00Z</meta>"
        "<meta property=\"calibre:timestamp\">2024-03-03T12:00:00+00:00</meta>"
        "<meta name=\"calibre:user_metadata:#leitor\" content=\"/home/carlos/Biblioteca\"/>"
        "<meta name=\"cover\" content=\"capa\"/><meta property=\"rendition:layout\">reflowable</meta>"
        "</metadata><manifest><item id=\"cap1\" href=\"cap1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
        "<item id=\"capa\" href=\"capa.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\"/></manifest>"
        "<spine toc=\"ncx\"><itemref idref=\"cap1\"/></spine></package>";
    // dtb:uid repeats the package's unique identifier and must match it. docAuthor holds the
    // author's name outside the package document.
    std::string ncx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
        "version=\"2005-1\"><head><meta name=\"dtb:uid\" content=\"urn:uuid:5b0c6c2e-0b5e-4d0e-9d7a-000000000001\"/>"
        "<meta name=\"dtb:depth\" content=\"1\"/><meta name=\"dtb:generator\" content=\"calibre (6.13.0)\"/></head>"
        "<docTitle><text>Livro de Teste</text></docTitle><docAuthor><text>Carlos Autor</text></docAuthor>"
        "<navMap><navPoint id=\"p1\" playOrder=\"1\"><navLabel><text>Capitulo um</text></navLabel>"
        "<content src=\"cap1.xhtml\"/></navPoint></navMap></ncx>";
    // The heading and the sentence are among the texts that stay. The image path is relative to
    // the chapter, so the cover must lie in the same folder.
    std::string chapter =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
        "Capitulo um</title></head><body><h1>Capitulo um</h1><p>Era uma vez um livro.</p>"
        "<img src=\"capa.jpg\" alt=\"capa\"/></body></html>";
    std::string nav =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Sumario</title></head><body><nav epub:type=\"toc\">"
        "<ol><li><a href=\"cap1.xhtml\">Capitulo um</a></li></ol></nav></body></html>";
    // A reader starts at container.xml, whose full-path must name the package document's entry.
    // The version-control copy is the same string, so cleaning OEBPS/content.opf alone leaves the
    // author in the archive. That copy, the bookmarks and the store receipt are not in the book's
    // manifest.
    return zipped(std::vector<std::pair<std::string, std::string>>{
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {"OEBPS/content.opf", opf},
        {"OEBPS/toc.ncx", ncx},
        {"OEBPS/nav.xhtml", nav},
        {"OEBPS/cap1.xhtml", chapter},
        {"OEBPS/capa.jpg", jpeg_with_metadata()},
        // A working copy's version-control folder, with an older package document.
        {".svn/text-base/content.opf.svn-base", opf},
        {"META-INF/calibre_bookmarks.txt", "encoding=json+base64:\nW3sicG9zIjogMTB9XQ=="},
        {"iTunesMetadata.plist",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>apple-id</key><string>comprador@exemplo.com"
         "</string></dict></plist>"},
    });
}

// One list serves both kinds of package, so a given package holds only some of the values: "Carlos
// Autor" is in the EPUB, "Maria Souza" in OpenDocument files. "thumbnail.png" is a part's name,
// found in the archive's directory and the manifest. "SN-0042" and "Ana Souza" belong to the
// photo.
const std::vector<std::string>& HIDDEN_PACKAGE_VALUES() {
    static const std::vector<std::string> values = {
        "Maria Souza",       "Joao Silva",       "Ana Revisora",      "Rui Revisor",     "Joao Impressor",
        "/home/joao",        "Projeto Sigiloso", "HP LaserJet",       "LibreOffice/7.4", "ViewAreaTop",
        "thumbnail.png",     "2024-03-0",        "Carlos Autor",      "Editora Exemplo", "9788500000017",
        "calibre:timestamp", "/home/carlos",     "comprador@exemplo", "SN-0042",         "Ana Souza"};
    return values;
}

// The first two and the last are planted in OpenDocument files, the others in the EPUB. No markup
// splits them, so a plain search of the unpacked XML finds them.
const std::vector<std::string>& PACKAGE_TEXTS() {
    static const std::vector<std::string> values = {"Texto do documento", "Nota da revisora", "Era uma vez um livro.",
                                                    "Livro de Teste",     "Capitulo um",      "Cabecalho da empresa"};
    return values;
}

}  // namespace skarvelin::testing
