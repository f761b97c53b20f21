/*
 * Checks how the program's folder and an optional source root settle where resources are read
 * from: a checkout, an installed tree or the program's own folder. Paths are built under a fresh
 * TempDir, so what exists there is only what the test has made.
 */
#include "infra/platform/app_paths.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(AppPaths, SourceCheckoutAndPackage) {
    TempDir dir;
    AppPaths source = resolve_app_paths(dir / "build", dir / "skarvelin");
    EXPECT_FALSE(source.packaged);
    EXPECT_EQ(source.resource_root, dir / "skarvelin");
    EXPECT_EQ(source.dev_root, dir.path());

    // This folder marks an installed tree, reached from usr/bin through usr/share. It wins
    // although a source root is passed as well.
    fs::create_directories(dir / "usr" / "share" / "skarvelin" / "skarvelin" / "ui");
    AppPaths package = resolve_app_paths(dir / "usr" / "bin", "/src/skarvelin");
    EXPECT_TRUE(package.packaged);
    EXPECT_EQ(package.package_resource_dir, dir / "usr" / "share" / "skarvelin");
    EXPECT_EQ(package.resource_root, dir / "usr" / "share" / "skarvelin" / "skarvelin");
}

TEST(AppPaths, BuildMarkerNamesTheCheckout) {
    TempDir dir;
    fs::create_directories(dir / "build" / "tests");
    EXPECT_EQ(source_root_of_build(dir / "build" / "tests"), std::nullopt);
    testing::write_file(dir / "build" / SOURCE_MARKER, "/src/checkout/skarvelin\n");
    EXPECT_EQ(source_root_of_build(dir / "build"), fs::path("/src/checkout/skarvelin"));
    // The marker lies one folder up, so the search climbs from build/tests to build.
    EXPECT_EQ(source_root_of_build(dir / "build" / "tests"), fs::path("/src/checkout/skarvelin"));
    // Neither installed nor in a build: the program's own folder.
    AppPaths loose = resolve_app_paths(dir / "bin", std::nullopt);
    EXPECT_FALSE(loose.packaged);
    EXPECT_EQ(loose.resource_root, dir / "bin");
}

}  // namespace
}  // namespace skarvelin
