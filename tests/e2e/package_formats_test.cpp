// OpenDocument files and EPUB books, end to end through the built program, on
// packages zipped by Info-ZIP: what the analysis finds, that the clean copy
// keeps none of it while the document's own text stays, and that the copy
// is still a package of its kind.
#include <gtest/gtest.h>

#include <set>

#include "infra/packages/zip_archive.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/open_packages.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct Case {
    const char* extension;
    std::set<std::string> found;  // keys the analysis shows and cleaning removes
    std::set<std::string> kept;   // keys the analysis shows that stay
};

const std::set<std::string> PICTURE_KEYS = {"embedded_image_location", "embedded_image_author",
                                            "embedded_image_camera"};

std::set<std::string> with(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const std::set<std::string> DOCUMENT_KEYS = with({"author",
                                                  "creator_tool",
                                                  "printed_by",
                                                  "custom_property",
                                                  "template",
                                                  "create_date",
                                                  "modify_date",
                                                  "total_edit_time",
                                                  "revision",
                                                  "last_printed",
                                                  "title",
                                                  "subject",
                                                  "description",
                                                  "keywords",
                                                  "comment_author",
                                                  "printer_settings",
                                                  "digital_signature",
                                                  "thumbnail",
                                                  "hidden_path",
                                                  "unlisted_part"},
                                                 PICTURE_KEYS);

const Case CASES[] = {
    {"odt", with(DOCUMENT_KEYS, {"revision_author"}), {"kept_content"}},
    {"ods", with(DOCUMENT_KEYS, {"revision_author"}), {"kept_content"}},
    {"odp", DOCUMENT_KEYS, {"kept_content"}},
    {"odg", DOCUMENT_KEYS, {"kept_content"}},
    {"ott", with(DOCUMENT_KEYS, {"revision_author"}), {"kept_content"}},
    // A book keeps its title and the identifier the format requires.
    {"epub",
     with({"author", "publisher", "create_date", "description", "vendor_metadata", "unlisted_part"}, PICTURE_KEYS),
     {"title", "book_identifier"}},
};

std::string package_of(const std::string& extension) {
    return extension == "epub" ? testing::epub_with_metadata() : testing::opendocument_with_metadata(extension);
}

// Both kinds begin with their media type, stored, so that a reader knows
// the kind from the file's first bytes.
void expect_media_type_first(const std::string& bytes) {
    ASSERT_GT(bytes.size(), 38u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(bytes[8], 0) << "compressed";
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
}

TEST(PackageFormats, AnalysisFindsWhatTheCleanCopyNoLongerHolds) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        fs::path original = dir / (std::string("documento.") + c.extension);
        std::string bytes = package_of(c.extension);
        testing::write_file(original, bytes);

        auto run = testing::clean_through_program(original);
        for (const auto& key : c.found) EXPECT_TRUE(run.found.count(key)) << key;
        for (const auto& key : c.kept) EXPECT_TRUE(run.found.count(key)) << key;
        EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
        ASSERT_TRUE(fs::exists(run.copy));

        std::string copy_bytes = testing::read_file(run.copy);
        expect_media_type_first(copy_bytes);
        std::string before = testing::expanded_package(bytes);
        std::string after = testing::expanded_package(copy_bytes);
        for (const auto& value : testing::HIDDEN_PACKAGE_VALUES())
            EXPECT_EQ(after.find(value), std::string::npos) << value;
        for (const auto& text : testing::PACKAGE_TEXTS()) {
            if (before.find(text) != std::string::npos) {
                EXPECT_NE(after.find(text), std::string::npos) << text;
            }
        }

        for (const auto& key : run.left) EXPECT_FALSE(c.found.count(key)) << key << " stayed";
        for (const auto& key : c.kept) EXPECT_TRUE(run.left.count(key)) << key << " went";
    }
}

// What the manifest lists is what the package holds, and the reverse, once
// the first page's picture and the signature have gone.
TEST(PackageFormats, TheManifestStaysTheListOfTheParts) {
    TempDir dir;
    testing::write_file(dir / "documento.odt", package_of("odt"));
    auto cleaned = testing::run_program({"clean", (dir / "documento.odt").string(), "-o", dir.path().string()});
    ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    zip::Archive copy = zip::read(dir / "documento_clean.odt");
    const std::string& manifest = copy.data.at("META-INF/manifest.xml");
    for (const auto& name : copy.names) {
        if (name == "mimetype" || name.starts_with("META-INF/")) continue;
        EXPECT_NE(manifest.find("manifest:full-path=\"" + name + "\""), std::string::npos) << name;
    }
    for (const char* gone : {"Thumbnails/thumbnail.png", "META-INF/documentsignatures.xml"}) {
        EXPECT_FALSE(copy.has(gone)) << gone;
        EXPECT_EQ(manifest.find(gone), std::string::npos) << gone;
    }
}

// Some book tools leave the media type out; readers go by the container
// document, and so does cleaning. ExifTool then reads the book as a bare ZIP,
// so what the package document says is found by the book's own reader.
TEST(PackageFormats, ABookWithoutItsMediaTypeIsReadAndGetsOne) {
    TempDir dir;
    zip::Archive book = zip::read_bytes(testing::epub_with_metadata());
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& name : book.names)
        if (name != "mimetype") entries.emplace_back(name, book.data.at(name));
    fs::path original = dir / "livro.epub";
    testing::write_file(original, zip::build(entries));

    auto run = testing::clean_through_program(original);
    for (const char* key : {"author", "publisher", "description", "unlisted_part"})
        EXPECT_TRUE(run.found.count(key)) << key;
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string copy = testing::read_file(run.copy);
    expect_media_type_first(copy);
    std::string after = testing::expanded_package(copy);
    for (const char* value : {"Carlos Autor", "Editora Exemplo"}) EXPECT_EQ(after.find(value), std::string::npos);
}

// A folder of them goes through the batch as the other formats do.
TEST(PackageFormats, ABatchCleansEveryOne) {
    TempDir dir;
    fs::create_directories(dir / "docs");
    for (const auto& c : CASES)
        testing::write_file(dir / "docs" / (std::string("documento.") + c.extension), package_of(c.extension));
    auto run = testing::run_program({"batch", (dir / "docs").string(), "--out", (dir / "saida").string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The documents keep their comments' text: cleaned, and said so in the row and the count.
    EXPECT_NE(run.out.find("Sanitizados: 6 (5 com conteúdo mantido)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("documento.odt: sanitizado - Limpo, com conteúdo mantido: 1 comentário, 1 alteração "
                           "controlada"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("documento.epub: sanitizado\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("documento.odt: cleaned - Limpo, com conteúdo mantido: 1 comentário"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("documento.epub: cleaned\n"), std::string::npos) << run.out;
    for (const auto& c : CASES) {
        fs::path copy = dir / "saida" / (std::string("documento.") + c.extension);
        ASSERT_TRUE(fs::exists(copy)) << copy << "\n" << run.out;
        std::string after = testing::expanded_package(testing::read_file(copy));
        EXPECT_EQ(after.find("Joao Silva"), std::string::npos) << c.extension;
        EXPECT_EQ(after.find("Carlos Autor"), std::string::npos) << c.extension;
    }
}

}  // namespace
}  // namespace skarvelin
