/*
 * Exercises the operating-system layer against the real system: files and folders in temporary
 * directories, facts about the running process, and child programs. The two tests that collect a
 * child's output drain its streams with read until they close, and then ask end for the status.
 * Effects that another process brings about are awaited in polling loops, since nothing says when
 * they become visible. The suite needs /proc, sh and touch.
 */
#include "infra/platform/os.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A killed process may linger as a zombie until whoever adopted it collects it.
bool running(int pid) {
    std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is taken. In "42 (sh) Z 1" it is at index 6 and the state letter at index 8.
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(OsFiles, NewOnlyRefusesEveryExistingNameAndNeverFollowsALink) {
    TempDir dir;
    testing::write_file(dir / "existe", "x");
    // The target never exists, so an open that followed this link would create it; the check after
    // the loop would then find it.
    fs::create_symlink(dir / "alvo-ausente", dir / "link-pendente");
    fs::create_symlink(dir / "existe", dir / "link");
    struct Case {
        const char* name;
        bool created;
    } cases[] = {{"novo", true}, {"existe", false}, {"link-pendente", false}, {"link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        os::File file = os::open_for_writing(dir / c.name, os::Creation::NewOnly, ec);
        EXPECT_EQ(static_cast<bool>(file), c.created);
        // The error is set exactly when no file comes back, so a caller may test either one.
        EXPECT_EQ(static_cast<bool>(ec), !c.created);
    }
    EXPECT_FALSE(fs::exists(dir / "alvo-ausente"));
    EXPECT_EQ(testing::read_file(dir / "existe"), "x");
}

TEST(OsFiles, WrittenBytesReadBackAndTheModeIsExact) {
    TempDir dir;
    std::error_code ec;
    {
        os::File file = os::open_for_writing(dir / "a", os::Creation::NewOnly, ec);
        ASSERT_FALSE(ec);
        file.write_all(std::string(200000, 'z') + "fim", ec);
        EXPECT_FALSE(ec);
        // A mode passed at creation is filtered by the umask; one set afterwards is not, which is
        // why 0640 can be expected exactly.
        file.set_mode(0640, ec);
        file.sync(ec);
        file.close(ec);
        EXPECT_FALSE(ec);
    }
    EXPECT_EQ(os::file_mode(dir / "a").mode, 0640u);
    os::File in = os::open_for_reading(dir / "a", ec);
    // Larger than the 200003 bytes written, so surplus bytes would show up in the comparison. A
    // single read may return less than asked, hence the running total; zero ends the loop.
    std::string back(300000, '\0');
    std::size_t total = 0;
    while (std::size_t n = in.read(back.data() + total, back.size() - total, ec)) total += n;
    EXPECT_EQ(back.substr(0, total), std::string(200000, 'z') + "fim");

    os::open_for_reading(dir / "ausente", ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(os::file_mode(dir / "ausente").exists);
}

TEST(OsFiles, PrivateTemporaryFolderIsNewAndOnlyTheUsers) {
    std::error_code ec;
    fs::path a = os::make_private_temp_folder("skarvelin-teste-", ec);
    ASSERT_FALSE(ec);
    fs::path b = os::make_private_temp_folder("skarvelin-teste-", ec);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), os::temp_folder());
    // The 16 characters of the prefix are followed by six generated ones, 22 in all.
    EXPECT_EQ(a.filename().string().size(), std::string("skarvelin-teste-").size() + 6);
    EXPECT_EQ(os::file_mode(a).mode, 0700u);
    os::make_folder(a, ec);
    // Unlike fs::create_directory, an existing folder is an error here, so success means that this
    // call made it.
    EXPECT_EQ(ec, std::errc::file_exists);
    fs::remove(a);
    fs::remove(b);
}

TEST(OsProgram, KnowsItselfAndItsProcesses) {
    auto exe = os::executable_path();
    ASSERT_TRUE(exe);
    // Tied to the name of the test binary: renaming that target breaks this check.
    EXPECT_EQ(exe->filename(), "infra_tests");
    EXPECT_EQ(os::process_id(), ::getpid());
    EXPECT_FALSE(os::process_gone(os::process_id()));
    // Zero names no single process (to kill it means the caller's own group), and it must not be
    // reported as gone.
    EXPECT_FALSE(os::process_gone(0));
    EXPECT_TRUE(os::standard_stream_open(2));
    // One year after the epoch is midnight UTC on 1 January 1971, which is still 1970 in zones
    // west of Greenwich.
    std::tm t = os::local_time(86400 * 365);
    EXPECT_TRUE(t.tm_year == 70 || t.tm_year == 71);
}

TEST(OsChild, StatusOutputAndBothStreamsComeBack) {
    struct Case {
        std::string script;
        // An ordinary exit gives its code; death by a signal gives the negated signal number, so
        // SIGTERM, 15, becomes -15.
        int status;
        std::string out, err;
    } cases[] = {
        {"printf dito; printf erro >&2; exit 3", 3, "dito", "erro"},
        {"exit 0", 0, "", ""},
        {"kill -TERM $$", -SIGTERM, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        os::Child child({"sh", "-c", c.script}, {}, false);
        std::string got[2];
        // Reading goes on until both streams close rather than until the process exits, because
        // output can still wait in a pipe after the exit.
        while (child.stream_open(os::Stream::Out) || child.stream_open(os::Stream::Err))
            for (auto& chunk : child.read(std::chrono::milliseconds(1000)))
                got[chunk.stream == os::Stream::Out ? 0 : 1] += chunk.bytes;
        while (!child.exited()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(child.end(), c.status);
        // Asked twice on purpose: the system hands out an exit status once, so end has to remember
        // it.
        EXPECT_EQ(child.end(), c.status);
        EXPECT_EQ(got[0], c.out);
        EXPECT_EQ(got[1], c.err);
    }
}

TEST(OsChild, InputReachesTheChildAndTheOverlayReplacesVariables) {
    os::Child child({"sh", "-c", "read linha; printf '%s:%s' \"$linha\" \"$SKARVELIN_TESTE\""},
                    {{"SKARVELIN_TESTE", "sobreposto"}}, true);
    // The newline completes the shell's read. The constructor's last argument is true here, where
    // input is written, and false in the tests that write none.
    EXPECT_TRUE(child.write_input("olá\n"));
    child.close_input();
    std::string out;
    while (child.stream_open(os::Stream::Out))
        for (auto& chunk : child.read(std::chrono::milliseconds(1000)))
            if (chunk.stream == os::Stream::Out) out += chunk.bytes;
    EXPECT_EQ(out, "olá:sobreposto");
    EXPECT_EQ(child.end(), 0);
}

TEST(OsChild, EndingKillsWhatTheChildStartedAndAMissingProgramIsNamed) {
    TempDir dir;
    fs::path pid_file = dir / "neto";
    {
        os::Child child({"sh", "-c", "sleep 30 & echo $! > " + pid_file.string() + "; wait"}, {}, false);
        // The shell creates the file before echo writes to it, so existence alone could yield an
        // empty pid.
        while (!fs::exists(pid_file) || testing::read_file(pid_file).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(child.read(std::chrono::milliseconds(0)).empty());
        // The shell is still waiting for its sleep, so end has to kill it and reports the signal.
        EXPECT_EQ(child.end(), -SIGKILL);
    }
    int grandchild = std::stoi(testing::read_file(pid_file));
    // Allows the grandchild about one second to disappear.
    for (int i = 0; i < 200 && running(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(running(grandchild));
    EXPECT_THROW(os::Child({"/nao/existe/programa"}, {}, false), os::ChildNotFound);
}

TEST(OsChild, StartDetachedWithoutAShell) {
    TempDir dir;
    // A shell would split this name at the semicolon and touch only "feito", leaving the marker
    // missing.
    fs::path marker = dir / "feito; echo injetado";
    os::start_detached({"touch", marker.string()});
    // A detached program leaves no handle to wait on, so the file is polled for about two seconds.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) ::usleep(10000);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_THROW(os::start_detached({"/nao/existe/programa"}), std::system_error);
    // Nothing to start is an error, not a silent success; only Windows has a
    // shell that opens a file by its type.
    EXPECT_THROW(os::start_detached({}), std::system_error);
    EXPECT_THROW(os::shell_open(marker), std::system_error);
}

}  // namespace
}  // namespace skarvelin
