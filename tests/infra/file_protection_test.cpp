#include "infra/filesystem/file_protection.hpp"

#include <gtest/gtest.h>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(Protection, LockRulesPerPlatform) {
    FileStatusBits writable{true, 0644, 0};
    FileStatusBits read_only{true, 0444, 0};
    FileStatusBits finder_locked{true, 0644, UF_IMMUTABLE_FLAG};
    FileStatusBits system_locked{true, 0644, SF_IMMUTABLE_FLAG};
    EXPECT_FALSE(is_locked(Platform::Linux, read_only));
    EXPECT_TRUE(is_locked(Platform::Windows, read_only));
    EXPECT_FALSE(is_locked(Platform::Windows, writable));
    EXPECT_TRUE(is_locked(Platform::MacOS, finder_locked));
    EXPECT_TRUE(is_locked(Platform::MacOS, system_locked));
    EXPECT_FALSE(is_locked(Platform::MacOS, read_only));
    EXPECT_FALSE(is_locked(Platform::Windows, FileStatusBits{}));

    TempDir dir;
    testing::write_file(dir / "ro", "x");
    fs::permissions(dir / "ro", fs::perms::owner_read);
    EXPECT_FALSE(is_locked(dir / "ro"));
    unlock(dir / "ro");
    EXPECT_NE(fs::status(dir / "ro").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_NO_THROW(unlock(dir / "missing"));
}

}  // namespace
}  // namespace skarvelin
