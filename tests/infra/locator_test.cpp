/*
 * Checks how the ExifTool program is found and how it is to be started. candidates lists the paths
 * to try in order, and locate returns the first that is a file, together with its interpreter.
 * interpreter_for and env_for are also tested alone, with the platform passed as an argument so
 * that rules for other systems can be checked on one machine.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "infra/exiftool_locator/exiftool_locator.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
using Paths = std::vector<std::filesystem::path>;

// The override comes first and the development folder last, with the packaged locations between
// them in an order that depends on the platform. When packaged is false those middle entries
// disappear, and an empty override adds no entry, which leaves one path.
TEST(Locator, CandidateOrderPerPlatform) {
    LocatorContext c;
    c.override_path = "/o/exiftool";
    c.executable_dir = "/app/bin";
    c.resource_dir = "/app/res";
    c.dev_root = "/dev";

    c.packaged = true;
    c.platform = Platform::MacOS;
    EXPECT_EQ(candidates(c),
              (Paths{"/o/exiftool", "/app/bin/exiftool_complete/exiftool", "/app/Frameworks/exiftool_complete/exiftool",
                     "/app/Resources/exiftool_complete/exiftool", "/app/res/exiftool_complete/exiftool",
                     "/dev/vendor/exiftool_complete/exiftool"}));
    c.platform = Platform::Windows;
    EXPECT_EQ(candidates(c),
              (Paths{"/o/exiftool", "/app/res/exiftool_complete/exiftool.exe",
                     "/app/bin/_internal/exiftool_complete/exiftool.exe", "/app/bin/exiftool_complete/exiftool.exe",
                     "/dev/vendor/exiftool_complete/exiftool.exe"}));
    c.platform = Platform::Linux;
    EXPECT_EQ(candidates(c),
              (Paths{"/o/exiftool", "/app/res/exiftool_complete/exiftool", "/dev/vendor/exiftool_complete/exiftool"}));
    c.packaged = false;
    c.override_path = "";
    EXPECT_EQ(candidates(c), (Paths{"/dev/vendor/exiftool_complete/exiftool"}));
}

// A name ending in .exe, in upper or lower case, starts by itself on Linux. On Windows no
// interpreter is given even without that ending, and macOS uses the full path of the system's
// perl.
TEST(Locator, InterpreterChoice) {
    EXPECT_EQ(interpreter_for(Platform::Linux, "/x/EXIFTOOL.EXE"), std::vector<std::string>{});
    EXPECT_EQ(interpreter_for(Platform::Linux, "/x/exiftool"), std::vector<std::string>{"perl"});
    EXPECT_EQ(interpreter_for(Platform::MacOS, "/x/exiftool"), std::vector<std::string>{"/usr/bin/perl"});
    EXPECT_EQ(interpreter_for(Platform::Windows, "C:/x/exiftool"), std::vector<std::string>{});
}

TEST(Locator, Perl5LibFromTheFoundFolder) {
    TempDir dir;
    // Without a lib/perl5 folder no variable is set at all.
    EXPECT_TRUE(env_for(Platform::Linux, dir.path()).empty());
    std::filesystem::create_directories(dir / "lib" / "perl5");
    auto env = env_for(Platform::Linux, dir.path());
    EXPECT_EQ(env, (std::map<std::string, std::string>{{"PERL5LIB", (dir / "lib" / "perl5").string()}}));
    std::filesystem::create_directories(dir / "lib" / "perl5" / "darwin-thread-multi-2level");
    // The architecture folder is added after the main one only if it exists. The separator follows
    // the platform argument, so Windows gets a semicolon even when the test runs elsewhere.
    EXPECT_EQ(env_for(Platform::Windows, dir.path()).at("PERL5LIB"),
              (dir / "lib" / "perl5").string() + ";" + (dir / "lib" / "perl5" / "darwin-thread-multi-2level").string());
}

TEST(Locator, OverrideWinsAndMissingOverrideKeepsSearching) {
    TempDir dir;
    std::filesystem::create_directories(dir / "vendor" / "exiftool_complete");
    testing::write_file(dir / "vendor" / "exiftool_complete" / "exiftool", "#!perl");
    testing::write_file(dir / "mine.exe", "x");
    LocatorContext c;
    c.dev_root = dir.path();
    c.override_path = (dir / "mine.exe").string();
    ExifToolLocation found = locate(c);
    EXPECT_EQ(found.path, dir / "mine.exe");
    EXPECT_TRUE(found.interpreter.empty());

    // An override that does not exist is passed over without an error, and the search goes on to
    // the development folder.
    c.override_path = (dir / "missing").string();
    found = locate(c);
    EXPECT_EQ(found.path, dir / "vendor" / "exiftool_complete" / "exiftool");
    EXPECT_EQ(found.interpreter, std::vector<std::string>{"perl"});
}

TEST(Locator, RelativeOverrideIsStartedByItsAbsolutePath) {
    TempDir dir;
    testing::write_file(dir / "rel.exe", "x");
    std::filesystem::path before = std::filesystem::current_path();
    // The relative name resolves against the current folder, so locate has to run while this one
    // is in force. The old folder is put back before the checks, so a failure in them does not
    // affect later tests.
    std::filesystem::current_path(dir.path());
    LocatorContext c;
    c.dev_root = dir.path();
    c.override_path = "rel.exe";
    ExifToolLocation found = locate(c);
    std::filesystem::current_path(before);
    // A bare name would be looked up on PATH when started.
    EXPECT_EQ(found.path, dir / "rel.exe");
    EXPECT_TRUE(found.path.is_absolute());
}

TEST(Locator, NothingFoundListsEveryCandidate) {
    TempDir dir;
    // The path exists but is a folder, so existence alone is not enough to be chosen. It still
    // appears in the error message, which lists the paths tried in search order.
    std::filesystem::create_directories(dir / "vendor" / "exiftool_complete" / "exiftool");  // a folder: skipped
    LocatorContext c;
    c.dev_root = dir.path();
    c.override_path = "/nao/existe";
    try {
        locate(c);
        FAIL();
    } catch (const ExifToolError& e) {
        EXPECT_EQ(std::string(e.what()), "ExifTool não encontrado. Procurado em: /nao/existe, " +
                                             (dir / "vendor" / "exiftool_complete" / "exiftool").string());
    }
}

}  // namespace
}  // namespace skarvelin
