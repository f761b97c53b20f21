/*
 * Pins the Portuguese text shown for file sizes and counts.
 */
#include "ui/viewmodels/wording.hpp"

#include <gtest/gtest.h>

namespace skarvelin::ui {
namespace {

// The unit is chosen before rounding: 1048575 bytes is one short of 1 MB, so it shows as 1024,0
// KB. 5 << 40 bytes stays in GB.
TEST(FmtSize, DecimalComma) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},          {1023, "1023 B"},         {1024, "1,0 KB"}, {1536, "1,5 KB"}, {1048575, "1024,0 KB"},
        {1048576, "1,0 MB"}, {5ULL << 40, "5120,0 GB"}};
    for (const auto& c : cases) EXPECT_EQ(fmt_size(c.bytes).toStdString(), c.text);
}

// Zero takes the plural, and a word may be a whole phrase.
TEST(Helpers, CountsAgreeWithTheirWords) {
    EXPECT_EQ(counted(0, "ignorado", "ignorados"), "0 ignorados");
    EXPECT_EQ(counted(1, "ignorado", "ignorados"), "1 ignorado");
    EXPECT_EQ(counted(2, "já estava limpo", "já estavam limpos"), "2 já estavam limpos");
}

}  // namespace
}  // namespace skarvelin::ui
