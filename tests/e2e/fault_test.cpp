// Faults end to end, through the built program: whatever goes wrong (the
// metadata engine, the destination, the disk, a signal, a second run), the
// original keeps its bytes and time, nothing partial or hidden is left where
// the copy was going, and no workspace stays in the temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/exiftool/exiftool_session.hpp"
#include "infra/platform/os.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class Faults : public ::testing::Test {
protected:
    TempDir dir;
    fs::path tmp = dir / "tmp";
    fs::path src = dir / "src";
    fs::path out = dir / "out";
    std::map<std::string, std::string> env;

    struct Snapshot {
        std::string bytes;
        fs::file_time_type time;
    };
    std::map<fs::path, Snapshot> originals;

    void SetUp() override {
        for (const auto& d : {tmp, src, out}) fs::create_directories(d);
        env = {{"HOME", dir.path().string()}, {"TMPDIR", tmp.string()}};
    }

    // The original's time is set in the past, so any touch would show.
    fs::path original(const std::string& name, const std::string& bytes) {
        fs::path p = src / name;
        testing::write_file(p, bytes);
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24));
        originals[p] = {bytes, fs::last_write_time(p)};
        return p;
    }
    fs::path photo() { return original("foto.jpg", testing::jpeg_with_metadata()); }

    void TearDown() override { expect_guarantees(); }

    void expect_guarantees() {
        for (const auto& [path, before] : originals) {
            SCOPED_TRACE(path.string());
            EXPECT_EQ(testing::read_file(path), before.bytes);
            EXPECT_EQ(fs::last_write_time(path), before.time);
        }
        std::error_code ec;
        for (const auto& folder : {src, out})
            for (auto it = fs::recursive_directory_iterator(folder, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                EXPECT_EQ(it->path().filename().string().find(".skarvelin-"), std::string::npos) << it->path();
        if (fs::exists(tmp))
            for (const auto& e : fs::recursive_directory_iterator(tmp, ec))
                ADD_FAILURE() << "left behind: " << e.path();
    }
    // Every file at the destination is a whole copy without the author.
    void expect_only_clean_copies() {
        ExifToolAdapter exiftool{testing::dev_exiftool()};
        for (const auto& e : fs::recursive_directory_iterator(out)) {
            if (!e.is_regular_file()) continue;
            SCOPED_TRACE(e.path().string());
            RawTags tags = exiftool.read(e.path());  // throws on a damaged file
            EXPECT_EQ(testing::tag_text(tags, "IFD0:Artist"), "<absent>");
        }
    }
    std::map<std::string, std::string> with_exiftool(const fs::path& script) {
        auto e = env;
        e["SKARVELIN_EXIFTOOL"] = script.string();
        return e;
    }
};

// A stand-in that reads like ExifTool and does `on_strip` when asked to clean.
// A stand-in ExifTool that runs `on_copy` when it reads a cleaned copy (the
// engine's last step of every clean) and otherwise reads any file as a JPEG
// by Ana Souza.
std::string stand_in(const std::string& on_copy, const fs::path& pid_file = {}) {
    std::string record =
        pid_file.empty() ? "" : "open(my $p, '>', '" + pid_file.string() + "'); print $p $$; close $p;\n";
    return testing::stand_in_exiftool(
        "my @a = @ARGV;\n"
        "if (grep { /_clean\\.[A-Za-z]+$/ } @a) {\n" +
        record + on_copy +
        "\n}\n"
        "if (grep { $_ eq '-FileType' } @a) { print '[{\"SourceFile\":\"x\",\"FileType\":\"JPEG\"}]'; return; }\n"
        "print '[{\"SourceFile\":\"x\",\"IFD0:Artist\":\"Ana Souza\",\"File:MIMEType\":\"image/jpeg\"}]';\n");
}

TEST_F(Faults, AMetadataEngineThatMisbehaves) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"morre ao ler a cópia", stand_in("kill 'SEGV', $$;")},
        {"lixo ao ler", testing::stand_in_exiftool("print \"\\x00\\xff{[ nada disso\";")},
        {"saída enorme", testing::stand_in_exiftool("print '[' . ('x' x (80 * 1024 * 1024));")},
        {"morre ao ler", testing::stand_in_exiftool("print '[{\"SourceFile\":'; exit 3;")},
        {"a cópia ainda tem o autor", stand_in("")},
        {"lixo ao ler a cópia", stand_in("print \"    1 image files updated\\n\"; return;")},
    };
    fs::path input = photo();
    original("doc.pdf", testing::simple_pdf("/Author (Ana Souza)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path script = dir / "exiftool-falho";
        testing::write_file(script, c.script);
        auto r =
            testing::run_program({"clean", input.string(), "-o", (out / "foto.jpg").string()}, with_exiftool(script));
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(out / "foto.jpg"));
        // The batch goes on past the photo and reports it.
        auto b = testing::run_program({"batch", src.string(), "--out", out.string()}, with_exiftool(script));
        EXPECT_TRUE(b.status == 0 || b.status == 2) << b.err;
        EXPECT_FALSE(fs::exists(out / "foto_clean.jpg"));
        fs::remove_all(out);
        fs::create_directories(out);
        expect_guarantees();
    }
}

TEST_F(Faults, ADestinationThatCannotTakeTheCopy) {
    fs::path input = photo();
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(src, fs::perms::all, fs::perm_options::add);
    fs::permissions(tmp, fs::perms::all, fs::perm_options::add);
    fs::permissions(input, fs::perms::others_read, fs::perm_options::add);
    originals[input].time = fs::last_write_time(input);
    // Read-only for the user running the program.
    fs::path locked = dir / "somente-leitura";
    fs::create_directories(locked);
    fs::permissions(locked,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    auto r = testing::run_program_unprivileged({"clean", input.string(), "-o", (locked / "foto.jpg").string()}, env);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "Sem permissão para gravar na pasta de destino.\n");  // the destination, not the input
    auto b = testing::run_program_unprivileged({"batch", src.string(), "--out", (locked / "saida").string()}, env);
    EXPECT_EQ(b.status, 2) << b.err;
    EXPECT_NE(b.err.find("Sem permissão para gravar na pasta de destino."), std::string::npos) << b.err;
    EXPECT_TRUE(fs::is_empty(locked));

    // A folder that vanishes while the copy is being cleaned.
    fs::path vanishing = out / "some";
    fs::create_directories(vanishing);
    fs::path wrapper = dir / "exiftool-que-apaga";
    testing::write_file(wrapper, "if (grep { /_clean\\.[A-Za-z]+$/ } @ARGV) { system('rm', '-rf', '" +
                                     vanishing.string() + "'); }\nexec('perl', '" +
                                     testing::dev_exiftool().path.string() + "', @ARGV);\n");
    auto per_call = with_exiftool(wrapper);
    per_call["SKARVELIN_EXIFTOOL_SESSION"] = "0";
    auto v = testing::run_program({"clean", input.string(), "-o", (vanishing / "foto.jpg").string()}, per_call);
    EXPECT_EQ(v.status, 2) << v.out << v.err;
    EXPECT_FALSE(fs::exists(vanishing));
}

// A small disk: a tmpfs where the machine allows mounting one, else a file
// size limit on the program (its writes past it fail as on a full disk).
class SmallDisk {
public:
    SmallDisk(const fs::path& folder, unsigned long bytes) : folder_(folder) {
        std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) limit_ = std::make_unique<testing::FileSizeLimit>(bytes);
    }
    ~SmallDisk() {
        limit_.reset();
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // A file system of its own, rather than a limit on every write.
    bool mounted() const { return mounted_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::unique_ptr<testing::FileSizeLimit> limit_;
};

TEST_F(Faults, AFullDisk) {
    // The copy is bigger than what either small disk holds: a page whose
    // content does not compress.
    std::string noise(300 * 1024, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
    fs::path input = original(
        "grande.pdf",
        testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(noise.size()) + " >>\nstream\n" + noise + "\nendstream",
                           "<< /Author (Ana Souza) >>"},
                          "/Info 5 0 R"));
    for (const fs::path& small : {out, tmp}) {
        SCOPED_TRACE(small.string());
        testing::ProgramRun r;
        bool elsewhere = false;
        {
            SmallDisk disk(small, 200 * 1024);
            // A full temporary folder on a disk of its own does not stop a copy
            // saved on another: the working copy is made beside it.
            elsewhere = small == tmp && disk.mounted();
            r = testing::run_program({"clean", input.string(), "-o", (out / "grande.pdf").string()}, env);
            EXPECT_EQ(fs::exists(out / "grande.pdf"), elsewhere);
            expect_guarantees();
        }
        if (elsewhere) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            fs::remove(out / "grande.pdf");
            continue;
        }
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_EQ(r.err.find("inesperado"), std::string::npos) << r.err;
    }
}

TEST_F(Faults, SignalsDuringCleanAndBatch) {
    fs::path input = photo();
    original("outra.jpg", testing::jpeg_with_metadata());
    for (const char* command : {"clean", "batch"}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(sig));
            fs::path pid_file = dir / "filho";
            fs::remove(pid_file);
            fs::path script = dir / "exiftool-lento";
            testing::write_file(script, stand_in("sleep 60; exit 0;", pid_file));
            std::vector<std::string> args =
                std::string(command) == "clean"
                    ? std::vector<std::string>{"clean", input.string(), "-o", (out / "foto.jpg").string()}
                    : std::vector<std::string>{"batch", src.string(), "--out", out.string()};
            pid_t pid = testing::start_program(args, with_exiftool(script));
            for (int i = 0; i < 500 && testing::read_file(pid_file).empty(); ++i) ::usleep(20000);
            ASSERT_FALSE(testing::read_file(pid_file).empty());
            ::kill(pid, sig);
            EXPECT_EQ(testing::wait_program(pid), 128 + sig);
            pid_t child = std::stoi(testing::read_file(pid_file));
            if (sig == SIGKILL) {
                // Nothing could clean up: the child is ended by hand, and the
                // next run sweeps what the dead one left.
                ::kill(child, SIGKILL);
                auto next = testing::run_program({"analyze", input.string()}, env);
                EXPECT_EQ(next.status, 0) << next.err;
            }
            EXPECT_TRUE(testing::process_ended(child));
            EXPECT_FALSE(fs::exists(out / "foto.jpg"));
            expect_guarantees();
        }
    }
}

TEST_F(Faults, AClosedDesktopLeavesNoExifToolBehind) {
    if (std::string(SKARVELIN_DESKTOP_MODULE).empty()) GTEST_SKIP() << "built without the desktop";
    fs::path input = photo();
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::path pid_file = dir / "filho";
        fs::remove(pid_file);
        fs::path script = dir / "exiftool-lento";
        testing::write_file(script, testing::stand_in_exiftool("open(my $p, '>', '" + pid_file.string() +
                                                               "'); print $p $$; close $p; sleep 60;"));
        auto desktop_env = with_exiftool(script);
        desktop_env["QT_QPA_PLATFORM"] = "offscreen";
        desktop_env["XDG_RUNTIME_DIR"] = (dir / "runtime").string();  // Qt's, not the program's working files
        // A file given alone opens the desktop on it, which starts reading it.
        pid_t pid = testing::start_program({input.string()}, desktop_env);
        for (int i = 0; i < 500 && testing::read_file(pid_file).empty(); ++i) ::usleep(20000);
        ASSERT_FALSE(testing::read_file(pid_file).empty());
        ::kill(pid, sig);
        EXPECT_EQ(testing::wait_program(pid), 128 + sig);
        EXPECT_TRUE(testing::process_ended(std::stoi(testing::read_file(pid_file))));
        expect_guarantees();
    }
}

TEST_F(Faults, SessionsOfAKilledRunAreEndedByTheNext) {
    if (std::string(SKARVELIN_DESKTOP_MODULE).empty()) GTEST_SKIP() << "built without the desktop";
    fs::path input = photo();
    auto desktop_env = env;
    desktop_env["QT_QPA_PLATFORM"] = "offscreen";
    desktop_env["XDG_RUNTIME_DIR"] = (dir / "runtime").string();
    desktop_env["SKARVELIN_EXIFTOOL_SESSION"] = "1";
    // The desktop keeps its ExifTool session between documents; a kill gives
    // it no chance to end it, and ExifTool waits on its closed input for ever.
    pid_t desktop = testing::start_program({input.string()}, desktop_env);
    int session = -1;
    for (int i = 0; i < 500 && session < 0; ++i) {
        for (const auto& [pid, owner] : os::processes_marked(SESSION_OWNER))
            if (owner == std::to_string(desktop)) session = pid;
        if (session < 0) ::usleep(20000);
    }
    ASSERT_GT(session, 0);
    // Killed once the analysis is done and the session waits for more (the
    // log says so): one killed while it answers would end on its own (a
    // broken pipe).
    fs::path log = dir / ".local" / "share" / "Skarvelin" / "logs" / "skarvelin.log";
    for (int i = 0; i < 1000 && testing::read_file(log).find(" analyzed ") == std::string::npos; ++i) ::usleep(10000);
    ASSERT_NE(testing::read_file(log).find(" analyzed "), std::string::npos) << testing::read_file(log);
    ::kill(desktop, SIGKILL);
    testing::wait_program(desktop);
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(session)));
    auto next = testing::run_program({"analyze", input.string()}, env);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(testing::process_ended(session));
}

TEST_F(Faults, TwoRunsToOneOutputAtOnce) {
    fs::path input = photo();
    fs::path target = out / "foto.jpg";
    for (int round = 0; round < 3; ++round) {
        pid_t a = testing::start_program({"clean", input.string(), "-o", target.string()}, env);
        pid_t b = testing::start_program({"clean", input.string(), "-o", target.string()}, env);
        int sa = testing::wait_program(a), sb = testing::wait_program(b);
        EXPECT_TRUE(sa == 0 || sa == 2) << sa;
        EXPECT_TRUE(sb == 0 || sb == 2) << sb;
        EXPECT_TRUE(sa == 0 || sb == 0);
        ASSERT_TRUE(fs::exists(target));
        expect_only_clean_copies();
        expect_guarantees();
    }
}

}  // namespace
}  // namespace skarvelin
