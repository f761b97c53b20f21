/*
 * Runs LocalFileSystem against real temporary folders, from checking an input to naming, copying
 * and saving its output. A save goes through a hidden working file beside the destination, which
 * takes the final name by a rename, so a reader or a killed process leaves the old or the new
 * content and no mixture. Workspaces are private folders removed by cleanup, by their destructor
 * or at normal program exit. Files left by killed runs are swept by the process id in their names.
 * Several tests fork or change permissions, and the permission checks that root would bypass are
 * skipped for root.
 */
#include "infra/filesystem/local_file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

#include "core/errors.hpp"
#include "infra/crypto/crypto.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/platform/os.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Searches for the mark anywhere in the name, because a staged file carries it after the
// destination's name while a hidden workspace starts with it. Subfolders are not searched.
bool no_hidden_files(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".skarvelin-") != std::string::npos) return false;
    return true;
}

// Turns a refusal into its text so that a test can compare it in one line. Exceptions of other
// types pass through and fail the test.
std::string access_failure(const LocalFileSystem& lfs, const fs::path& p) {
    try {
        lfs.validate_input(p);
    } catch (const FileAccessError& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(ValidateInput, RefusesWithTheExactMessage) {
    TempDir dir;
    LocalFileSystem lfs;
    testing::write_file(dir / "vazio.pdf", "");
    fs::create_directory(dir / "pasta");
    fs::create_symlink(dir / "nada", dir / "quebrado.pdf");
    // The two links point at each other, so resolving either never ends at a file. That must be
    // reported as not found, not escape as a filesystem error.
    fs::create_symlink(dir / "laco_b", dir / "laco_a");
    fs::create_symlink(dir / "laco_a", dir / "laco_b");
    EXPECT_EQ(access_failure(lfs, dir / "nao.pdf"), "Arquivo não encontrado: nao.pdf");
    EXPECT_EQ(access_failure(lfs, dir / "vazio.pdf"), "Arquivo vazio: vazio.pdf");
    EXPECT_EQ(access_failure(lfs, dir / "pasta"), "Não é um arquivo regular: pasta");
    EXPECT_EQ(access_failure(lfs, dir / "quebrado.pdf"), "Arquivo não encontrado: quebrado.pdf");
    EXPECT_EQ(access_failure(lfs, dir / "laco_a"), "Arquivo não encontrado: laco_a");
    // Root can read a file whatever its mode, so the refusal could not be provoked.
    if (::geteuid() != 0) {
        testing::write_file(dir / "fechado.pdf", "x");
        fs::permissions(dir / "fechado.pdf", fs::perms::none);
        EXPECT_EQ(access_failure(lfs, dir / "fechado.pdf"), "Sem permissão de leitura: fechado.pdf");
    }
}

TEST(ValidateInput, SizeLimitIsInclusiveAndLinksResolve) {
    TempDir dir;
    LocalFileSystem lfs;
    fs::path limit = dir / "limite.bin";
    testing::write_file(limit, "");
    // Growing the file by resizing sets its length without writing 2 GiB of data. MAX_SIZE is
    // 2147483648, so one byte more gives the number in the message below.
    fs::resize_file(limit, MAX_SIZE);  // sparse
    EXPECT_EQ(lfs.validate_input(limit), fs::canonical(limit));
    fs::resize_file(limit, MAX_SIZE + 1);
    EXPECT_EQ(access_failure(lfs, limit), "Arquivo muito grande (2147483649 bytes): limite.bin");
    // The person is told the limit, not only that the file could not be opened.
    try {
        // access_failure catches the base type, so this second call is needed to prove that the
        // more specific FileTooLargeError is thrown.
        lfs.validate_input(limit);
        ADD_FAILURE() << "accepted";
    } catch (const FileTooLargeError&) {}

    testing::write_file(dir / "real.pdf", "x");
    fs::create_symlink(dir / "real.pdf", dir / "atalho.pdf");
    EXPECT_EQ(lfs.validate_input(dir / "atalho.pdf"), fs::canonical(dir / "real.pdf"));
}

// The suffix goes before the last extension only, so arquivo.tar.gz splits into arquivo.tar and
// .gz. A leading dot starts a name and not an extension, and a trailing dot counts as an extension
// of its own.
TEST(Naming, CleanNames) {
    LocalFileSystem lfs;
    struct Case {
        const char* name;
        const char* clean;
    } cases[] = {{"documento.PDF", "documento_clean.PDF"},
                 {"foto.jpeg", "foto_clean.jpeg"},
                 {"arquivo.tar.gz", "arquivo.tar_clean.gz"},
                 {".perfil", ".perfil_clean"},
                 {"nota.", "nota_clean."},
                 {"relatorio", "relatorio_clean"}};
    for (const auto& c : cases) EXPECT_EQ(lfs.clean_name(fs::path("/x") / c.name), c.clean);
}

// Numbering starts at 2 and takes the first gap: with the plain name and (3) taken the answer is
// (2), and once (2) is taken it is (4). A link to nothing at (4) does not count as taken, so (4)
// is offered again.
TEST(Naming, CleanOutputPathFillsGapsAndTreatsDanglingLinksAsFree) {
    TempDir dir;
    LocalFileSystem lfs;
    fs::path src = dir / "foto.jpg";
    EXPECT_EQ(lfs.clean_output_path(src), dir / "foto_clean.jpg");
    testing::write_file(dir / "foto_clean.jpg", "x");
    testing::write_file(dir / "foto_clean (3).jpg", "x");
    EXPECT_EQ(lfs.clean_output_path(src), dir / "foto_clean (2).jpg");
    testing::write_file(dir / "foto_clean (2).jpg", "x");
    EXPECT_EQ(lfs.clean_output_path(src), dir / "foto_clean (4).jpg");
    fs::create_symlink(dir / "ninguem", dir / "foto_clean (4).jpg");
    EXPECT_EQ(lfs.clean_output_path(src), dir / "foto_clean (4).jpg");
}

// free_dir only proposes a name, while unique_dir also creates the folder, so the proposal moves
// on after unique_dir alone. A missing parent is an error and is not created.
TEST(UniqueDir, TakesTheNextFreeNumber) {
    TempDir dir;
    LocalFileSystem lfs;
    EXPECT_EQ(lfs.free_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean");
    EXPECT_EQ(lfs.unique_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean");
    EXPECT_EQ(lfs.free_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean_2");
    EXPECT_EQ(lfs.free_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean_2");  // nothing made
    EXPECT_EQ(lfs.unique_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean_2");
    EXPECT_EQ(lfs.unique_dir(dir.path(), "Skarvelin_Clean"), dir / "Skarvelin_Clean_3");
    EXPECT_TRUE(fs::is_directory(dir / "Skarvelin_Clean_3"));
    EXPECT_THROW(lfs.unique_dir(dir / "nao_existe", "x"), DestinationMissingError);
}

TEST(Sha256, DigestsInPieces) {
    TempDir dir;
    LocalFileSystem lfs;
    testing::write_file(dir / "vazio", "");
    EXPECT_EQ(lfs.sha256(dir / "vazio"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Three mebibytes plus 17 bytes leave an uneven last piece when the file is read in blocks, so
    // a digest that dropped or padded the tail would differ.
    std::string big(3 * 1048576 + 17, 'z');
    testing::write_file(dir / "grande", big);
    EXPECT_EQ(lfs.sha256(dir / "grande"), "942fd44222561bd44fb2718a3ca91bb715448cd07d6f5cf2fe1141a8e5c07011");
}

// The source has mode 0440 and the copy must have 0640: the owner's write bit is added so the copy
// can be edited, and the group's read bit is kept.
TEST(CopyContent, CopiesBytesAndPermissionsWithOwnerWrite) {
    TempDir dir;
    testing::write_file(dir / "src", "conteúdo");
    fs::permissions(dir / "src", fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    LocalFileSystem().copy_content(dir / "src", dir / "dst");
    EXPECT_EQ(testing::read_file(dir / "dst"), "conteúdo");
    EXPECT_EQ(fs::status(dir / "dst").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Workspace, PrivateAndRemovedOnce) {
    LocalFileSystem lfs;
    fs::path kept;
    {
        auto ws = lfs.workspace();
        kept = ws->dir();
        EXPECT_EQ(kept.filename().string().rfind("skarvelin-", 0), 0u);
        EXPECT_TRUE(fs::is_empty(kept));
        EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
        testing::write_file(kept / "ro.jpg", "x");
        fs::permissions(kept / "ro.jpg", fs::perms::owner_read);
        fs::create_directory(kept / "sub");
        testing::write_file(kept / "sub" / "a", "x");
        // Without write permission on sub, its owner cannot delete the file inside it. Cleanup
        // therefore has to restore permissions before it removes the tree.
        fs::permissions(kept / "sub", fs::perms::owner_read | fs::perms::owner_exec);
        ws->cleanup();
        EXPECT_FALSE(fs::exists(kept));
        // A second cleanup must do nothing and not throw, since the destructor still follows an
        // explicit call.
        ws->cleanup();
    }
    {
        // Here cleanup is never called, so the removal has to come from the destructor.
        auto ws = lfs.workspace();
        kept = ws->dir();
    }
    EXPECT_FALSE(fs::exists(kept));
}

// With the temporary folder on another file system (a tmpfs) than the folder
// a copy will be saved in, the working folder is made in that folder, hidden
// and private, so that saving the copy is a rename; on the same one, and
// when no folder is given, it stays in the temporary folder.
TEST(Workspace, MadeBesideADestinationOnAnotherFileSystem) {
    TempDir dir;
    fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm) || os::same_volume(shm, dir.path())) GTEST_SKIP() << "no second file system here";
    fs::path temp = shm / ("skarvelin-teste-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    const char* old = std::getenv("TMPDIR");
    // The text is copied before setenv, which may invalidate the pointer returned by getenv.
    std::string saved = old ? old : "";
    setenv("TMPDIR", temp.c_str(), 1);
    // Restores TMPDIR and removes the temporary folder even when a failed ASSERT leaves the test
    // early. The had flag tells a variable that was unset from one set to an empty text.
    struct Restore {
        std::string saved;
        bool had;
        fs::path temp;
        ~Restore() {
            had ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
            std::error_code ec;
            fs::remove_all(temp, ec);
        }
    } restore{saved, old != nullptr, temp};

    // A workspace a killed run left there is swept; anything else stays.
    fs::create_directory(dir / ".skarvelin-4194300-abcdef");
    testing::write_file(dir / ".skarvelin-4194300-abcdef" / "x.jpg", "x");
    fs::create_directory(dir / ".skarvelin-fotos");
    fs::create_directory(dir / "skarvelin-4194300-ferias");  // the user's, named alike but not hidden
    LocalFileSystem lfs;
    {
        auto ws = lfs.workspace(dir.path());
        EXPECT_EQ(ws->dir().parent_path(), dir.path());
        EXPECT_EQ(ws->dir().filename().string().rfind(".skarvelin-" + std::to_string(::getpid()) + "-", 0), 0u);
        EXPECT_EQ(fs::status(ws->dir()).permissions(), fs::perms::owner_all);
        EXPECT_FALSE(fs::exists(dir / ".skarvelin-4194300-abcdef"));
        EXPECT_TRUE(fs::exists(dir / ".skarvelin-fotos"));
        EXPECT_TRUE(fs::exists(dir / "skarvelin-4194300-ferias"));
        ws->cleanup();
        EXPECT_FALSE(fs::exists(ws->dir()));
    }
    // A destination in the temporary folder itself and no destination at all must lead to the same
    // place and to a name without the leading dot.
    for (const std::optional<fs::path>& near : {std::optional<fs::path>(temp), std::optional<fs::path>()}) {
        auto ws = lfs.workspace(near);
        EXPECT_EQ(ws->dir().parent_path(), temp);
        EXPECT_EQ(ws->dir().filename().string().rfind("skarvelin-", 0), 0u);
    }

    // Through the program: the copy is saved and nothing is left in either place.
    testing::identifying_jpeg(dir / "foto.jpg");
    // The program runs as a separate process, so it gets TMPDIR through its own environment.
    auto run = testing::run_program({"clean", (dir / "foto.jpg").string()}, {{"TMPDIR", temp.string()}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "foto_clean.jpg"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{".skarvelin-fotos", "foto.jpg", "foto_clean.jpg", "skarvelin-4194300-ferias"}));
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST(Workspace, CleanupFromManyThreadsRunsTheRemoverOnce) {
    TempWorkspace ws;
    std::vector<std::thread> threads;
    // Eight threads race on the same workspace. None may throw, and once they are joined the
    // workspace is no longer alive and its folder is gone.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { ws.cleanup(); });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(ws.alive());
    EXPECT_FALSE(fs::exists(ws.dir()));
}

TEST(Workspace, RemovedWhenTheProgramEndsNormally) {
    TempDir dir;
    fs::path record = dir / "ws";
    pid_t pid = ::fork();
    if (pid == 0) {
        // As no destructor will run for this object, the removal must come from what happens at
        // exit. std::exit runs the exit handlers, which std::_Exit would skip.
        auto* leaked = new TempWorkspace();  // never cleaned up nor destroyed
        // The child shares no memory with the parent after the fork, so the folder's name travels
        // through this file, which lies outside the workspace.
        testing::write_file(record, leaked->dir().string());
        testing::write_file(leaked->dir() / "a", "x");
        std::exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string ws = testing::read_file(record);
    // An empty name would make the next check pass without proving anything, because an empty path
    // never exists.
    ASSERT_FALSE(ws.empty());
    EXPECT_FALSE(fs::exists(ws));
}

// Gives each test a source with known content and a destination path where nothing exists yet. The
// member dir has to stay declared first, because source and destination are built from it during
// construction.
class Staging : public ::testing::Test {
protected:
    TempDir dir;
    LocalFileSystem lfs;
    fs::path source = dir / "origem.pdf";
    fs::path destination = dir / "destino.pdf";
    void SetUp() override { testing::write_file(source, "novo conteudo"); }
};

TEST_F(Staging, CommitReplacesTheDestination) {
    testing::write_file(destination, "antigo");
    // stage copies the source to a hidden file in the destination's own folder, so the commit can
    // be a rename within one file system. Edits go to staged->path() and the destination keeps its
    // old content until commit. A staged file commits once; a second call throws std::logic_error.
    auto staged = lfs.stage(source, destination);
    EXPECT_EQ(staged->path().parent_path(), dir.path());
    // The owner's process id is part of the name, for the sweep of a killed run's files.
    EXPECT_EQ(staged->path().filename().string().rfind(".destino.pdf.skarvelin-" + std::to_string(::getpid()) + "-", 0),
              0u);
    EXPECT_EQ(working_name_owner(staged->path().filename().string()), ::getpid());
    testing::write_file(staged->path(), "editado");
    EXPECT_EQ(testing::read_file(destination), "antigo");
    EXPECT_EQ(staged->commit(), destination);
    EXPECT_EQ(testing::read_file(destination), "editado");
    EXPECT_TRUE(no_hidden_files(dir.path()));
    EXPECT_THROW(staged->commit(), std::logic_error);
}

TEST_F(Staging, LeavingTheScopeDiscards) {
    {
        auto staged = lfs.stage(source, destination);
        EXPECT_TRUE(fs::exists(staged->path()));
    }
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(no_hidden_files(dir.path()));
}

TEST_F(Staging, EmptiedWorkingCopyWritesNothing) {
    auto staged = lfs.stage(source, destination);
    // An emptied working file stands for an edit that went wrong. Commit must refuse it and remove
    // the hidden file, so an empty file never takes the destination's name.
    testing::write_file(staged->path(), "");
    try {
        staged->commit();
        FAIL();
    } catch (const FileAccessError& e) {
        EXPECT_STREQ(e.what(), "Cópia de trabalho ausente ou vazia; nada foi gravado.");
    }
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(no_hidden_files(dir.path()));
}

TEST_F(Staging, MissingOrReadOnlyFolderIsRefused) {
    try {
        lfs.stage(source, dir / "nao_existe" / "x.pdf");
        FAIL();
    } catch (const DestinationMissingError& e) {
        // The exception names the folder, while user_message gives a general sentence without the
        // name.
        EXPECT_STREQ(e.what(), "Pasta de destino inexistente: nao_existe");
        EXPECT_EQ(user_message(e), "A pasta de destino não existe.");
    }
    if (::geteuid() != 0) {
        fs::create_directory(dir / "trancada");
        // Reading and entering the folder still work, but no file can be created in it, so both
        // stage and publish must refuse.
        fs::permissions(dir / "trancada", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(lfs.stage(source, dir / "trancada" / "x.pdf"), FileAccessError);
        EXPECT_THROW(lfs.publish(source, dir / "trancada" / "x.pdf"), FileAccessError);
    }
}

TEST_F(Staging, FailedRenameLeavesNoHiddenFile) {
    fs::create_directory(destination);  // a folder with content cannot be replaced by a file
    testing::write_file(destination / "x", "x");
    auto staged = lfs.stage(source, destination);
    try {
        staged->commit();
        FAIL();
    } catch (const FileAccessError& e) {
        // Only the start of the message is compared, because what follows the colon is the reason
        // for the failure and can vary between systems.
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível gravar destino.pdf: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_TRUE(no_hidden_files(dir.path()));
    try {
        lfs.publish(source, destination);
        FAIL();
    } catch (const FileAccessError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível gravar destino.pdf: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(no_hidden_files(dir.path()));
}

// A rename needs write permission on the folder and not on the file being replaced, so a read-only
// destination does not stop it. The source survives because publish works from a copy.
TEST_F(Staging, PublishReplacesEvenAReadOnlyFileOnLinux) {
    testing::write_file(destination, "antigo");
    fs::permissions(destination, fs::perms::owner_read);
    EXPECT_EQ(lfs.publish(source, destination), destination);
    EXPECT_EQ(testing::read_file(destination), "novo conteudo");
    EXPECT_TRUE(fs::exists(source));
    EXPECT_TRUE(no_hidden_files(dir.path()));
}

// Within one file system the working copy itself takes the name, its mode
// kept; nothing is left beside it.
TEST_F(Staging, AWorkingCopyOnTheSameVolumeIsMovedIntoPlace) {
    testing::write_file(destination, "antigo");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(lfs.move_into_place(source, destination));
    EXPECT_EQ(testing::read_file(destination), "novo conteudo");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::status(destination).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(no_hidden_files(dir.path()));
    // The successful move took the source away, so it is written again. A move that fails must
    // leave it where it is, as it may be the only copy.
    testing::write_file(source, "novo conteudo");
    EXPECT_THROW(lfs.move_into_place(source, dir / "nao_existe" / "x.pdf"), FileAccessError);
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(Staging, PublishComparesTheDigestBeforeReplacingAnything) {
    testing::write_file(destination, "antigo");
    // A digest that does not match the copy stops the publish before the rename: the old
    // destination stays and the hidden file is removed. The matching digest further down lets the
    // same call through.
    EXPECT_THROW(lfs.publish(source, destination, std::string(64, '0')), VerificationFailedError);
    EXPECT_EQ(testing::read_file(destination), "antigo");
    EXPECT_TRUE(no_hidden_files(dir.path()));
    EXPECT_EQ(lfs.publish(source, destination, crypto::sha256_file_hex(source)), destination);
    EXPECT_EQ(testing::read_file(destination), "novo conteudo");
}

TEST_F(Staging, PublishingSweepsTheFolderOfAKilledRunsHiddenFiles) {
    pid_t gone = ::fork();
    // The child ends at once, and waitpid then clears its entry, so its id belongs to no process.
    // Until then the id would still count as in use. std::_Exit keeps the child from running exit
    // handlers inherited from the test program.
    if (gone == 0) std::_Exit(0);
    ::waitpid(gone, nullptr, 0);
    fs::path stale = dir / (".destino.pdf.skarvelin-" + std::to_string(gone) + "-0123abcd.tmp");
    testing::write_file(stale, "meio copiado, com o autor");
    lfs.publish(source, destination);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(no_hidden_files(dir.path()));
}

TEST_F(Staging, PublishRefusesAMissingOrEmptyCopyBeforeLookingAtTheFolder) {
    try {
        // Both the copy and the folder are missing here, so the message shows which check comes
        // first.
        lfs.publish(dir / "sumiu.pdf", dir / "nao_existe" / "x.pdf");
        FAIL();
    } catch (const FileAccessError& e) {
        EXPECT_STREQ(e.what(), "Cópia de trabalho ausente ou vazia; nada foi gravado.");
    }
}

TEST_F(Staging, ConcurrentReaderSeesOldOrNewContentOnly) {
    // The two contents never change while the reader compares with them.
    const std::string first(1 << 20, 'a'), second(1 << 20, 'b');
    testing::write_file(destination, first);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::thread reader([&] {
        // The reader opens the destination again and again while it is being replaced. A publish
        // that wrote into the file directly would sometimes show a short or mixed text, which
        // counts as bad.
        while (!stop) {
            std::string seen = testing::read_file(destination);
            if (seen != first && seen != second) ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 20; ++i) {
        testing::write_file(source, i % 2 == 0 ? second : first);
        lfs.publish(source, destination);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    // Guards against a reader that never completed a round, in which case zero bad readings would
    // mean nothing.
    EXPECT_GT(reads, 0);
}

TEST_F(Staging, KilledPublishNeverLeavesAPartialDestination) {
    // At 64 MiB the copy is likely to be still running when the kill arrives 20 ms later. The
    // timing is not fixed, so the old content and the complete new content are both accepted.
    std::string big(64 << 20, 'n');
    testing::write_file(source, big);
    testing::write_file(destination, "antigo");
    pid_t pid = ::fork();
    if (pid == 0) {
        LocalFileSystem().publish(source, destination);
        std::_Exit(0);
    }
    ::usleep(20000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string now = testing::read_file(destination);
    EXPECT_TRUE(now == "antigo" || now == big);
}

}  // namespace
}  // namespace skarvelin
