/*
 * Checks the folders, desktop commands and resource roots worked out for each platform, then the
 * logger and the path tokens. Platform, home folder and environment are passed in as values, with
 * env_of in place of the real environment, so the rules of three systems are compared on one
 * machine. The tests that need real files, links or a child process work inside a TempDir of their
 * own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <regex>

#include "infra/crypto/crypto.hpp"
#include "infra/logging/logger.hpp"
#include "infra/platform/app_paths.hpp"
#include "infra/platform/os.hpp"
#include "infra/platform/platform.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Builds a lookup over a fixed set of variables. The map is captured by copy, so the returned
// function stays valid after the argument is gone. A missing name gives nullopt, while a variable
// set to nothing gives an empty string, and callers can tell the two apart.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Platform, PerUserFolders) {
    fs::path home = "/home/ana";
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({})), "/home/ana/.local/share/Skarvelin");
    // A variable that is set but empty counts as unset: the default under the home folder is used,
    // not a path that starts at "/Skarvelin".
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({{"XDG_DATA_HOME", ""}})), "/home/ana/.local/share/Skarvelin");
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({{"XDG_DATA_HOME", "/d"}})), "/d/Skarvelin");
    EXPECT_EQ(log_dir(Platform::Linux, home, env_of({})), "/home/ana/.local/share/Skarvelin/logs");
    EXPECT_EQ(app_data_dir(Platform::MacOS, home, env_of({})), "/home/ana/Library/Application Support/Skarvelin");
    // On macOS the logs have a folder of their own under Library/Logs; on the other two systems
    // they sit in "logs" inside the data folder.
    EXPECT_EQ(log_dir(Platform::MacOS, home, env_of({})), "/home/ana/Library/Logs/Skarvelin");
    EXPECT_EQ(app_data_dir(Platform::Windows, home, env_of({{"LOCALAPPDATA", "/L"}})), "/L/Skarvelin");
    EXPECT_EQ(log_dir(Platform::Windows, home, env_of({})), "/home/ana/AppData/Local/Skarvelin/logs");
}

TEST(Platform, RevealAndOpenCommands) {
    using V = std::vector<std::string>;
    // Commands are argument lists, one string per argument, so spaces in a path need no quoting.
    // The "--" ends the options, so a path that starts with a dash is still read as a path. The
    // outer parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(reveal_command(Platform::MacOS, "/a/b.pdf"), (V{"open", "-R", "--", "/a/b.pdf"}));
    EXPECT_EQ(open_command(Platform::MacOS, "/a/b.pdf"), (V{"open", "--", "/a/b.pdf"}));
    EXPECT_EQ(reveal_command(Platform::Windows, "C:/a/b.pdf"), (V{"explorer", "/select,C:/a/b.pdf"}));
    // The empty list says that there is no command to run for opening a file on Windows.
    EXPECT_EQ(open_command(Platform::Windows, "C:/a/b.pdf"), V{});
    // On Linux the containing folder is opened instead of the file being selected: /a/b.pdf gives
    // /a.
    EXPECT_EQ(reveal_command(Platform::Linux, "/a/b.pdf"), (V{"xdg-open", "/a"}));
    EXPECT_EQ(open_command(Platform::Linux, "/a/b.pdf"), (V{"xdg-open", "/a/b.pdf"}));
}

TEST(Platform, StartDetachedWithoutAShell) {
    TempDir dir;
    // A shell would split this name at the semicolon and run echo; the exact file appears only if
    // the name arrives as one argument.
    fs::path marker = dir / "feito; echo injetado";
    os::start_detached({"touch", marker.string()});
    // The start does not wait for the child, so the test polls for up to 200 times 10 ms, about
    // two seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) ::usleep(10000);
    EXPECT_TRUE(fs::exists(marker));
    // A program that cannot be run is reported to the caller, although the child is detached.
    EXPECT_THROW(os::start_detached({"/nao/existe/programa"}), std::system_error);
}

TEST(AppPaths, SourceCheckoutAndPackage) {
    TempDir dir;
    AppPaths source = resolve_app_paths(dir / "build", dir / "skarvelin");
    EXPECT_FALSE(source.packaged);
    EXPECT_EQ(source.resource_root, dir / "skarvelin");
    EXPECT_EQ(source.dev_root, dir.path());

    fs::create_directories(dir / "usr" / "share" / "skarvelin" / "skarvelin" / "ui");
    // The installed tree beside usr/bin wins over the source root passed in. The package folder is
    // the outer skarvelin, and the resources are the one nested inside it.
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
    // The path is read from the marker without its final newline; the folder it names need not
    // exist.
    EXPECT_EQ(source_root_of_build(dir / "build"), fs::path("/src/checkout/skarvelin"));
    // The search also looks above the starting folder, so a program in build/tests finds the
    // marker in build.
    EXPECT_EQ(source_root_of_build(dir / "build" / "tests"), fs::path("/src/checkout/skarvelin"));
    // Neither installed nor in a build: the program's own folder.
    AppPaths loose = resolve_app_paths(dir / "bin", std::nullopt);
    EXPECT_FALSE(loose.packaged);
    EXPECT_EQ(loose.resource_root, dir / "bin");
}

TEST(Logger, LineFormat) {
    EXPECT_EQ(Logger::format_line(LogLevel::WARNING, "clean falhou para ab12cd34.pdf: FileAccessError",
                                  "2026-01-02 03:04:05,006"),
              "2026-01-02 03:04:05,006 WARNING skarvelin: clean falhou para ab12cd34.pdf: FileAccessError");
}

TEST(Logger, WritesRecordsAtInfoAndAbove) {
    TempDir dir;
    auto logger = make_logger(true, dir / "logs" / "deep");
    logger->log(LogLevel::DEBUG, "escondido");
    logger->info("analyze 0123abcd.jpg");
    logger->error("erro inesperado em clean: RuntimeError", "RuntimeError: boom");
    std::string text = testing::read_file(dir / "logs" / "deep" / "skarvelin.log");
    EXPECT_EQ(text.find("escondido"), std::string::npos);
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO skarvelin: analyze 0123abcd\.jpg\n)"
                    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ERROR skarvelin: erro inesperado em clean: RuntimeError\n)"
                    R"(RuntimeError: boom\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(Logger, RotatesKeepingThreeCopies) {
    TempDir dir;
    auto logger = make_logger(true, dir.path());
    std::string message(10000, 'x');
    // Each record is small beside the limit, so the files fill over many writes and rotate several
    // times, up to the last suffix.
    for (int i = 0; i < 250; ++i) logger->info(message);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"skarvelin.log", "skarvelin.log.1", "skarvelin.log.2", "skarvelin.log.3"}));
    for (const auto& name : names) EXPECT_LT(fs::file_size(dir / name), LOG_ROTATION_SIZE);

    // A record larger than the limit goes whole into an empty file.
    TempDir other;
    auto fresh = make_logger(true, other.path());
    fresh->info(std::string(600000, 'y'));
    EXPECT_GT(fs::file_size(other / "skarvelin.log"), LOG_ROTATION_SIZE);
    EXPECT_FALSE(fs::exists(other / "skarvelin.log.1"));
}

TEST(Logger, UnusableFolderDiscardsSilently) {
    TempDir dir;
    testing::write_file(dir / "arquivo", "x");
    auto logger = make_logger(true, dir / "arquivo" / "logs");
    EXPECT_FALSE(logger->file().has_value());
    EXPECT_NO_THROW(logger->info("nada"));
    EXPECT_FALSE(make_logger(false, dir.path())->file().has_value());
}

// Gives the first 8 hex digits of the SHA-1 of a text, the form redact gives a path that does not
// exist and has no extension.
std::string crypto_token(const std::string& text) { return crypto::sha1_hex(text).substr(0, 8); }

TEST(Redact, SameTokenForEveryPathToTheSameFile) {
    TempDir dir;
    testing::write_file(dir / "Relatório Final.PDF", "x");
    fs::create_symlink(dir / "Relatório Final.PDF", dir / "atalho");
    std::string token = redact(dir / "Relatório Final.PDF");
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{8}\\.pdf"))) << token;
    EXPECT_EQ(token.substr(0, 8), redact(dir / "atalho").substr(0, 8));
    // The "." step names the same file, so the path is normalised before it is hashed and the
    // token does not change.
    EXPECT_EQ(redact(dir / "." / "Relatório Final.PDF"), token);
    EXPECT_EQ(redact("/nao/existe/nome"), crypto_token("/nao/existe/nome"));
}

}  // namespace
}  // namespace skarvelin
