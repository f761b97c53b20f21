#include "infra/images/png_chunks.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

TEST(PngChunks, ReadsEveryChunkToIendAndChecksCrcs) {
    std::string png = testing::png_with_extra_chunks(true);
    auto chunks = png::read(png);
    ASSERT_TRUE(chunks);
    std::vector<std::string> types;
    for (const auto& c : *chunks) types.emplace_back(c.type);
    EXPECT_EQ(types, testing::chunk_types(png));
    for (const auto& c : *chunks) {
        EXPECT_EQ(c.critical, c.type == "IHDR" || c.type == "IDAT" || c.type == "IEND") << c.type;
        EXPECT_EQ(c.whole.size(), c.data.size() + 12);
    }
    // The fixture damages one ancillary chunk's checksum.
    EXPECT_EQ(std::count_if(chunks->begin(), chunks->end(), [](const png::Chunk& c) { return !c.crc_ok; }), 1);

    EXPECT_EQ(png::read("not a png"), std::nullopt);
    EXPECT_EQ(png::read(png.substr(0, png.size() - 6)), std::nullopt);  // no IEND
    std::string lying = png;
    lying[8] = '\x7f';  // IHDR claims a length past the end
    EXPECT_EQ(png::read(lying), std::nullopt);
}

// One list says what draws a PNG: the analysis counts what it leaves out as
// metadata, and the stripper drops exactly that.
TEST(PngChunks, RenderingChunksAreOneList) {
    for (const char* type : {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "iCCP", "gAMA", "pHYs", "acTL", "fdAT"})
        EXPECT_TRUE(png::is_rendering(type)) << type;
    for (const char* type : {"tEXt", "iTXt", "zTXt", "eXIf", "tIME", "sPLT", "prVt", "caBX"})
        EXPECT_FALSE(png::is_rendering(type)) << type;
}

}  // namespace
}  // namespace skarvelin
