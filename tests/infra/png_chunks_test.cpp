#include "infra/images/png_chunks.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

TEST(PngChunks, FilterTable) {
    std::string png = testing::png_with_extra_chunks();
    EXPECT_EQ(testing::chunk_types(*png_without_extra_chunks(png)),
              (std::vector<std::string>{"IHDR", "gAMA", "cHRM", "sRGB", "IDAT", "IEND"}));
    EXPECT_EQ(png_without_extra_chunks("not a png"), std::nullopt);
    EXPECT_EQ(png_without_extra_chunks(png.substr(0, png.size() - 6)), std::nullopt);  // no IEND
    std::string lying = png;
    lying[8] = '\x7f';  // IHDR claims a length past the end
    EXPECT_EQ(png_without_extra_chunks(lying), std::nullopt);
}

}  // namespace
}  // namespace skarvelin
