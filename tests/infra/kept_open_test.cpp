/*
 * Exercises packages::KeptOpen, a small cache of opened packages keyed by file, using plain
 * strings as the packages. A get reads through the caller's function only when no current copy is
 * held, and take hands the package over and drops it from the cache. The tests count the readings
 * to tell a hit from a miss, and check the limits on bytes and on number of packages.
 */
#include "infra/packages/kept_open.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;

// A "package" that is the file's text; `reads` counts the readings.
struct Counted {
    int reads = 0;
    packages::KeptOpen<std::string>::Read read = [this](const Path& path) {
        ++reads;
        return testing::read_file(path);
    };
};

// The first argument measures a package, here by its text length, and max_bytes is compared with
// that measure.
packages::KeptOpen<std::string> kept(std::size_t max_bytes = 1 << 20, std::size_t max_packages = 4) {
    return packages::KeptOpen<std::string>([](const std::string& s) { return s.size(); }, max_bytes, max_packages);
}

TEST(KeptOpen, AnUnchangedFileIsReadOnceAndAChangedOneAgain) {
    TempDir dir;
    testing::write_file(dir / "a.odt", "primeira");
    auto packages = kept();
    Counted counted;
    EXPECT_EQ(*packages.get(dir / "a.odt", counted.read), "primeira");
    EXPECT_EQ(*packages.get(dir / "a.odt", counted.read), "primeira");
    // The pause lets the file's time move on even where the clock for file times is coarse. Both
    // texts are 8 bytes long, so the size cannot show the change.
    EXPECT_EQ(counted.reads, 1);
    // Same size, written over in place: its times tell it apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testing::write_file(dir / "a.odt", "segunda!");
    EXPECT_EQ(*packages.get(dir / "a.odt", counted.read), "segunda!");
    EXPECT_EQ(counted.reads, 2);
    // Another file put in its place under the same name.
    testing::write_file(dir / "b.odt", "terceira");
    std::filesystem::rename(dir / "b.odt", dir / "a.odt");
    EXPECT_EQ(*packages.get(dir / "a.odt", counted.read), "terceira");
    EXPECT_EQ(counted.reads, 3);
}

TEST(KeptOpen, TakeHandsThePackageOverAndForgetsIt) {
    TempDir dir;
    testing::write_file(dir / "a.docx", "pacote");
    auto packages = kept();
    Counted counted;
    auto held = packages.get(dir / "a.docx", counted.read);
    // The earlier get already read the file, so take is served from the cache and the count stays
    // at 1. The next take finds nothing held and has to read again.
    std::string taken = packages.take(dir / "a.docx", counted.read);
    EXPECT_EQ(taken, "pacote");
    EXPECT_EQ(counted.reads, 1);
    EXPECT_EQ(*held, "pacote");  // still whole for whoever held it: the taker had a copy
    EXPECT_EQ(packages.size(), 0u);
    EXPECT_EQ(packages.take(dir / "a.docx", counted.read), "pacote");
    EXPECT_EQ(counted.reads, 2);
}

TEST(KeptOpen, HoldsAtMostItsBytesAndCountNewestFirst) {
    TempDir dir;
    // Two packages of 4 bytes make 8 and fit in 10. A third would break both limits, with 12 bytes
    // and 3 packages.
    auto packages = kept(/*max_bytes=*/10, /*max_packages=*/2);
    Counted counted;
    for (const char* name : {"a", "b", "c"}) testing::write_file(dir / name, "1234");
    testing::write_file(dir / "grande", "12345678901");  // over max_bytes: never kept
    packages.get(dir / "grande", counted.read);
    EXPECT_EQ(packages.size(), 0u);
    packages.get(dir / "a", counted.read);
    packages.get(dir / "b", counted.read);
    packages.get(dir / "a", counted.read);  // a is the newest again
    packages.get(dir / "c", counted.read);  // b, the oldest, goes
    // One reading each for grande, a, b and c; the second get of a was a hit.
    EXPECT_EQ(counted.reads, 4);
    packages.get(dir / "a", counted.read);
    packages.get(dir / "c", counted.read);
    EXPECT_EQ(counted.reads, 4);
    packages.get(dir / "b", counted.read);
    EXPECT_EQ(counted.reads, 5);
}

// The limit is inclusive: 10 bytes are accepted and 11 are not. A missing file gives false instead
// of throwing.
TEST(KeptOpen, OnlyAFileNoLargerThanWhatIsKeptIsWorthReadingAhead) {
    TempDir dir;
    auto packages = kept(/*max_bytes=*/10);
    testing::write_file(dir / "pequeno", "1234567890");
    testing::write_file(dir / "grande", "12345678901");
    EXPECT_TRUE(packages.worth_reading_ahead(dir / "pequeno"));
    EXPECT_FALSE(packages.worth_reading_ahead(dir / "grande"));
    EXPECT_FALSE(packages.worth_reading_ahead(dir / "ausente"));
}

TEST(KeptOpen, AFileThatCannotBeLookedAtIsReadAndNotKept) {
    TempDir dir;
    auto packages = kept();
    int reads = 0;
    // This reader never opens the path, so it succeeds for a file that does not exist. With no
    // file details to compare later, the result cannot be kept and the second get reads again.
    auto read = [&](const Path&) {
        ++reads;
        return std::string("lido");
    };
    EXPECT_EQ(*packages.get(dir / "ausente", read), "lido");
    EXPECT_EQ(*packages.get(dir / "ausente", read), "lido");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(packages.size(), 0u);
}

}  // namespace
}  // namespace skarvelin
