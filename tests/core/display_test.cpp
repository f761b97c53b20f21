/*
 * Checks how raw metadata becomes the text that a user reads: values through display, tag names
 * through humanize_tag and coordinates through format_gps. Each function is called on its own,
 * with no fixture and no state between the cases.
 */
#include "core/display.hpp"

#include <gtest/gtest.h>

namespace skarvelin {
namespace {

// Lists are joined with commas and maps with semicolons, also when nested. Each line-break
// character becomes one space, so \r\n leaves two, and the ends are trimmed, no-break spaces
// included.
TEST(Display, ValuesAsShown) {
    struct Case {
        RawValue value;
        const char* shown;
    } cases[] = {
        {RawValue(RawList{RawValue(1), RawValue(2.0), RawValue("a")}), "1, 2, a"},
        {RawValue(RawMap{{"a", RawValue(1)}, {"b", RawValue(RawList{RawValue(2), RawValue(3)})}}), "a: 1; b: 2, 3"},
        {RawValue("linha 1\r\nlinha 2"), "linha 1  linha 2"},
        {RawValue(72.0), "72"},
        {RawValue(-0.0), "0"},
        {RawValue(true), "True"},
        {RawValue(false), "False"},
        {RawValue(0.003), "0.003"},
        {RawValue(0.1), "0.1"},
        {RawValue(1e-05), "1e-05"},
        {RawValue(2.5e-07), "2.5e-07"},
        {RawValue(0.0001), "0.0001"},
        {RawValue(12.57), "12.57"},
        {RawValue(-3.25), "-3.25"},
        {RawValue(static_cast<std::int64_t>(-42)), "-42"},
        {RawValue("  \t espaços \u00a0"), "espaços"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(display(c.value), c.shown);
    }
}

// The limit counts code points, not bytes, and includes the ellipsis: 600 two-byte letters come
// out as 499 and the "…".
TEST(Display, CutsLongValuesTo500CodePoints) {
    std::string long_value;
    for (int i = 0; i < 600; ++i) long_value += "é";
    std::string shown = display(RawValue(long_value));
    std::string expected;
    for (int i = 0; i < 499; ++i) expected += "é";
    EXPECT_EQ(shown, expected + "…");
}

// A space goes in where a capital follows a small letter or a digit, so GPSLatitude stays whole.
TEST(Display, HumanizeTag) {
    EXPECT_EQ(humanize_tag("XMP-xmp:CreatorTool"), "Creator Tool");
    EXPECT_EQ(humanize_tag("ExifIFD:ISO"), "ISO");
    EXPECT_EQ(humanize_tag("Composite:GPSLatitude"), "GPSLatitude");
    EXPECT_EQ(humanize_tag("IFD0:Exif2Value"), "Exif2 Value");
    EXPECT_EQ(humanize_tag("NoGroupName"), "No Group Name");
    EXPECT_EQ(humanize_tag("Group:"), "Group:");
}

TEST(Display, FormatGps) {
    // Degrees, minutes and seconds are summed, 22 + 54/60 + 30/3600 = 22.908333, and S or W makes
    // the result negative.
    EXPECT_EQ(format_gps(std::string("22 deg 54' 30.00\" S, 43 deg 11' 47.00\" W")), "-22.908333, -43.196389");
    EXPECT_EQ(format_gps(std::string("0 deg 0' 0.00\" S, 0 deg 0' 0.00\" W")), "-0.000000, -0.000000");
    EXPECT_EQ(format_gps(std::string("23 DEG 33' s, 46 deg e")), "-23.550000, 46.000000");
    EXPECT_EQ(format_gps(std::string("22 deg 54' 30.00\" S")), std::nullopt);
    EXPECT_EQ(format_gps(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace skarvelin
