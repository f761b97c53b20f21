#include "infra/images/tiff_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace skarvelin {
namespace {

// A little-endian TIFF built directory by directory: each directory a list of
// (tag, value) SHORT/LONG entries, placed at the offsets given.
struct Builder {
    std::string b = std::string("II*\0\0\0\0\0", 8);
    void u16(std::size_t at, unsigned v) { b[at] = static_cast<char>(v & 0xFF), b[at + 1] = static_cast<char>(v >> 8); }
    void u32(std::size_t at, std::uint32_t v) { u16(at, v & 0xFFFF), u16(at + 2, v >> 16); }
    void directory(std::uint32_t at, const std::vector<std::pair<unsigned, std::uint32_t>>& entries,
                   std::uint32_t next) {
        b.resize(std::max<std::size_t>(b.size(), at + 2 + 12 * entries.size() + 4), '\0');
        u16(at, static_cast<unsigned>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::size_t e = at + 2 + 12 * i;
            u16(e, entries[i].first), u16(e + 2, 4), u32(e + 4, 1), u32(e + 8, entries[i].second);
        }
        u32(at + 2 + 12 * entries.size(), next);
    }
};

// Every directory once, with how it was reached; loops end the walk.
TEST(TiffDirectory, AWalkReachesPagesAndWhatTheyPointAt) {
    Builder t;
    t.u32(4, 8);
    t.directory(8, {{256, 1}, {0x8769, 100}, {330, 200}}, 50);  // page 1: Exif and a sub-image
    t.directory(50, {{256, 2}, {0x8825, 150}}, 8);              // page 2: GPS, and back to page 1
    t.directory(100, {{0x9003, 0}}, 0);
    t.directory(150, {{2, 0}}, 0);
    t.directory(200, {{256, 3}}, 0);
    std::map<std::uint32_t, tiff::Via> seen;
    tiff::walk(tiff::Reader(t.b), [&](std::uint32_t ifd, tiff::Via via, const auto&) {
        EXPECT_TRUE(seen.emplace(ifd, via).second) << ifd;
    });
    EXPECT_EQ(seen, (std::map<std::uint32_t, tiff::Via>{
                        {8, tiff::PAGE}, {50, tiff::PAGE}, {100, 0x8769}, {150, 0x8825}, {200, 330}}));

    Builder lost;
    lost.u32(4, 0x7FFFFFF0);  // a first directory past the end
    int visits = 0;
    tiff::walk(tiff::Reader(lost.b), [&](auto, auto, const auto&) { ++visits; });
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(tiff::Reader("MM\0\x2B\0\0\0\x08").valid());
}

// A crafted chain of more pages than any real file holds is read only so far,
// and the walk says so.
TEST(TiffDirectory, AWalkStopsAtItsLimitAndSaysSo) {
    for (std::size_t pages : {std::size_t{10}, tiff::MAX_DIRECTORIES + 50}) {
        Builder t;
        t.u32(4, 8);
        for (std::size_t i = 0; i < pages; ++i) {
            auto at = static_cast<std::uint32_t>(8 + 18 * i);
            t.directory(at, {{256, 1}}, i + 1 < pages ? at + 18 : 0);
        }
        std::size_t visits = 0;
        bool whole = tiff::walk(tiff::Reader(t.b), [&](auto, auto, const auto&) { ++visits; });
        EXPECT_EQ(whole, pages <= tiff::MAX_DIRECTORIES);
        EXPECT_EQ(visits, std::min(pages, tiff::MAX_DIRECTORIES));
    }
}

TEST(TiffDirectory, OrientationIsWrittenAndReadAlone) {
    for (int o : {1, 6, 8}) {
        std::string block = tiff::orientation_exif(o);
        EXPECT_TRUE(tiff::orientation_only(block));
        EXPECT_EQ(tiff::orientation(std::string_view(block).substr(tiff::EXIF_HEADER.size())), o);
    }
    Builder t;
    t.u32(4, 8);
    t.directory(8, {{0x0112, 3}, {0x013B, 0}}, 0);
    EXPECT_FALSE(tiff::orientation_only(std::string(tiff::EXIF_HEADER) + t.b));
    EXPECT_EQ(tiff::orientation(std::string("MM\0\x2A\xFF\xFF\xFF\xFF", 8)), std::nullopt);
}

}  // namespace
}  // namespace skarvelin
