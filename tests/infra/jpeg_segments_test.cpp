/*
 * Builds small JPEG byte strings by hand and runs them through jpeg::walk, which passes segments
 * to one callback and the remaining data to another. The first test checks the role given to a
 * segment and whether a JFIF header holds a thumbnail. The second checks the result of the walk,
 * which is true for a whole image and false for one that is cut short or is not a JPEG.
 */
#include "infra/images/jpeg_segments.hpp"

#include <gtest/gtest.h>

#include "infra/images/tiff_directory.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

// The two length bytes are big-endian and count themselves but not the marker, hence the + 2. A
// payload of 65 bytes gives 67, written as 0x00 0x43.
std::string app(unsigned marker, const std::string& payload) {
    std::string s{'\xFF', static_cast<char>(marker), static_cast<char>((payload.size() + 2) >> 8),
                  static_cast<char>((payload.size() + 2) & 0xFF)};
    return s + payload;
}

// One rule says what each segment is, for the analysis and the stripper alike.
TEST(JpegSegments, EachSegmentHasOneRole) {
    using R = jpeg::Role;
    // Payloads with a zero byte inside are built with an explicit length, since a plain literal
    // would stop at the first zero. "ICC_PROFILE", its zero and two more bytes make 14.
    struct Case {
        const char* name;
        std::string segment;
        R role;
    } cases[] = {
        {"quantisation table", app(0xDB, std::string(65, '\x01')), R::Rendering},
        {"colour profile", app(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "perfil"), R::Rendering},
        {"Adobe colour transform", app(0xEE, "Adobe" + std::string(7, '\0')), R::Rendering},
        {"JFIF header", app(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14)), R::Jfif},
        {"orientation alone", app(0xE1, tiff::orientation_exif(6)), R::Orientation},
        {"EXIF", app(0xE1, std::string("Exif\0\0", 6) + "II*\0"), R::Metadata},
        {"XMP", app(0xE1, "http://ns.adobe.com/xap/1.0/"), R::Metadata},
        {"ICC-like name elsewhere", app(0xE3, std::string("ICC_PROFILE\0", 12)), R::Metadata},
        {"comment", app(0xFE, "Ana"), R::Metadata},
        {"an extension marker", app(0xF1, "x"), R::Metadata},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string jpeg = "\xFF\xD8" + c.segment + "\xFF\xD9";
        int seen = 0;
        EXPECT_TRUE(jpeg::walk(
            jpeg,
            [&](const jpeg::Segment& s) {
                // The end-of-image marker reaches the callback as a segment too, so it is left out
                // of the count.
                if (s.marker == 0xD9) return;
                EXPECT_EQ(jpeg::role(s), c.role);
                ++seen;
            },
            [](std::string_view) {}));
        // Without this count the role check would pass unnoticed if the walk never reported the
        // segment.
        EXPECT_EQ(seen, 1);
    }
    // The last two header bytes give a 1 by 1 thumbnail, whose single pixel is the three bytes
    // "rgb".
    std::string thumb = app(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\x01\x01", 14) + "rgb");
    jpeg::walk(
        "\xFF\xD8" + thumb + "\xFF\xD9",
        [](const jpeg::Segment& s) { EXPECT_EQ(jpeg::jfif_has_thumbnail(s), s.marker == 0xE0); },
        [](std::string_view) {});
}

TEST(JpegSegments, AWalkEndsOnlyAtTheEndOfImage) {
    std::string photo = testing::tiny_jpeg(16, 8, testing::tiny_icc_profile("Perfil"));
    std::string data;
    EXPECT_TRUE(jpeg::walk(
        photo, [](const jpeg::Segment&) {}, [&](std::string_view d) { data += d; }));
    EXPECT_FALSE(data.empty());
    // In order: the end marker cut off, a cut at byte 40, a start marker with nothing after it,
    // and text with no start marker.
    for (const std::string& broken :
         {photo.substr(0, photo.size() - 2), photo.substr(0, 40), std::string("\xFF\xD8"), std::string("texto")})
        EXPECT_FALSE(jpeg::walk(
            broken, [](const jpeg::Segment&) {}, [](std::string_view) {}));
}

}  // namespace
}  // namespace skarvelin
