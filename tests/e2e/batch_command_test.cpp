// `batch` end to end over a generated tree, and the scanner's rules.
#include <gtest/gtest.h>

#include <set>

#include "container/services.hpp"
#include "core/batch.hpp"
#include "core/errors.hpp"
#include "infra/crypto/crypto.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::run_program;
using testing::TempDir;
namespace fs = std::filesystem;

// Runs `batch` over folder trees built for each test and checks the exit status, the console text
// and what is on disk afterwards. Stdout starts with a count line, followed by two progress lines
// per supported file and then the report, unless --report sends that to a file. digests maps each
// regular file under a root to its SHA-256, and comparing the maps from before and after a run
// shows that the sources kept their bytes. It skips links explicitly, because is_regular_file
// follows them and a link would be hashed as its target.
std::map<fs::path, std::string> digests(const fs::path& root) {
    std::map<fs::path, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink()) out[e.path()] = crypto::sha256_file_hex(e.path());
    return out;
}

TEST(BatchCommand, CleansATreeIntoANewOutputFolder) {
    TempDir dir;
    fs::path root = dir / "acervo";
    testing::build_batch_tree(root);
    auto before = digests(root);
    auto r = run_program({"batch", root.string()}, {{"HOME", dir.path().string()}, {"TMPDIR", dir.path().string()}});
    ASSERT_EQ(r.status, 0) << r.err;

    // Numbers count supported files alone, so b_clean.pdf and notas.txt take no place in the
    // eight. Files directly in the root come first, then those of docs and fotos, sorted by name
    // within a folder.
    const std::string expected_start =
        "8 arquivos compatíveis, 2 ignorados.\n"
        "[1/8] a.jpg: processing\n[1/8] a.jpg: cleaned\n"
        "[2/8] corrompido.pdf: processing\n[2/8] corrompido.pdf: failed\n"
        "[3/8] falso.pdf: processing\n[3/8] falso.pdf: failed\n"
        "[4/8] tecnica.png: processing\n[4/8] tecnica.png: already_clean\n"
        "[5/8] _CLEAN.pdf: processing\n[5/8] _CLEAN.pdf: cleaned\n"
        "[6/8] d.docx: processing\n[6/8] d.docx: cleaned\n"
        "[7/8] r.docx: processing\n[7/8] r.docx: attention\n"
        "[8/8] c.jpg: processing\n[8/8] c.jpg: cleaned\n";
    // Stops the test on a mismatch, since the report is cut out below by the length of this
    // prefix.
    ASSERT_EQ(r.out.substr(0, expected_start.size()), expected_start) << r.out;
    std::string report = r.out.substr(expected_start.size());
    EXPECT_NE(report.find("Pasta: acervo\n"), std::string::npos);
    // The four outcomes add up to the files analysed: 4 + 1 + 1 + 2 = 8. The two ignored files are
    // counted apart.
    EXPECT_NE(report.find("Analisados: 8\nSanitizados: 4\nJá estavam limpos: 1\nExigem atenção: 1\nCom erro: 2\n"
                          "Não suportados / ignorados: 2\nPasta de saída: Skarvelin_Clean_2\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("RESULTADOS POR ARQUIVO\n\n"
                          "  a.jpg: sanitizado\n"
                          "  b_clean.pdf: ignorado - Já é uma cópia limpa\n"
                          "  corrompido.pdf: erro - O arquivo parece danificado ou incompleto e não pode ser lido por "
                          "inteiro. O arquivo "
                          "original não foi alterado.\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  falso.pdf: erro - Este formato ainda não é suportado.\n"
                          "  notas.txt: ignorado - Formato não suportado no momento\n"
                          "  tecnica.png: já estava limpo - Nenhuma limpeza necessária\n"
                          "  docs/_CLEAN.pdf: sanitizado\n"),
              std::string::npos)
        << report;
    EXPECT_NE(
        report.find("  docs/d.docx: sanitizado\n"
                    "  docs/r.docx: exige atenção - Não sanitizado: campos identificáveis permaneceram (copyright)\n"
                    "  fotos/c.jpg: sanitizado\n\n"),
        std::string::npos)
        << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");

    fs::path out = root / "Skarvelin_Clean_2";
    std::set<fs::path> produced;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) produced.insert(fs::relative(e.path(), out));
    // Just the four cleaned files are written, under the same relative paths as in the source. A
    // file that was already clean, needs attention or failed gets no copy.
    EXPECT_EQ(produced, (std::set<fs::path>{"a.jpg", "docs/_CLEAN.pdf", "docs/d.docx", "fotos/c.jpg"}));
    auto after = digests(root);
    // Walks the earlier map, so files added in the output folder, which lies inside the root, do
    // not disturb the comparison. A source that had vanished would give an empty digest and fail.
    for (const auto& [path, digest] : before) EXPECT_EQ(after[path], digest) << path;
}

TEST(BatchCommand, FolderWithoutSupportedFilesAndBadFolders) {
    TempDir dir;
    testing::write_file(dir / "notas.txt", "x");
    std::map<std::string, std::string> env = {{"HOME", dir.path().string()}};
    auto r = run_program({"batch", dir.path().string()}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    // A search that may match at position 0 alone works as a starts-with test. The row of 60
    // equals signs opens the report directly after the count line, with no progress between them.
    EXPECT_EQ(r.out.rfind("0 arquivos compatíveis, 1 ignorados.\n" + std::string(60, '='), 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Pasta de saída"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Skarvelin_Clean"));

    auto file = run_program({"batch", (dir / "notas.txt").string()}, env);
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, (dir / "notas.txt").string() + "\n");
    auto missing = run_program({"batch", (dir / "nada").string()}, env);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, (dir / "nada").string() + "\n");

    fs::path report = dir / "lote.txt";
    auto with_report = run_program({"batch", dir.path().string(), "--report", report.string()}, env);
    // With --report the console keeps just the count line. The report file is placed in the
    // scanned folder itself, yet the number of ignored files stays at one.
    EXPECT_EQ(with_report.out, "0 arquivos compatíveis, 1 ignorados.\n");
    EXPECT_NE(testing::read_file(report).find("RELATÓRIO DE LIMPEZA EM LOTE - SKARVELIN"), std::string::npos);
}

TEST(BatchCommand, ReportNeverReplacesAFileOfTheTree) {
    TempDir dir;
    fs::path root = dir / "fotos";
    fs::create_directories(root / "sub");
    testing::identifying_jpeg(root / "a.jpg");
    testing::write_file(root / "sub" / "notas.txt", "minhas notas");
    auto before = digests(root);
    std::map<std::string, std::string> env = {{"HOME", dir.path().string()}, {"TMPDIR", dir.path().string()}};
    // The paths cover a supported file, an ignored one, and the first again spelled through `..`,
    // which a plain comparison of path text would miss. The empty stdout checked below means the
    // refusal comes before the count line.
    for (const fs::path& report : {root / "a.jpg", root / "sub" / "notas.txt", root / "sub" / ".." / "a.jpg"}) {
        SCOPED_TRACE(report);
        auto r = run_program({"batch", root.string(), "--report", report.string()}, env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "O relatório não pode ser gravado sobre o arquivo de entrada, sobre a cópia limpa nem sobre um "
                  "arquivo da pasta processada. Escolha outro caminho para --report.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(digests(root), before);
    EXPECT_FALSE(fs::exists(root / "Skarvelin_Clean"));
}

TEST(BatchCommand, UnreadableFoldersAndLinksOutOfTheTreeAreReported) {
    TempDir dir;
    fs::path root = dir / "acervo";
    fs::create_directories(root / "trancada");
    testing::identifying_jpeg(root / "a.jpg");
    testing::identifying_jpeg(root / "trancada" / "b.jpg");
    testing::identifying_jpeg(dir / "de_fora.jpg");
    // One link leads out of the tree and must be ignored; the other leads to a file within it and
    // is cleaned as a file of its own. Together with a.jpg that makes two supported files, while
    // atalho.jpg and the locked folder are the two ignored.
    fs::create_symlink(dir / "de_fora.jpg", root / "atalho.jpg");
    fs::create_symlink(root / "a.jpg", root / "dentro.jpg");
    // Open to the unprivileged run, except the one folder.
    for (const auto& p : {dir.path(), root}) fs::permissions(p, fs::perms::all);
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::all);
    fs::permissions(dir / "de_fora.jpg", fs::perms::all);
    // Locked last, because the loop above still has to enter the folder. The program then runs
    // without privileges, as the superuser would pass the permission bits and read it anyway.
    fs::permissions(root / "trancada", fs::perms::none);

    auto r = testing::run_program_unprivileged({"batch", root.string()},
                                               {{"HOME", dir.path().string()}, {"TMPDIR", dir.path().string()}});
    // Restored before the ASSERT, which may leave the test, so that the temporary tree can be
    // entered and removed again.
    fs::permissions(root / "trancada", fs::perms::owner_all);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("2 arquivos compatíveis, 2 ignorados.\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  atalho.jpg: ignorado - Link para fora da pasta analisada\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  trancada: ignorado - Pasta sem permissão de leitura\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  dentro.jpg: sanitizado\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(root / "Skarvelin_Clean" / "atalho.jpg"));
}

TEST(BatchCommand, FileNamesCannotSteerTheTerminal) {
    TempDir dir;
    fs::path root = dir / "fotos";
    fs::create_directories(root);
    // On a terminal the escape sequence erases the line and the carriage return moves to its
    // start, so the name could overwrite what was printed. Both the progress line and the report
    // must show the two control bytes as visible text, \x1b and \x0d.
    testing::identifying_jpeg(root / "a\x1b[2K\rb.jpg");
    auto r = run_program({"batch", root.string()}, {{"HOME", dir.path().string()}, {"TMPDIR", dir.path().string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("[1/1] a\\x1b[2K\\x0db.jpg: cleaned\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  a\\x1b[2K\\x0db.jpg: sanitizado\n"), std::string::npos) << r.out;
}

TEST(BatchCommand, AnExifToolThatDiesMidBatchLeavesNothingBehind) {
    TempDir dir;
    fs::path root = dir / "fotos";
    fs::create_directories(root);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) testing::identifying_jpeg(root / name);
    fs::path starts = dir / "inicios";
    fs::path ops = dir / "operacoes";
    // Every fourth operation crashes the stand-in; the others answer like ExifTool.
    fs::path script = dir / "exiftool-instavel";
    // The script notes its process id once per process and adds a line to a shared file for each
    // operation. With three lines already there, 3 + 1 is divisible by 4 and it exits. The count
    // lives in a file because a restarted process would begin again at zero. Stripping is reported
    // as done without touching the copy, and a read still returns an artist, so no file can pass
    // verification.
    testing::write_file(script,
                        testing::stand_in_exiftool(
                            "our $started; unless ($started) { $started = 1; open(my $s, '>>', '" + starts.string() +
                            "'); print $s \"$$\\n\"; close $s; }"
                            " open(my $f, '+>>', '" +
                            ops.string() +
                            "'); seek($f, 0, 0); my @l = <$f>;"
                            " print $f \"op\\n\"; close $f; exit 1 if (@l + 1) % 4 == 0;"
                            " if (grep { $_ eq '-FileType' } @ARGV) { print '[{\"SourceFile\":\"x\",\"FileType\":"
                            "\"JPEG\"}]'; return; }"
                            " if (grep { $_ eq '-all=' } @ARGV) { print \"    1 image files updated\\n\"; return; }"
                            " print '[{\"SourceFile\":\"x\",\"IFD0:Artist\":\"Ana\"}]';"));
    fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    auto r =
        run_program({"batch", root.string()},
                    {{"HOME", dir.path().string()}, {"TMPDIR", tmp.string()}, {"SKARVELIN_EXIFTOOL", script.string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    // Nothing could be verified clean by this reader; every file is accounted for.
    EXPECT_NE(r.out.find("Analisados: 5\nSanitizados: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Com erro: 5\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(tmp));
    std::string pids = testing::read_file(starts);
    std::size_t at = 0;
    int sessions = 0;
    // Takes one process id per line and checks that the process is gone. The count afterwards
    // makes sure that the script was started at all, since an empty file would skip this loop and
    // prove nothing.
    while (at < pids.size()) {
        std::size_t end = pids.find('\n', at);
        EXPECT_TRUE(testing::process_ended(std::stoi(pids.substr(at, end - at))));
        ++sessions;
        at = end + 1;
    }
    EXPECT_GE(sessions, 1);
}

}  // namespace
}  // namespace skarvelin
