/*
 * Checks that strip_to_rendering keeps what is needed to draw a JPEG, PNG, WebP, TIFF, GIF or HEIF
 * and drops the rest. Small helpers assemble the files byte by byte, so each test knows which
 * blocks went in and can list those that came out. A result holds either the new bytes or a
 * refusal with its reason. The checks recur: the name planted in the metadata is gone, the picture
 * data is equal, and stripping twice gives the same as stripping once. The last two tests run
 * ImageMagick, ExifTool and heif-enc as child processes, which must be installed.
 */
#include "infra/images/image_stripper.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "infra/exiftool/child_process.hpp"
#include "infra/images/heif_items.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/images/tiff_directory.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The length field counts its own two bytes but not the marker: a payload of 3 bytes is written
// with length 00 05. The payload can have at most 65533 bytes, or the length no longer fits.
std::string segment(unsigned marker, const std::string& payload) {
    std::string s{'\xFF', static_cast<char>(marker)};
    s += static_cast<char>((payload.size() + 2) >> 8);
    s += static_cast<char>((payload.size() + 2) & 0xFF);
    return s + payload;
}

// The JPEG with a segment put right after SOI (or after JFIF when `after_jfif`).
std::string with_segment(const std::string& jpeg, const std::string& seg, bool after_jfif = false) {
    // Offset 2 is just after SOI. If a JFIF segment follows, its length is at offset 4 and counts
    // from there, so a length of 16 puts the new segment at 20.
    std::size_t at = 2;
    if (after_jfif && static_cast<unsigned char>(jpeg[3]) == 0xE0)
        at = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    return jpeg.substr(0, at) + seg + jpeg.substr(at);
}

// JPEG markers in order (FFxx), scan data left out.
std::vector<unsigned> markers(const std::string& jpeg) {
    std::vector<unsigned> out;
    for (std::size_t at = 2; at + 3 < jpeg.size();) {
        unsigned m = static_cast<unsigned char>(jpeg[at + 1]);
        out.push_back(m);
        // EOI has no length field, so reading on would take trailer bytes for one. When EOI is the
        // very end of the file, the loop condition stops earlier and 0xD9 is not listed.
        if (m == 0xD9) break;
        std::size_t length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        at += 2 + length;
        // The scan header has a length, but the compressed data after it has none. It ends at the
        // first 0xFF that is followed neither by 0, a stuffed byte, nor by 0xD0 to 0xD7, the
        // restart markers.
        if (m == 0xDA) {
            while (
                at + 1 < jpeg.size() &&
                !(static_cast<unsigned char>(jpeg[at]) == 0xFF && static_cast<unsigned char>(jpeg[at + 1]) != 0 &&
                  (static_cast<unsigned char>(jpeg[at + 1]) < 0xD0 || static_cast<unsigned char>(jpeg[at + 1]) > 0xD7)))
                ++at;
        }
    }
    return out;
}

// Offsets inside the TIFF count from its own first byte, after the six bytes put before it here.
std::string exif_with(const std::string& tiff) { return segment(0xE1, std::string("Exif\0\0", 6) + tiff); }

// A big-endian TIFF directory: Orientation 6 and an Artist.
std::string tiff_orientation_and_artist() {
    std::string t("MM\0\x2A\0\0\0\x08\0\x02", 10);
    t += std::string("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12);  // Orientation = 6
    t += std::string("\x01\x3B\0\x02\0\0\0\x0A\0\0\0\x26", 12);  // Artist, 10 bytes at 38
    // The zero link ends the directory list and brings the length to 10 + 12 + 12 + 4 = 38, the
    // 0x26 that the Artist entry points to. An entry added above would move the text and need a
    // new offset.
    t += std::string("\0\0\0\0", 4);
    return t + std::string("Ana Souza\0", 10);
}

TEST(ImageStripper, JpegKeepsOnlyWhatRenderingNeeds) {
    const std::string icc = testing::tiny_icc_profile("Perfil Teste");
    const std::string big_icc = testing::tiny_icc_profile(std::string(70000, 'p'));  // more than one APP2 chunk
    const std::string plain = testing::tiny_jpeg(16, 8);
    // A JFIF header announcing a 1 x 1 thumbnail, followed by its three colour bytes. The case
    // that uses it first cuts out the plain picture's own JFIF segment, 2 bytes of marker and 16
    // of length and content, so that only one is present.
    std::string jfif_thumbnail =
        segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\x01\x01", 14) + "\x10\x20\x30");
    // The marker alone does not decide what stays: 0xE2 is kept for a colour profile and dropped
    // for MPF, and of the two 0xE1 segments only a reduced EXIF remains. The large profile does
    // not fit one segment, hence 0xE2 twice.
    struct Case {
        const char* name;
        std::string jpeg;
        std::vector<unsigned> expected_app;  // the application segments kept, in order
        std::string gone;                    // a text that must not survive
    } cases[] = {
        {"EXIF, XMP, IPTC and a comment",
         with_segment(with_segment(with_segment(plain, exif_with(tiff_orientation_and_artist()), true),
                                   segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x>Ana Souza</x>")),
                      segment(0xFE, "feita por Ana Souza")),
         {0xE0, 0xE1},  // JFIF, then the orientation alone
         "Ana Souza"},
        {"ICC in several chunks", testing::tiny_jpeg(16, 8, big_icc), {0xE0, 0xE2, 0xE2}, ""},
        {"Adobe colour transform",
         with_segment(plain, segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12))),
         {0xE0, 0xEE},
         ""},
        {"JFIF thumbnail", with_segment(plain.substr(0, 2) + plain.substr(4 + 16), jfif_thumbnail), {0xE0}, ""},
        {"MPF and a vendor trailer after EOI",
         with_segment(plain, segment(0xE2, std::string("MPF\0", 4) + "II*\0 segunda imagem")) +
             "\xFF\xD8 segunda imagem Ana Souza\xFF\xD9 trailer do fabricante",
         {0xE0},
         "Ana Souza"},
        {"other application segments", with_segment(plain, segment(0xEB, "JP HDR Ana Souza")), {0xE0}, "Ana Souza"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrippedPicture s = strip_to_rendering(c.jpeg);
        ASSERT_TRUE(s.bytes);
        std::vector<unsigned> app;
        // Comments, 0xFE, are collected along with the application segments, so one that survived
        // would break the comparison.
        for (unsigned m : markers(*s.bytes))
            if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) app.push_back(m);
        EXPECT_EQ(app, c.expected_app);
        if (!c.gone.empty()) {
            EXPECT_EQ(s.bytes->find(c.gone), std::string::npos);
        }
        EXPECT_EQ(s.bytes->substr(s.bytes->size() - 2), "\xFF\xD9");  // nothing after EOI
        EXPECT_EQ(testing::jpeg_pixels(*s.bytes), testing::jpeg_pixels(c.jpeg));
        // Stripping a stripped picture changes nothing.
        EXPECT_EQ(strip_to_rendering(*s.bytes).bytes, s.bytes);
    }
    // The orientation survives alone; the colour profile whole.
    StrippedPicture turned = strip_to_rendering(with_segment(plain, exif_with(tiff_orientation_and_artist()), true));
    // Skipping the six header bytes leaves the bare TIFF that tiff::orientation expects.
    std::size_t exif = turned.bytes->find(std::string("Exif\0\0", 6));
    ASSERT_NE(exif, std::string::npos);
    EXPECT_EQ(tiff::orientation(turned.bytes->substr(exif + 6)), 6);
    std::string with_icc = testing::tiny_jpeg(16, 8, icc);
    EXPECT_NE(strip_to_rendering(with_icc).bytes->find("Perfil Teste"), std::string::npos);
}

TEST(ImageStripper, PngKeepsItsRenderingChunksAndRefusesWhatItCannotKnow) {
    std::string plain = testing::tiny_png(4, 4);
    // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC.
    std::string ihdr_end = plain.substr(0, 8 + 25);  // signature and IHDR
    std::string rest = plain.substr(8 + 25);
    // Puts the given chunks between IHDR and the rest of the plain picture, ahead of the image
    // data.
    auto png = [&](const std::vector<std::string>& before_idat) {
        std::string out = ihdr_end;
        for (const auto& c : before_idat) out += c;
        return out + rest;
    };
    std::string ihdr16 = std::string("\0\0\0\x04\0\0\0\x04\x10\x02\0\0\0", 13);  // 16-bit RGB
    // In the first case eXIf comes before gAMA but is expected after it: the chunk is not copied
    // through but written anew, without the artist. The private chunk prVt starts with a small
    // letter, which in PNG marks it as optional, so it can be dropped without a refusal.
    struct Case {
        const char* name;
        std::string in;
        std::vector<std::string> kept;
    } cases[] = {
        {"text, time and EXIF go",
         png({testing::png_chunk("tEXt", std::string("Author\0Ana Souza", 16)), testing::png_chunk("tIME", "1234567"),
              testing::png_chunk("eXIf", tiff_orientation_and_artist()), testing::png_chunk("gAMA", "\0\0\xB1\x8F")}),
         {"IHDR", "gAMA", "eXIf", "IDAT", "IEND"}},
        {"colour chunks stay",
         png({testing::png_chunk("sRGB", std::string(1, '\0')), testing::png_chunk("cHRM", std::string(32, '\1')),
              testing::png_chunk("pHYs", std::string("\0\0\x0B\x13\0\0\x0B\x13\x01", 9)),
              testing::png_chunk("prVt", "privado")}),
         {"IHDR", "sRGB", "cHRM", "pHYs", "IDAT", "IEND"}},
        {"16-bit with significant bits",
         "\x89PNG\r\n\x1a\n" + testing::png_chunk("IHDR", ihdr16) + testing::png_chunk("sBIT", "\x0C\x0C\x0C") + rest,
         {"IHDR", "sBIT", "IDAT", "IEND"}},
        {"a damaged ancillary chunk is dropped, as decoders drop it",
         testing::png_with_extra_chunks(true),
         {"IHDR", "gAMA", "cHRM", "IDAT", "IEND"}},
        {"an animation",
         png({testing::png_chunk("acTL", std::string("\0\0\0\x01\0\0\0\0", 8)),
              testing::png_chunk("fcTL", std::string(26, '\0'))}),
         {"IHDR", "acTL", "fcTL", "IDAT", "IEND"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrippedPicture s = strip_to_rendering(c.in);
        ASSERT_TRUE(s.bytes);
        EXPECT_EQ(testing::chunk_types(*s.bytes), c.kept);
        EXPECT_EQ(s.bytes->find("Ana Souza"), std::string::npos);
        EXPECT_EQ(testing::png_image_data(*s.bytes), testing::png_image_data(c.in));
    }
    // The capital A of ABCD marks a chunk that a decoder must understand, so dropping it could
    // change the picture and the whole file is refused. The bad CRC replaces the 4 bytes after 8 +
    // 21, where IHDR's data ends. Taking 12 bytes off the end removes exactly IEND.
    struct Refused {
        const char* name;
        std::string in;
        StripRefusal why;
    } refused[] = {
        {"an unknown critical chunk", png({testing::png_chunk("ABCD", "?")}), StripRefusal::UnknownCriticalChunk},
        {"a bad CRC on IHDR", plain.substr(0, 8 + 21) + std::string(4, '\0') + rest, StripRefusal::Damaged},
        {"cut short", plain.substr(0, plain.size() - 12), StripRefusal::Truncated},
        {"a GIF cut short", "GIF89a", StripRefusal::Damaged},
        {"not a picture", "RIFF", StripRefusal::NotAPicture},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        StrippedPicture s = strip_to_rendering(r.in);
        EXPECT_FALSE(s.bytes);
        EXPECT_EQ(s.refusal, r.why);
    }
}

std::string le32(std::size_t n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
            static_cast<char>(n >> 24 & 0xFF)};
}

// The size field holds the unpadded length, and an odd payload gets one NUL after it: 3 bytes are
// written with size 3 and take 8 + 3 + 1 = 12.
std::string riff_chunk(const std::string& type, const std::string& payload) {
    return type + le32(payload.size()) + payload + (payload.size() & 1 ? std::string(1, '\0') : "");
}

// The container size leaves out the first 8 bytes but counts the four letters WEBP, hence the 4.
std::string webp(const std::string& chunks) { return "RIFF" + le32(chunks.size() + 4) + "WEBP" + chunks; }

// The chunk types of a WebP, in order.
std::vector<std::string> webp_chunks(const std::string& file) {
    std::vector<std::string> out;
    // The first chunk starts at 12, after RIFF, the size and WEBP.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        out.push_back(file.substr(at, 4));
        // Reads only the two low bytes of the size, enough for chunks below 64 KB such as those
        // built here.
        std::size_t size = static_cast<unsigned char>(file[at + 4]) | static_cast<unsigned char>(file[at + 5]) << 8;
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(ImageStripper, WebpKeepsWhatDrawsIt) {
    // Extended header: ICC, alpha, EXIF and XMP flagged; a 1 x 1 canvas.
    const std::string vp8x = riff_chunk("VP8X", std::string("\x3C\0\0\0\0\0\0\0\0\0", 10));
    const std::string drawing = riff_chunk("ICCP", testing::tiny_icc_profile("Perfil")) + riff_chunk("ALPH", "a") +
                                riff_chunk("VP8L", "pixels");
    const std::string exif = riff_chunk("EXIF", tiff_orientation_and_artist());
    const std::string xmp = riff_chunk("XMP ", "<x:xmpmeta>Ana Souza</x:xmpmeta>");
    // The header starts with flags 0x3C: 0x20 for ICC, 0x10 for alpha, 0x08 for EXIF and 0x04 for
    // XMP. They must match the chunks left: without XMP they become 0x38, and without EXIF as well
    // 0x30.
    struct Case {
        const char* name;
        std::string in;
        std::vector<std::string> kept;
        unsigned flags;  // the extended header's flags after cleaning
    } cases[] = {
        {"EXIF with an orientation, XMP and an unknown chunk",
         webp(vp8x + drawing + exif + xmp + riff_chunk("ABCD", "Ana Souza")),
         {"VP8X", "ICCP", "ALPH", "VP8L", "EXIF"},
         0x38},
        {"EXIF that starts with its JPEG header",
         webp(vp8x + drawing + riff_chunk("EXIF", std::string("Exif\0\0", 6) + tiff_orientation_and_artist())),
         {"VP8X", "ICCP", "ALPH", "VP8L", "EXIF"},
         0x38},
        {"XMP alone", webp(vp8x + drawing + xmp), {"VP8X", "ICCP", "ALPH", "VP8L"}, 0x30},
        {"a simple WebP with bytes after its container", webp(riff_chunk("VP8 ", "pixels")) + "Ana Souza", {"VP8 "}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrippedPicture s = strip_to_rendering(c.in);
        ASSERT_TRUE(s.bytes);
        EXPECT_EQ(webp_chunks(*s.bytes), c.kept);
        EXPECT_EQ(s.bytes->find("Ana Souza"), std::string::npos);
        // The container size at offset 4 plus its 8 header bytes must equal the file length, so
        // nothing may follow the container and the size must have been updated.
        EXPECT_EQ(s.bytes->size(), 8 + static_cast<unsigned char>((*s.bytes)[4]) +
                                       (static_cast<std::size_t>(static_cast<unsigned char>((*s.bytes)[5])) << 8));
        // Zero means a simple WebP with no extended header to look at. Otherwise the flags are at
        // 12 + 8 = 20, the first payload byte of VP8X.
        if (c.flags) {
            EXPECT_EQ(static_cast<unsigned char>((*s.bytes)[20]), c.flags);
        }
        EXPECT_NE(s.bytes->find("pixels"), std::string::npos);
        EXPECT_EQ(strip_to_rendering(*s.bytes).bytes, s.bytes);
    }
    // The orientation stays, alone.
    std::string turned = *strip_to_rendering(cases[0].in).bytes;
    // Searches from the end, where the EXIF chunk is, and skips its type and size to reach the
    // TIFF.
    EXPECT_EQ(tiff::orientation(turned.substr(turned.rfind("EXIF") + 8)), 6);

    // The RIFF size still promises the 3 missing bytes.
    std::string whole = webp(vp8x + drawing + exif);
    EXPECT_EQ(strip_to_rendering(whole.substr(0, whole.size() - 3)).refusal, StripRefusal::Truncated);
}

// A little-endian TIFF page of 2 x 1 grey pixels in two strips, with what
// `extra` adds (entries sorted by the caller after the pixel ones).
std::string grey_tiff(const std::vector<std::string>& extra = {}, const std::string& tail = "") {
    auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
        std::string e{static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8), static_cast<char>(type), 0};
        return e + le32(count) + le32(value);
    };
    // A value of up to four bytes sits in the entry itself, a longer one at the offset given. The
    // two strip offsets (273) need 8 bytes, so 8 is a position; the two strip lengths (279) are
    // SHORTs and fit, so 0x00010001 means 1 and 1.
    std::vector<std::string> entries = {
        entry(256, 3, 1, 2), entry(257, 3, 1, 1), entry(258, 3, 1, 8),
        entry(259, 3, 1, 1), entry(262, 3, 1, 1), entry(273, 4, 2, 8),
        entry(277, 3, 1, 1), entry(278, 3, 1, 1), entry(279, 3, 2, 0x00010001),
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    // Header, the two strip offsets (at 8) then the strips' bytes, then the directory.
    std::string head = std::string("II*\0", 4);
    // The offsets fill bytes 8 to 15, which puts the one-byte strips at 16 and 17.
    std::string data = le32(16) + le32(17) + "\x40\x80" + "\0\0" + tail;
    // Calculated, since the directory comes after a tail of varying length.
    std::size_t directory = 8 + data.size();
    std::string dir{static_cast<char>(entries.size()), 0};
    for (const auto& e : entries) dir += e;
    return head + le32(directory) + data + dir + le32(0);
}

// 1000 strips, each the file's first 8000 bytes: 8 MB rebuilt from 8 KB.
std::string strips_over_the_same_bytes() {
    std::string offsets, lengths;
    for (int i = 0; i < 1000; ++i) offsets += le32(0), lengths += le32(8000);
    auto entry = [](unsigned tag, unsigned count, unsigned value) {
        return std::string{static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8), 4, 0} + le32(count) +
               le32(value);
    };
    // The offsets start at 8, the lengths at 8 + 4000 = 4008 and the directory at 8008. Each strip
    // lies within the file, so a range check on single strips finds nothing wrong; only their sum
    // shows the growth.
    return std::string("II*\0", 4) + le32(8008) + offsets + lengths + std::string("\x02\0", 2) + entry(273, 1000, 8) +
           entry(279, 1000, 4008) + le32(0);
}

TEST(ImageStripper, TiffKeepsItsPixelsAndTheirDescription) {
    auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
        std::string e{static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8), static_cast<char>(type), 0};
        return e + le32(count) + le32(value);
    };
    // An Artist and XMP pointing into the bytes after the strips (at 20).
    std::string tagged = grey_tiff({entry(274, 3, 1, 6), entry(315, 2, 10, 20), entry(700, 1, 9, 30)},
                                   std::string("Ana Souza\0") + "<x>Ana S.");
    StrippedPicture s = strip_to_rendering(tagged);
    ASSERT_TRUE(s.bytes);
    // The shorter text is found in both the Artist and the XMP, so one search covers the two.
    EXPECT_EQ(s.bytes->find("Ana S"), std::string::npos);
    EXPECT_NE(s.bytes->find("\x40\x80"), std::string::npos);  // the strips, byte for byte
    EXPECT_EQ(tiff::orientation(*s.bytes), 6);
    EXPECT_EQ(strip_to_rendering(*s.bytes).bytes, s.bytes);
    EXPECT_TRUE(picture_metadata_kinds(*s.bytes).empty());
    // The orientation adds no kind, though it is among the tags put in.
    EXPECT_EQ(picture_metadata_kinds(tagged), (std::set<PictureKind>{PictureKind::Author, PictureKind::Other}));

    // The first case overwrites bytes 12 to 15, the second strip's offset, with 4000. The next one
    // cuts off the closing link and two entries of 12 bytes while the entry count stays the same.
    // BigTIFF has + (43) where a TIFF has * (42), so it is not recognised as a picture.
    struct Refused {
        const char* name;
        std::string in;
        StripRefusal why;
    } refused[] = {
        {"a strip past the end", grey_tiff().replace(12, 4, le32(4000)), StripRefusal::Truncated},
        {"a directory whose entries run past the end", tagged.substr(0, tagged.size() - 4 - 2 * 12),
         StripRefusal::Truncated},
        {"old-style JPEG tables", grey_tiff({entry(519, 4, 1, 8)}), StripRefusal::Unsupported},
        {"a thousand strips over the same bytes", strips_over_the_same_bytes(), StripRefusal::Unsupported},
        {"BigTIFF", std::string("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16), StripRefusal::NotAPicture},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        StrippedPicture refusal = strip_to_rendering(r.in);
        EXPECT_FALSE(refusal.bytes);
        EXPECT_EQ(refusal.refusal, r.why);
    }
}

// A separate decoder has the last word: the files before and after are decoded by ImageMagick and
// compared pixel by pixel, not through the helpers used above.
TEST(ImageStripper, DecodedPixelsAreIdenticalToImageMagick) {
    TempDir dir;
    std::string photo = with_segment(testing::tiny_jpeg(32, 24, testing::tiny_icc_profile("Perfil")),
                                     exif_with(tiff_orientation_and_artist()), true);
    testing::write_file(dir / "antes.jpg", photo);
    testing::write_file(dir / "depois.jpg", *strip_to_rendering(photo).bytes);
    std::string png = testing::tiny_png(8, 8, {{"Author", "Ana"}});
    testing::write_file(dir / "antes.png", png);
    testing::write_file(dir / "depois.png", *strip_to_rendering(png).bytes);
    std::string gif = testing::tiny_gif(testing::gif_extension(0xFE, "Ana Souza"));
    testing::write_file(dir / "antes.gif", gif);
    testing::write_file(dir / "depois.gif", *strip_to_rendering(gif).bytes);
    // Makes sure the comment was really removed; comparing a file with an unchanged copy of itself
    // would prove nothing.
    ASSERT_NE(gif, *strip_to_rendering(gif).bytes);
    for (const char* ext : {"jpg", "png", "gif"}) {
        SCOPED_TRACE(ext);
        // ImageMagick's compare prints how many pixels differ, on standard error.
        ChildResult r = run_child({"compare", "-metric", "AE", (dir / (std::string("antes.") + ext)).string(),
                                   (dir / (std::string("depois.") + ext)).string(), "null:"},
                                  {}, 60);
        // Both are needed: the status shows that compare ran and found the pictures alike, the
        // text that the count of differing pixels is exactly zero.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "0");
    }
}

}  // namespace
}  // namespace skarvelin

namespace skarvelin {
namespace {

// A HEIF of two images, each with its own EXIF item (heif-enc copies each
// JPEG's), loses both items and nothing moves; a file cut short, or one
// whose item list points outside it, is not rewritten.
TEST(ImageStripper, HeifLosesEveryMetadataItemInPlace) {
    testing::TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_EQ(run_child({"convert", "-size", "32x24", "gradient:red-blue", (dir / name).string()}, {}, 60).status,
                  0);
        // The name is written into each JPEG before encoding, so that both images bring their own
        // EXIF into the HEIF.
        ASSERT_EQ(
            testing::exiftool({"-IFD0:Artist=Ana Souza", "-overwrite_original", "--", (dir / name).string()}).status,
            0);
    }
    ASSERT_EQ(
        run_child({"heif-enc", (dir / "a.jpg").string(), (dir / "b.jpg").string(), "-o", (dir / "r.heic").string()}, {},
                  120)
            .status,
        0);
    std::string heic = testing::read_file(dir / "r.heic");
    auto items = heif::metadata_items(heic);
    ASSERT_TRUE(items);
    // Confirms that the encoder made one item per image. With a single item, a stripper that stops
    // after the first would pass.
    EXPECT_EQ(items->exif.size(), 2u);
    EXPECT_TRUE(picture_metadata_kinds(heic).count(PictureKind::Author));

    StrippedPicture stripped = strip_to_rendering(heic);
    ASSERT_TRUE(stripped.bytes);
    // A HEIF finds its items by file offset. With the size unchanged, the offsets of the image
    // data can stay as they are.
    EXPECT_EQ(stripped.bytes->size(), heic.size());
    EXPECT_EQ(stripped.bytes->find("Ana Souza"), std::string::npos);
    auto left = heif::metadata_items(*stripped.bytes);
    // An unreadable item list also gives an empty result, which must not pass for a list with no
    // metadata left.
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->exif.empty() && left->xmp.empty());
    EXPECT_EQ(strip_to_rendering(*stripped.bytes).bytes, stripped.bytes) << "twice is once";

    // Half a file gives neither a rewritten picture nor a list of items, so a caller cannot
    // mistake a partial reading for a complete one.
    EXPECT_FALSE(strip_to_rendering(heic.substr(0, heic.size() / 2)).bytes);
    EXPECT_FALSE(heif::metadata_items(heic.substr(0, heic.size() / 2)));
}

}  // namespace
}  // namespace skarvelin
