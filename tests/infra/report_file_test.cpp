/*
 * Checks that line feeds become CR LF for Windows and stay as they are for Linux and macOS.
 */
#include "infra/filesystem/report_file.hpp"

#include <gtest/gtest.h>

namespace skarvelin {
namespace {

TEST(ReportFile, LineEndsFollowThePlatform) {
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::Windows), "a\r\nb\r\n");
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::Linux), "a\nb\n");
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::MacOS), "a\nb\n");
}

}  // namespace
}  // namespace skarvelin
