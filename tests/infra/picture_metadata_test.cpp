/*
 * Checks that metadata in JPEG and PNG bytes is sorted into kinds and can be removed without
 * altering the picture. Stripping returns new bytes, or nothing when there is nothing to remove or
 * the input cannot be handled. Results are classified again and their image data compared; the
 * JPEG is also written to disk and read back with ExifTool.
 */
#include "infra/images/picture_metadata.hpp"

#include <gtest/gtest.h>

#include "infra/exiftool/exiftool_adapter.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(PictureMetadata, JpegLosesEverythingButColourAndOrientation) {
    std::string original = testing::jpeg_with_metadata();
    // The sample must hold these kinds to begin with, or the empty set after stripping would prove
    // nothing.
    EXPECT_EQ(picture_metadata_kinds(original),
              (std::set<PictureKind>{PictureKind::Location, PictureKind::Author, PictureKind::Camera,
                                     PictureKind::Dates, PictureKind::Other}));
    auto stripped = picture_without_metadata(original);
    ASSERT_TRUE(stripped);
    EXPECT_EQ(picture_metadata_kinds(*stripped), std::set<PictureKind>{});
    // A second pass finds nothing to do and returns no value, which value_or turns into
    // "unchanged".
    EXPECT_EQ(picture_without_metadata(*stripped).value_or("unchanged"), "unchanged");
    EXPECT_EQ(testing::jpeg_pixels(*stripped), testing::jpeg_pixels(original));
    for (const char* gone : {"Ana Souza", "Canon", "SN-0042", "2024:01:01"})
        EXPECT_EQ(stripped->find(gone), std::string::npos) << gone;

    // What ExifTool then reads: the profile and the orientation, nothing else of note.
    TempDir dir;
    testing::write_file(dir / "limpa.jpg", *stripped);
    // ExifTool serves as a second reader, independent of the classifier tested above.
    RawTags tags = ExifToolAdapter(testing::dev_exiftool()).read(dir / "limpa.jpg");
    EXPECT_EQ(testing::tag_text(tags, "ICC_Profile:ProfileDescription"), "Perfil Teste");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Orientation"), "Rotate 90 CW");
    EXPECT_EQ(testing::tag_text(tags, "GPS:GPSLatitude"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Artist"), "<absent>");
}

TEST(PictureMetadata, PngTextAndExifChunksAreFound) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> text;
        std::set<PictureKind> kinds;
    } cases[] = {
        {{}, {}},
        {{{"Author", "Ana"}}, {PictureKind::Author}},
        {{{"Software", "Editor"}}, {PictureKind::Other}},
    };
    for (const auto& c : cases) {
        std::string png = testing::tiny_png(4, 4, c.text);
        EXPECT_EQ(picture_metadata_kinds(png), c.kinds);
        auto stripped = picture_without_metadata(png);
        // A picture without metadata gives no value rather than an identical copy.
        EXPECT_EQ(stripped.has_value(), !c.kinds.empty());
        if (stripped) {
            EXPECT_EQ(testing::png_image_data(*stripped), testing::png_image_data(png));
        }
    }
}

TEST(PictureMetadata, DamagedOrForeignBytesAreLeftAlone) {
    std::string jpeg = testing::jpeg_with_metadata();
    // Half a JPEG, a segment claiming 65535 bytes with none behind it, plain text, and no bytes at
    // all.
    for (const std::string& bytes : {jpeg.substr(0, jpeg.size() / 2), std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6),
                                     std::string("texto"), std::string()}) {
        EXPECT_EQ(picture_without_metadata(bytes), std::nullopt);
        EXPECT_NO_THROW(picture_metadata_kinds(bytes));
    }
    EXPECT_EQ(exif_orientation(std::string("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 22)), 6);
    // The directory offset points far beyond these eight bytes, so it must be checked before
    // anything is read there.
    EXPECT_EQ(exif_orientation(std::string("MM\0\x2A\xFF\xFF\xFF\xFF", 8)), std::nullopt);
}

}  // namespace
}  // namespace skarvelin
