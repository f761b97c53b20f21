/*
 * Exercises replacing a file through a working file in the same folder, and clearing up what ended
 * processes left behind. New bytes reach the target only on commit, so a failed or abandoned write
 * keeps the old ones. Working names carry their owner's process id, and the sweeps go by it: the
 * tests pair the id of a reaped child with their own.
 */
#include "infra/filesystem/durable_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/text.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Keeps the permission bits with setuid, setgid and sticky but drops the file type, so the
    // result compares directly with 0640.
    return st.st_mode & 07777;
}

// The id of a process that has ended and been reaped.
pid_t dead_pid() {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (pid == 0) ::_exit(0);
    // Until it is reaped, an ended child still holds its id and would look alive to a signal
    // check.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(ReplacementFile, ReplacesWholeAndKeepsThePermissionBits) {
    TempDir dir;
    // No single default mode passes all three rounds, so the bits have to come from the old
    // target.
    for (mode_t mode : {0600, 0640, 0644}) {
        SCOPED_TRACE(mode);
        fs::path target = dir / "alvo.pdf";
        testing::write_file(target, "antigo");
        ::chmod(target.c_str(), mode);
        replace_file(target, "novo conteúdo");
        EXPECT_EQ(testing::read_file(target), "novo conteúdo");
        EXPECT_EQ(mode_of(target), mode);
        EXPECT_EQ(testing::working_files(dir.path()), std::vector<std::string>{});
    }
}

TEST(ReplacementFile, AFailedWriteLeavesTheTargetAndNoWorkingFile) {
    TempDir dir;
    fs::path target = dir / "alvo.docx";
    testing::write_file(target, "original");
    {
        // The limit lies below the 5000 bytes written, so the write fails. It ends with the block,
        // before the checks below.
        testing::FileSizeLimit limit(1000);
        EXPECT_THROW(replace_file(target, std::string(5000, 'x')), fs::filesystem_error);
    }
    EXPECT_EQ(testing::read_file(target), "original");
    EXPECT_EQ(testing::working_files(dir.path()), std::vector<std::string>{});
}

TEST(ReplacementFile, UncommittedIsRemoved) {
    TempDir dir;
    fs::path target = dir / "alvo.pdf";
    testing::write_file(target, "original");
    {
        // No commit follows, so leaving the block must remove the working file.
        ReplacementFile file(target);
        file.write("metade");
        EXPECT_TRUE(fs::exists(file.path()));
    }
    EXPECT_EQ(testing::read_file(target), "original");
    EXPECT_EQ(testing::working_files(dir.path()), std::vector<std::string>{});
}

std::uint64_t bytes_on_disk(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // st_blocks counts units of 512 bytes actually allocated, so holes add nothing, unlike in
    // st_size.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A sparse file of 16 MiB holding a few bytes gives copies of the same bytes
// that take no more room on the disk than the data (a crafted film of 40 KB
// claiming gigabytes must not become gigabytes).
TEST(ReplacementFile, ZerosBecomeHolesAndTheBytesStayTheSame) {
    TempDir dir;
    const std::uint64_t size = 16ull << 20;
    fs::path sparse = dir / "esparso.bin";
    testing::write_file(sparse, "inicio");
    fs::resize_file(sparse, size);
    // On a file system without holes the later size checks would mean nothing, so the test stops
    // here.
    ASSERT_LT(bytes_on_disk(sparse), 1u << 20);

    fs::path written = dir / "escrito.bin";
    {
        ReplacementFile file(written);
        file.write_sparse("inicio");
        const std::string zeros(4 << 20, '\0');
        // Starts after the 6 bytes of "inicio". Three full chunks of 4 MiB follow, then a last one
        // of 4194298 bytes, which ends exactly at 16 MiB.
        for (std::uint64_t at = 6; at < size; at += zeros.size())
            file.write_sparse(std::string_view(zeros).substr(0, std::min<std::uint64_t>(zeros.size(), size - at)));
        // The content ends in zeros, so the full length must hold even when the tail is a hole.
        file.commit();
    }
    fs::path copied = dir / "copiado.bin";
    copy_content(sparse, copied);
    for (const auto& p : {written, copied}) {
        SCOPED_TRACE(p.filename().string());
        EXPECT_EQ(fs::file_size(p), size);
        EXPECT_LT(bytes_on_disk(p), 256u << 10);
        EXPECT_EQ(testing::read_file(p), testing::read_file(sparse));
    }
}

TEST(WorkingNames, FitTheNameLimitAndNameTheirOwner) {
    for (std::size_t length : {10u, 200u, 226u, 250u, 255u}) {
        SCOPED_TRACE(length);
        std::string name = std::string(length - 4, 'a') + ".jpg";
        fs::path hidden = hidden_working_path(fs::path("/pasta") / name);
        std::string hidden_name = hidden.filename().string();
        // The suffix takes 13 bytes of the 255 a name may have, so the hidden name gets at most
        // 242 and the longer names here must be shortened.
        EXPECT_LE(hidden_name.size() + std::string("_exiftool_tmp").size(), 255u);
        EXPECT_EQ(hidden.parent_path(), "/pasta");
        EXPECT_EQ(working_name_owner(hidden_name), ::getpid());
    }
    // Never cut inside a character.
    std::string accented;
    while (accented.size() < 300) accented += "ç";
    // Each "ç" is two bytes in UTF-8. A cut between them would leave a broken character, which
    // sanitizing would change.
    std::string hidden_name = hidden_working_path(fs::path("/p") / accented).filename().string();
    EXPECT_EQ(text::sanitize_utf8(hidden_name), hidden_name);

    EXPECT_EQ(working_name_owner("skarvelin-4242-aB3xYz"), 4242);
    EXPECT_EQ(working_name_owner(".foto.jpg.skarvelin-77-0123abcd.tmp"), 77);
    // The part after the prefix must be a number, otherwise the name has no owner.
    EXPECT_EQ(working_name_owner("skarvelin-test-aB3xYz"), std::nullopt);
    EXPECT_EQ(working_name_owner("foto.jpg"), std::nullopt);
}

TEST(StaleWorkingFiles, OnlyThoseOfEndedOwnersAreSwept) {
    TempDir dir;
    pid_t gone = dead_pid();
    // The two names differ only in the process id, so that alone decides which one goes.
    std::string stale = ".foto.jpg.skarvelin-" + std::to_string(gone) + "-0123abcd.tmp";
    std::string live = ".foto.jpg.skarvelin-" + std::to_string(::getpid()) + "-0123abcd.tmp";
    for (const auto& name : {stale, live, std::string(".outro.tmp"), std::string("foto.jpg")})
        testing::write_file(dir / name, "x");
    sweep_stale_working_files(dir.path());
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / live));
    EXPECT_TRUE(fs::exists(dir / ".outro.tmp"));
    EXPECT_TRUE(fs::exists(dir / "foto.jpg"));
}

TEST(StaleWorkspaces, OnlyThoseOfEndedOwnersAreSwept) {
    fs::path temp = fs::temp_directory_path();
    // The sweep takes no folder, so these must lie in the shared temporary directory rather than
    // in a TempDir.
    fs::path stale = temp / ("skarvelin-" + std::to_string(dead_pid()) + "-Zz9Yy8");
    fs::path live = temp / ("skarvelin-" + std::to_string(::getpid()) + "-Zz9Yy8");
    for (const auto& p : {stale, live}) {
        fs::create_directories(p);
        testing::write_file(p / "foto_clean.jpg", "autor ainda aqui");
    }
    sweep_stale_workspaces();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live / "foto_clean.jpg"));
    // No TempDir owns this folder, so it is removed by hand.
    fs::remove_all(live);
}

}  // namespace
}  // namespace skarvelin
