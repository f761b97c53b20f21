/*
 * Checks how a file is assigned to a package family by its first ZIP entry, writing each sample to
 * a temporary folder and comparing the answer.
 */
#include "infra/packages/package_files.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"
#include "support/open_packages.hpp"

namespace skarvelin {
namespace {

using packages::FirstEntry;

TEST(PackageFiles, TheFirstEntrySaysWhichFamilyAZipFileBelongsTo) {
    struct Case {
        const char* name;
        std::string bytes;
        // None covers both a file that is no ZIP and one cut short after the PK signature. Other
        // is a readable ZIP of no known family: a mimetype entry is not enough, since the one
        // holding application/zip still gives Other.
        FirstEntry kind;
    } cases[] = {
        {"foto.jpg", testing::tiny_jpeg(), FirstEntry::None},
        {"cortado.zip", std::string("PK\x03\x04", 4) + "curto", FirstEntry::None},
        {"carta.docx", testing::make_office("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"), ""),
         FirstEntry::Office},
        {"texto.odt", testing::opendocument_with_metadata("odt"), FirstEntry::OpenDocument},
        {"livro.epub", testing::epub_with_metadata(), FirstEntry::Book},
        {"pacote.zip", testing::zipped({{"leia.txt", "oi"}}), FirstEntry::Other},
        {"outro.zip", testing::zipped({{"mimetype", "application/zip"}, {"a.txt", "a"}}), FirstEntry::Other},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(dir / c.name, c.bytes);
        EXPECT_EQ(packages::first_entry(dir / c.name), c.kind);
    }
}

}  // namespace
}  // namespace skarvelin
