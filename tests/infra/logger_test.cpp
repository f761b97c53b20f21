/*
 * Runs the logger against real files in temporary folders and checks the tokens that redact makes
 * from paths. Each test that writes a log builds its own TempDir and logger, so records and
 * rotated copies from one test cannot reach another. The token of a missing path is compared with
 * a hash computed here.
 */
#include "infra/logging/logger.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "infra/crypto/crypto.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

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
    // The logger is still alive here, so both records must already be in the file, not held in a
    // buffer.
    std::string text = testing::read_file(dir / "logs" / "deep" / "skarvelin.log");
    EXPECT_EQ(text.find("escondido"), std::string::npos);
    // regex_match must cover the whole text, so an extra line fails. The error's detail follows
    // its record on a line with no timestamp.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO skarvelin: analyze 0123abcd\.jpg\n)"
                    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} ERROR skarvelin: erro inesperado em clean: RuntimeError\n)"
                    R"(RuntimeError: boom\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(Logger, RotatesKeepingThreeCopies) {
    TempDir dir;
    auto logger = make_logger(true, dir.path());
    std::string message(10000, 'x');
    // This logs over 2.5 million bytes. Four files below the limit, which is itself under 600000,
    // hold less than 2.4 million, so the oldest records must be gone.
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
    // A regular file stands where a parent folder is needed, so the log folder cannot be created.
    testing::write_file(dir / "arquivo", "x");
    auto logger = make_logger(true, dir / "arquivo" / "logs");
    EXPECT_FALSE(logger->file().has_value());
    EXPECT_NO_THROW(logger->info("nada"));
    EXPECT_FALSE(make_logger(false, dir.path())->file().has_value());
}

std::string crypto_token(const std::string& text) { return crypto::sha1_hex(text).substr(0, 8); }

TEST(Redact, SameTokenForEveryPathToTheSameFile) {
    TempDir dir;
    testing::write_file(dir / "Relatório Final.PDF", "x");
    fs::create_symlink(dir / "Relatório Final.PDF", dir / "atalho");
    std::string token = redact(dir / "Relatório Final.PDF");
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{8}\\.pdf"))) << token;
    // Only the hash part is compared, because the link's own name has no extension.
    EXPECT_EQ(token.substr(0, 8), redact(dir / "atalho").substr(0, 8));
    EXPECT_EQ(redact(dir / "." / "Relatório Final.PDF"), token);
    EXPECT_EQ(redact("/nao/existe/nome"), crypto_token("/nao/existe/nome"));
}

}  // namespace
}  // namespace skarvelin
