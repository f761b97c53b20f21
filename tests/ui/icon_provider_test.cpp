/*
 * Checks that the icon provider turns an SVG from a folder into an image of the requested colour
 * and size, and that it reads the file again only when no cached image fits.
 */
#include "ui/icon_provider.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin::ui {
namespace {

using testing::TempDir;

// The square fills the whole view box, so one pixel in the middle is enough to prove the colour.
TEST(IconProvider, CachesPerNameColourAndSize) {
    TempDir dir;
    testing::write_file(dir / "check.svg",
                        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10' "
                        "fill='currentColor'/></svg>");
    IconProvider provider(QString::fromStdString(dir.path().string()));
    QSize size;
    QImage a = provider.requestImage("check/22C55E", &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_EQ(a.pixelColor(12, 12), QColor("#22C55E"));
    provider.requestImage("check/22C55E", &size, QSize(24, 24));
    EXPECT_EQ(provider.files_read(), 1);
    EXPECT_EQ(provider.requestImage("check/22C55E", &size, QSize(32, 32)).size(), QSize(32, 32));
    EXPECT_EQ(provider.files_read(), 2);
    // This asks for neither colour nor size and gets both defaults.
    EXPECT_EQ(provider.requestImage("check", &size, QSize()).pixelColor(5, 5), QColor("#0F172A"));
    EXPECT_EQ(size, QSize(48, 48));
    EXPECT_EQ(provider.requestImage("check/1/2", &size, QSize(0, 10)).size(), QSize(48, 48));
    // The name ends at the first slash, so "../x" names ".." inside the folder.
    QImage outside = provider.requestImage("../../etc/check", &size, QSize(16, 16));
    EXPECT_EQ(outside.pixelColor(8, 8).alpha(), 0);
    QImage absent = provider.requestImage("nada/000000", &size, QSize(16, 16));
    // Alpha 0 at the centre tells an empty image from a drawn one.
    EXPECT_EQ(absent.pixelColor(8, 8).alpha(), 0);
}

}  // namespace
}  // namespace skarvelin::ui
