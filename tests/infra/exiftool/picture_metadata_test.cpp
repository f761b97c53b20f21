/*
 * Checks that the metadata in a picture is recognised and dropped while its pixels stay as they
 * were. The samples are mostly byte strings built in memory: picture_metadata_kinds names the
 * kinds a sample carries, picture_without_metadata returns a rewritten copy or nullopt, and the
 * JPEG copy goes back through both calls to show that nothing is left to drop.
 * other_picture_with_metadata answers another question, whether a picture carries something that
 * cleaning will not take out, and PictureFindings gathers such pictures under one tag. Orientation
 * and colour profile count as needed for drawing, so they are expected to stay.
 */
#include "infra/images/picture_metadata.hpp"

#include <gtest/gtest.h>

#include <set>

#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/images/tiff_directory.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(PictureMetadata, JpegLosesEverythingButColourAndOrientation) {
    std::string original = testing::jpeg_with_metadata();
    // The fixture has to show these five kinds first; otherwise the empty set expected after
    // stripping would prove nothing.
    EXPECT_EQ(picture_metadata_kinds(original),
              (std::set<PictureKind>{PictureKind::Location, PictureKind::Author, PictureKind::Camera,
                                     PictureKind::Dates, PictureKind::Other}));
    auto stripped = picture_without_metadata(original);
    ASSERT_TRUE(stripped);
    EXPECT_EQ(picture_metadata_kinds(*stripped), std::set<PictureKind>{});
    // A second pass finds nothing to drop and gives nullopt, which value_or turns into the word
    // compared. Returning a copy, even an identical one, would fail here.
    EXPECT_EQ(picture_without_metadata(*stripped).value_or("unchanged"), "unchanged");
    EXPECT_EQ(testing::jpeg_pixels(*stripped), testing::jpeg_pixels(original));
    // The raw bytes are searched too, because text left in a spot that picture_metadata_kinds does
    // not read would pass the checks above.
    for (const char* gone : {"Ana Souza", "Canon", "SN-0042", "2024:01:01"})
        EXPECT_EQ(stripped->find(gone), std::string::npos) << gone;

    // What ExifTool then reads: the profile and the orientation, nothing else of note.
    TempDir dir;
    testing::write_file(dir / "limpa.jpg", *stripped);
    RawTags tags = ExifToolAdapter(testing::dev_exiftool()).read(dir / "limpa.jpg");
    EXPECT_EQ(testing::tag_text(tags, "ICC_Profile:ProfileDescription"), "Perfil Teste");
    // This is ExifTool's wording for orientation 6. Without the tag a viewer would show the photo
    // lying on its side.
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Orientation"), "Rotate 90 CW");
    EXPECT_EQ(testing::tag_text(tags, "GPS:GPSLatitude"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Artist"), "<absent>");
}

TEST(PictureMetadata, PngTextAndExifChunksAreFound) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> text;
        // An empty set stands for two expectations at once: no kind is reported, and no rewritten
        // copy is returned.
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
        EXPECT_EQ(stripped.has_value(), !c.kinds.empty());
        if (stripped) {
            EXPECT_EQ(testing::png_image_data(*stripped), testing::png_image_data(png));
        }
    }
}

TEST(PictureMetadata, DamagedOrForeignBytesAreLeftAlone) {
    std::string jpeg = testing::jpeg_with_metadata();
    // Half a JPEG, an APP1 segment whose length 0xFFFF runs far past the six bytes present, plain
    // text, and nothing at all. For these the caller gets nullopt and keeps its own bytes; asking
    // for the kinds may return anything but must not throw.
    for (const std::string& bytes : {jpeg.substr(0, jpeg.size() / 2), std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6),
                                     std::string("texto"), std::string()}) {
        EXPECT_EQ(picture_without_metadata(bytes), std::nullopt);
        EXPECT_NO_THROW(picture_metadata_kinds(bytes));
    }
    // Big-endian: the directory is at 8 and has one entry, tag 0x0112 of type SHORT with value 6.
    // The 22 bytes end right after that entry, so the value must be readable without the link to a
    // next directory.
    EXPECT_EQ(tiff::orientation(std::string("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 22)), 6);
    // The directory offset 0xFFFFFFFF lies far outside the 8 bytes, so there is no orientation to
    // report.
    EXPECT_EQ(tiff::orientation(std::string("MM\0\x2A\xFF\xFF\xFF\xFF", 8)), std::nullopt);
}

// A GIF keeps what draws it and loses what it says about itself, byte for byte.
TEST(PictureMetadata, GifLosesCommentsAndForeignExtensions) {
    // The application extension that makes an animation repeat: 11 bytes of identifier, a
    // sub-block of 3 bytes, then the zero that ends the list. It affects playback, so it stays
    // although it shares the label 0xFF with the XMP block below.
    const std::string loop("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    const std::string control("\x21\xF9\x04\0\0\0\0\0", 8);
    // The sub-block length 5 covers the four characters of <x/> and the literal's own closing NUL,
    // which is why 6 bytes are taken. The last NUL ends the sub-block list.
    const std::string xmp = std::string("\x21\xFF\x0BXMP DataXMP", 14) + std::string("\x05<x/>", 6) + '\0';
    const std::string comment = testing::gif_extension(0xFE, "Ana Souza, C:\\Users\\ana");
    std::string gif = testing::tiny_gif(loop + comment + xmp + control);
    EXPECT_EQ(picture_metadata_kinds(gif), std::set<PictureKind>{PictureKind::Other});
    // The kept blocks must come out in their original order, with the two between them cut out and
    // no other byte changed.
    EXPECT_EQ(picture_without_metadata(gif), testing::tiny_gif(loop + control));
    EXPECT_EQ(picture_without_metadata(testing::tiny_gif(loop + control)), std::nullopt);  // nothing to drop
    EXPECT_TRUE(picture_metadata_kinds(testing::tiny_gif(loop + control)).empty());
    // Cut short, or a sub-block running past the end: not read, not rewritten.
    for (const std::string& broken : {gif.substr(0, gif.size() - 1), gif.substr(0, 30), std::string("GIF89a")})
        EXPECT_EQ(picture_without_metadata(broken), std::nullopt);
}

// A TIFF directory of one entry: the tag given, as a SHORT.
std::string tiff(unsigned tag) {
    // Little-endian header, directory at 8, one entry. With the tag and the 14 bytes below the
    // file has 26 bytes; the tag 0x013B, for example, is written as 3B 01.
    std::string b("II*\0\x08\0\0\0\x01\0", 10);
    b += static_cast<char>(tag & 0xFF);
    b += static_cast<char>(tag >> 8);
    // Type 3, count 1, value 1 padded to four bytes, then a zero link: no further directory.
    b += std::string("\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 14);
    return b;
}

// What a TIFF or WebP says of itself, by kind, as cleaning would drop it.
TEST(PictureMetadata, TiffAndWebpAreToldByKind) {
    auto webp_with_exif = [](const std::string& tiff) {
        // Only the lowest size byte is filled in, so chunk and body must each stay under 256
        // bytes. The samples do: 28 bytes of TIFF make a body of 52.
        std::string chunk = "EXIF" + std::string{static_cast<char>(tiff.size()), 0, 0, 0} + tiff;
        // RIFF chunks start at even positions. The padding byte is not counted in the chunk's
        // size.
        if (tiff.size() & 1) chunk += '\0';
        std::string body = "WEBPVP8 " + std::string("\x04\0\0\0abcd", 8) + chunk;
        return "RIFF" + std::string{static_cast<char>(body.size()), 0, 0, 0} + body;
    };
    const std::string orientation_only = std::string(
        "MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
        "\0\0\0\0",
        26);
    // Size and orientation are expected to give no kind, since a picture cannot be drawn properly
    // without them.
    struct Case {
        const char* name;
        std::string bytes;
        std::set<PictureKind> kinds;
    } cases[] = {
        {"TIFF with an author", tiff(0x013B), {PictureKind::Author}},
        {"TIFF with a camera model", tiff(0x0110), {PictureKind::Camera}},
        {"TIFF with its date", tiff(0x0132), {PictureKind::Dates}},
        {"TIFF with XMP", tiff(0x02BC), {PictureKind::Other}},
        {"TIFF with only its size", tiff(0x0100), {}},
        {"TIFF with its orientation", tiff(0x0112), {}},
        {"WebP with EXIF naming the author",
         webp_with_exif(std::string(tiff(0x013B)).append(2, '\0')),
         {PictureKind::Author}},
        {"WebP with the orientation alone", webp_with_exif(orientation_only), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture_metadata_kinds(c.bytes), c.kinds);
    }
}

TEST(PictureMetadata, OtherFormatsAreToldByWhatTheyCarry) {
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 24)};
    };
    auto webp = [&](const std::string& chunk) {
        // The argument is just the four-letter chunk type; size and payload are added here.
        // Cutting the result to 16 bytes therefore ends it right after that type, before the size.
        std::string body = "WEBP" + chunk + le32(4) + "abcd";
        return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
    };
    auto box = [](const std::string& type, const std::string& body) {
        // The box size is big-endian and counts its own 8 header bytes, so a body of 4 bytes gives
        // 12.
        std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
        return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16 & 0xFF),
                           static_cast<char>(size >> 8 & 0xFF), static_cast<char>(size & 0xFF)} +
               type + body;
    };
    // StripOffsets pointing past the end, StripByteCounts, an Artist.
    const std::string cut_tiff(
        "II*\0\x08\0\0\0\x03\0"
        "\x11\x01\x04\0\x01\0\0\0\xF0\0\0\0"
        "\x17\x01\x04\0\x01\0\0\0\x10\0\0\0"
        "\x3B\x01\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0",
        50);
    // The entries are in ascending tag order, 0x013B before 0x0207. The length is 8 + 2 + 2 * 12 +
    // 4 = 38.
    const std::string old_jpeg_with_author(
        "II*\0\x08\0\0\0\x02\0"
        "\x3B\x01\x03\0\x01\0\0\0\x01\0\0\0"
        "\x07\x02\x04\0\x01\0\0\0\x08\0\0\0\0\0\0\0",
        38);
    const std::string jp2 = box("jP  ", "\r\n\x87\n") + box("ftyp", "jp2 ") + box("jp2h", "...");
    const std::string codestream("\xFF\x4F\xFF\x51\0\x2F", 6);
    // `carries` is true for metadata that would remain after cleaning, so a JPEG full of EXIF
    // expects false. In the HEIC and MP4 samples the literal is split after \x18, because the f of
    // ftyp would otherwise be read as another hex digit.
    struct Case {
        const char* name;
        std::string bytes;
        bool carries;
    } cases[] = {
        {"JPEG 2000 with its pixels only", jp2 + box("jp2c", codestream), false},
        {"JPEG 2000 with an XML box", jp2 + box("xml ", "<x:xmpmeta/>") + box("jp2c", codestream), true},
        {"JPEG 2000 with a UUID box", jp2 + box("uuid", std::string(16, '\x01') + "Exif") + box("jp2c", codestream),
         true},
        {"a bare codestream", codestream + "\xFF\x90", false},
        {"a bare codestream with a comment", codestream + std::string("\xFF\x64\0\x06\0\x01Ana\xFF\x90", 10), true},
        // Cleaning rebuilds a TIFF and a WebP it can read through; one it
        // cannot is reported by what it carries.
        {"TIFF with an author (cleaning rebuilds it)", tiff(0x013B), false},
        {"TIFF whose strips run past its end, with an author", cut_tiff, true},
        {"TIFF with old-style JPEG tables, only pixel tags", tiff(0x0207), false},
        {"TIFF with old-style JPEG tables and an author", old_jpeg_with_author, true},
        {"a GIF that cannot be read through", std::string("GIF89a...\x21\xFF\x0BXMP DataXMP<x:xmpmeta/>"), true},
        {"plain GIF", testing::tiny_gif(), false},
        {"GIF with a comment (cleaning drops it)", testing::tiny_gif(testing::gif_extension(0xFE, "Ana")), false},
        {"WebP with EXIF (cleaning drops it)", webp("EXIF"), false},
        {"plain WebP", webp("VP8 "), false},
        {"a RIFF header cut short", std::string("RIFF"), false},
        {"a chunk header cut short", webp("VP8 ").substr(0, 16), true},
        {"HEIC with EXIF",
         std::string("\0\0\0\x18"
                     "ftypheic....iinfExif",
                     24),
         true},
        {"MP4 video",
         std::string("\0\0\0\x18"
                     "ftypisom....Exif",
                     20),
         false},
        {"JPEG (stripped by its own rules)", testing::jpeg_with_metadata(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(other_picture_with_metadata(c.bytes), c.carries);
    }
    PictureFindings found;
    found.add("xl/media/image1.tiff", cut_tiff);
    found.add("xl/media/image2.gif", testing::tiny_gif());
    std::vector<std::pair<std::string, std::vector<std::string>>> tags;
    found.append_to(tags);
    // Stops here on a wrong count, since the next lines index the first element. Both pictures
    // were added, but only the one that keeps its metadata is listed, by its path.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, "Picture:Unstripped");
    EXPECT_EQ(tags[0].second, std::vector<std::string>{"xl/media/image1.tiff"});
}

}  // namespace
}  // namespace skarvelin
