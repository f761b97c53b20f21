// OpenDocument and EPUB packages through the handler alone, on packages
// written in memory: what is refused, and the cleaning rules a whole
// document does not show one by one.
#include "infra/ocf/ocf_handler.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "infra/packages/zip_archive.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

constexpr const char* ODT = "application/vnd.oasis.opendocument.text";
// Declarations for the prefixes used in the test documents. They go inside a root element's start
// tag, since a prefix with no declaration is an error to an XML reader that handles namespaces.
constexpr const char* NS =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// Wraps metadata elements as a complete meta.xml. The same text serves for the document and for an
// object inside it, because only the entry's path tells them apart.
std::string meta(const std::string& inside) {
    return std::string("<office:document-meta ") + NS + "><office:meta>" + inside +
           "</office:meta></office:document-meta>";
}

std::string manifest(const std::string& entries) {
    return "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">" + entries +
           "</manifest:manifest>";
}

// Makes the META-INF/container.xml of a book, which gives the path of its package document. The
// handler has to follow this path, so tests may name and place that document freely.
std::string container(const std::string& opf_path) {
    return "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
           opf_path + "\"/></rootfiles></container>";
}

// The unique argument is the id of the identifier that the book declares as its own. With the
// default "id", a dc:identifier with id="id" is the required one and other identifiers are extra.
std::string opf(const std::string& metadata, const std::string& unique = "id") {
    return "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"" + unique +
           "\" version=\"3.0\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + metadata +
           "</metadata><manifest/><spine/></package>";
}

// GoogleTest builds a new fixture for each test, so every test gets an empty folder and its own
// handler, and the same file name can be used again.
class OcfPackages : public ::testing::Test {
protected:
    // Entries are written in the order given, not sorted, which lets a test put the media type in
    // the wrong place on purpose.
    fs::path write(const std::string& name, const Entries& entries) {
        fs::path p = dir / name;
        testing::write_file(p, zip::build(entries));
        return p;
    }
    // Strips the file in place and reads the same path back, so the result is what a later reader
    // would find on disk. A refusal leaves as an exception and fails the test.
    zip::Archive cleaned(const std::string& name, const Entries& entries, Format format) {
        fs::path p = write(name, entries);
        handler.strip(p, format);
        return zip::read(p);
    }
    testing::TempDir dir;
    OcfHandler handler;
};

// A password, DRM, or a package that is not of the two kinds is refused
// before any part is read, with the error a caller shows; fonts that a
// publisher only obfuscates are no reason to refuse a book.
TEST_F(OcfPackages, RefusesWhatItCannotReadThrough) {
    // This text and the next differ only in the Algorithm address, so the choice between refusing
    // and accepting a book must come from the algorithm, not from the mere presence of
    // encryption.xml.
    const std::string drm =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
        "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/></enc:EncryptedData></encryption>";
    const std::string fonts =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
        "Algorithm=\"http://www.idpf.org/2008/embedding\"/></enc:EncryptedData></encryption>";
    const std::string book_opf = opf("<dc:identifier id=\"id\">x</dc:identifier><dc:title>T</dc:title>");
    // The name is both the file's name on disk and the source of its format, so a new case needs
    // the right ending. One case holds a.opf but no container.xml: it is refused because nothing
    // points to the package document, even though it is there.
    struct Case {
        const char* name;
        Entries entries;
        bool refused;
    } cases[] = {
        {"password.odt",
         {{"mimetype", ODT},
          {"content.xml", "<x/>"},
          {"META-INF/manifest.xml",
           manifest("<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                    "</manifest:file-entry>")}},
         true},
        {"drm.epub",
         {{"mimetype", "application/epub+zip"},
          {"META-INF/container.xml", container("a.opf")},
          {"META-INF/encryption.xml", drm},
          {"a.opf", book_opf}},
         true},
        {"fonts.epub",
         {{"mimetype", "application/epub+zip"},
          {"META-INF/container.xml", container("a.opf")},
          {"META-INF/encryption.xml", fonts},
          {"a.opf", book_opf}},
         false},
        {"no-package-document.epub", {{"mimetype", "application/epub+zip"}, {"a.opf", book_opf}}, true},
        {"no-mimetype.odt", {{"content.xml", "<x/>"}}, true},
        {"other-kind.odt", {{"mimetype", "application/zip"}, {"content.xml", "<x/>"}}, true},
        {"bad-xml.odt", {{"mimetype", ODT}, {"meta.xml", "<office:document-meta"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = write(c.name, c.entries);
        std::string before = testing::read_file(p);
        // A name that does not end in .epub is handled as ODT.
        Format format = std::string(c.name).ends_with(".epub") ? Format::EPUB : Format::ODT;
        if (c.refused) {
            EXPECT_THROW(handler.strip(p, format), SkarvelinError);
            // A refused file must keep its exact bytes, so a failure cannot leave a half-cleaned
            // package behind.
            EXPECT_EQ(testing::read_file(p), before);
        } else {
            EXPECT_NO_THROW(handler.strip(p, format));
        }
    }
}

// The objects inside a document (a chart's "Object 1/") keep metadata of
// their own; a tracked change keeps a neutral author and date, which the
// format requires; the comment keeps its text.
TEST_F(OcfPackages, ObjectsAndChangesAreCleanedLikeTheDocument) {
    // The two authors test different rules: Rui belongs to a tracked change, whose author and date
    // are replaced, and Ana to a comment, whose name must go while its note stays.
    std::string content = std::string("<office:document-content ") + NS +
                          "><office:body><office:text><text:tracked-changes><text:changed-region><text:deletion>"
                          "<office:change-info><dc:creator>Rui Revisor</dc:creator><dc:date>2024-01-02T03:04:05"
                          "</dc:date></office:change-info></text:deletion></text:changed-region></text:tracked-changes>"
                          "<text:p>Oi<office:annotation><dc:creator>Ana</dc:creator><text:p>Nota</text:p>"
                          "</office:annotation></text:p></office:text></office:body></office:document-content>";
    zip::Archive copy = cleaned("doc.odt",
                                {{"mimetype", ODT},
                                 {"content.xml", content},
                                 {"meta.xml", meta("<dc:language>pt-BR</dc:language><dc:creator>Ana</dc:creator>")},
                                 {"Object 1/meta.xml", meta("<meta:initial-creator>Bia Lima</meta:initial-creator>")},
                                 {"Object 1/content.xml", std::string("<office:document-content ") + NS + "/>"}},
                                Format::ODT);
    EXPECT_EQ(copy.names.front(), "mimetype");
    const std::string& text = copy.data.at("content.xml");
    EXPECT_EQ(text.find("Rui Revisor"), std::string::npos);
    // The neutral values are fixed, so the cleaned date says nothing about when the cleaning took
    // place.
    EXPECT_NE(text.find("<dc:creator>Autor</dc:creator><dc:date>1970-01-01T00:00:00</dc:date>"), std::string::npos);
    EXPECT_EQ(text.find(">Ana<"), std::string::npos);
    EXPECT_NE(text.find("<text:p>Nota</text:p>"), std::string::npos);
    // Cleaning is selective: the language stays in the same part that loses its creator.
    EXPECT_NE(copy.data.at("meta.xml").find("pt-BR"), std::string::npos);
    EXPECT_EQ(copy.data.at("meta.xml").find("Ana"), std::string::npos);
    EXPECT_EQ(copy.data.at("Object 1/meta.xml").find("Bia Lima"), std::string::npos);
}

// The package document keeps what readers need: the required identifier,
// the title with the refinements that say how to show it, the language and
// an older book's metadata inside <dc-metadata>; an author's refinements
// go with the author.
TEST_F(OcfPackages, ABooksMetadataKeepsWhatReadersNeed) {
    // Each kept item has a removed neighbour of the same kind: the declared identifier beside the
    // ISBN, the title's refinement beside the author's, and the subtitle beside the publisher
    // inside dc-metadata.
    const std::string metadata =
        "<dc:identifier id=\"id\">urn:uuid:1</dc:identifier><dc:identifier id=\"isbn\">978-85</dc:identifier>"
        "<dc:title id=\"t\">Titulo</dc:title><meta refines=\"#t\" property=\"file-as\">Titulo, O</meta>"
        "<dc:creator id=\"c\">Carlos</dc:creator><meta refines=\"#c\" property=\"file-as\">Carlos, A</meta>"
        "<dc:language>pt</dc:language><dc:rights>Todos os direitos</dc:rights>"
        "<meta property=\"dcterms:modified\">2024-05-06T07:08:09Z</meta><link rel=\"record\" href=\"x.xml\"/>"
        "<dc-metadata><dc:publisher>Editora</dc:publisher><dc:title>Subtitulo</dc:title></dc-metadata>";
    zip::Archive copy = cleaned("livro.epub",
                                {{"mimetype", "application/epub+zip"},
                                 {"META-INF/container.xml", container("OPS/livro.opf")},
                                 {"OPS/livro.opf", opf(metadata)}},
                                Format::EPUB);
    const std::string& kept = copy.data.at("OPS/livro.opf");
    // The angle brackets matter: "Titulo" alone would also match the refinement "Titulo, O", and
    // the check would pass with the title lost. The modified date is replaced with a fixed one,
    // not dropped, because EPUB 3 requires it.
    for (const char* stays :
         {"urn:uuid:1", "Titulo, O", ">Titulo<", ">pt<", "Todos os direitos", "2000-01-01T00:00:00Z", ">Subtitulo<"})
        EXPECT_NE(kept.find(stays), std::string::npos) << stays;
    // "Carlos" covers both the creator and the "Carlos, A" that refines it, so a refinement left
    // without its author fails here.
    for (const char* goes : {"978-85", "Carlos", "2024-05-06", "x.xml", "Editora"})
        EXPECT_EQ(kept.find(goes), std::string::npos) << goes;
}

// A large book's package document (thousands of chapters) is read and
// cleaned like a small one's.
TEST_F(OcfPackages, ALargePackageDocumentIsCleanedToo) {
    std::string items;
    // Each comment takes at least 19 bytes, so 15000 of them give over 285000, above the 262144
    // checked below.
    for (int i = 0; i < 15000; ++i) items += "<!-- capitulo " + std::to_string(i) + " -->";
    std::string metadata = "<dc:identifier id=\"id\">x</dc:identifier><dc:creator>Carlos</dc:creator>" + items;
    // If the filler ever shrinks below 256 KiB the test stops here, as it would no longer show
    // anything about large documents.
    ASSERT_GT(metadata.size(), 256u * 1024u);
    zip::Archive copy = cleaned("grande.epub",
                                {{"mimetype", "application/epub+zip"},
                                 {"META-INF/container.xml", container("livro.opf")},
                                 {"livro.opf", opf(metadata)}},
                                Format::EPUB);
    EXPECT_EQ(copy.data.at("livro.opf").find("Carlos"), std::string::npos);
}

// A writer that put the media type last made a file the applications
// open: it is cleaned, and the copy has the media type first.
TEST_F(OcfPackages, TheMediaTypeComesFirstInTheCopy) {
    zip::Archive copy = cleaned("ordem.odt", {{"content.xml", "<x/>"}, {"mimetype", ODT}}, Format::ODT);
    // The whole list is compared, so the move must neither drop content.xml nor leave a second
    // mimetype entry at the old place.
    EXPECT_EQ(copy.names, (std::vector<std::string>{"mimetype", "content.xml"}));
}

TEST_F(OcfPackages, NothingIsEditedFieldByField) {
    fs::path p = write("doc.odt", {{"mimetype", ODT}, {"meta.xml", meta("")}});
    // Naming a field is refused even when it carries no value, while an empty list of changes is
    // accepted because there is nothing to do.
    EXPECT_THROW(handler.write(p, {{"author", std::nullopt}}), UnsupportedOperationError);
    EXPECT_NO_THROW(handler.write(p, {}));
}

}  // namespace
}  // namespace skarvelin
