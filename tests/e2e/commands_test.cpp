// The built program end to end: output, errors and exit statuses.
#include <gtest/gtest.h>

#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::run_program;
using testing::TempDir;
namespace fs = std::filesystem;

// The override names a path that does not exist, so the version has to be printed without a
// working metadata engine. The output is compared whole, newline included, so a new version number
// must be changed here too.
TEST(Program, VersionNeedsNoExifTool) {
    auto r = run_program({"--version"}, {{"SKARVELIN_EXIFTOOL", "/nao/existe"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "skarvelin 3.0.1\n");
}

TEST(Program, UsageErrorsExitWithTwo) {
    // The file x is not created here, and an inaccessible file also ends with status 2, so the
    // status alone would not tell a usage error from an access error. The start of the error text
    // does.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"limpar"}, {"analyze", "--bogus", "x"}, {"clean", "x", "--report"}}) {
        auto r = run_program(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("uso: skarvelin", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Program, AccessErrorsAndUnsupportedFormats) {
    TempDir dir;
    testing::write_file(dir / "vazio.jpg", "");
    testing::write_file(dir / "nota.txt", "texto simples\n");
    testing::write_file(dir / "pacote.zip", testing::make_zip({{"a.txt", "a"}}));
    // nada.jpg is never written, vazio.jpg is empty and the third path is a folder. All three
    // count as inaccessible, whereas the text file and the ZIP are turned down for their format.
    struct Case {
        fs::path path;
        const char* message;
    } cases[] = {{dir / "nada.jpg", "Não foi possível acessar este arquivo.\n"},
                 {dir / "vazio.jpg", "Não foi possível acessar este arquivo.\n"},
                 {dir.path(), "Não foi possível acessar este arquivo.\n"},
                 {dir / "nota.txt", "Este formato ainda não é suportado.\n"},
                 {dir / "pacote.zip", "Este formato ainda não é suportado.\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto r = run_program({"analyze", c.path.string()}, {{"HOME", dir.path().string()}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.empty());
    }
}

// Destinations as a user expects: a folder given to -o receives the copy
// under its usual name, and a batch output that is a file is said to be one.
TEST(Program, DestinationsAsUsersExpect) {
    TempDir dir;
    testing::identifying_jpeg(dir / "foto.jpg");
    fs::create_directories(dir / "saida");
    // A plain file offered to batch as its output folder. The end of the test reads it back to
    // show that the refused run did not overwrite it.
    testing::write_file(dir / "arquivo", "x");
    std::map<std::string, std::string> env = {{"HOME", dir.path().string()}};
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        fs::path made;  // empty: nothing is written
    } cases[] = {
        {{"clean", (dir / "foto.jpg").string(), "-o", (dir / "saida").string()},
         0,
         "",
         dir / "saida" / "foto_clean.jpg"},
        {{"clean", (dir / "foto.jpg").string(), "-o", (dir / "saida").string()},
         0,
         "",
         dir / "saida" / "foto_clean (2).jpg"},
        {{"clean", (dir / "foto.jpg").string(), "-o", (dir / "falta" / "foto.jpg").string()},
         2,
         "A pasta de destino não existe.\n",
         {}},
        {{"batch", dir.path().string(), "--out", (dir / "arquivo").string()},
         2,
         "O destino indicado é um arquivo, não uma pasta. Escolha uma pasta para as cópias limpas.\n",
         {}},
    };
    // The order of the cases matters, as they share one folder. The first two run the same
    // command: the first writes foto_clean.jpg, the second finds that name taken and must write
    // foto_clean (2).jpg beside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = run_program(c.args, env);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::exists(c.made)) << c.made;
        }
    }
    EXPECT_EQ(testing::read_file(dir / "arquivo"), "x");
}

TEST(Program, DamagedFilesAreNeverCalledClean) {
    TempDir dir;
    std::string photo = testing::jpeg_with_metadata();
    std::string docx = testing::make_office("docx", testing::core_xml("<dc:creator>Ana Souza</dc:creator>"), "");
    std::string pdf = testing::simple_pdf("/Author (Ana Souza)");
    std::string png = testing::tiny_png(4, 4, {{"Author", "Ana Souza"}});
    const std::string image =
        "A imagem está incompleta: o arquivo termina antes do fim da imagem. "
        "O arquivo original não foi alterado.\n";
    const std::string document =
        "O arquivo parece danificado ou incompleto e não pode ser lido por inteiro. "
        "O arquivo original não foi alterado.\n";
    // Each file is a whole one cut short. The PNG loses its closing 12-byte IEND chunk and the 8
    // bytes before it; half a DOCX has lost the ZIP directory stored at its end, and half a PDF
    // its trailer. A fixture shorter than the fixed cut would wrap the unsigned subtraction and
    // stay whole, so the photo must be longer than 40 bytes and the PNG longer than 20.
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        // The reader still finds the author and the serial number in what is left.
        {"foto_cortada.jpg", photo.substr(0, photo.size() - 40), image},
        {"foto_sem_cabecalho.jpg", photo.substr(0, 300), image},
        {"imagem_cortada.png", png.substr(0, png.size() - 20), image},
        {"metade.docx", docx.substr(0, docx.size() / 2), document},
        {"metade.pdf", pdf.substr(0, pdf.size() / 2), document},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(dir / c.name, c.bytes);
        for (const char* command : {"analyze", "clean"}) {
            auto r = run_program({command, (dir / c.name).string()}, {{"HOME", dir.path().string()}});
            EXPECT_EQ(r.status, 2) << command;
            EXPECT_EQ(r.err, c.message) << command;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    // The copy would have gone beside the original under its usual name, so this shows that the
    // refused clean of the first photo left none.
    EXPECT_FALSE(fs::exists(dir / "foto_cortada_clean.jpg"));
}

TEST(Program, MissingExifToolFailsEveryCommandButUi) {
    // An installed layout without a bundled ExifTool: nothing can be found.
    TempDir dir;
    fs::create_directories(dir / "usr" / "bin");
    fs::create_directories(dir / "usr" / "share" / "skarvelin" / "skarvelin" / "ui");
    // The binary is copied and run from the copy, so that its own path lies in the temporary
    // layout and not in the build folder.
    fs::copy_file(SKARVELIN_BINARY, dir / "usr" / "bin" / "skarvelin");
    // The desktop module where an installed program finds it (a build
    // without the desktop has none).
    const bool desktop = !std::string(SKARVELIN_DESKTOP_MODULE).empty();
    fs::create_directories(dir / "usr" / "lib" / "skarvelin");
    if (desktop) fs::copy_file(SKARVELIN_DESKTOP_MODULE, dir / "usr" / "lib" / "skarvelin" / "libskarvelin_desktop.so");
    testing::write_file(dir / "a.jpg", testing::tiny_jpeg());
    // The override is set to a missing file too, so it cannot supply an engine. The offscreen
    // platform lets Qt start on a machine without a display.
    std::map<std::string, std::string> env = {{"HOME", dir.path().string()},
                                              {"QT_QPA_PLATFORM", "offscreen"},
                                              {"SKARVELIN_EXIFTOOL", (dir / "nao_existe").string()}};
    // run_child takes a whole command line, so the copied binary's path goes in front. args is
    // taken by value, which lets the lambda insert into it without touching the caller's list.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), (dir / "usr" / "bin" / "skarvelin").string());
        return run_child(args, env, 60);
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"analyze", (dir / "a.jpg").string()},
                                               {"clean", (dir / "a.jpg").string()},
                                               {"batch", dir.path().string()},
                                               {"edit", (dir / "a.jpg").string(), "--remove", "author"}}) {
        SCOPED_TRACE(args.front());
        ChildResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "O motor de metadados falhou ao processar o arquivo.\n");
    }
    EXPECT_EQ(run({"--version"}).status, 0);
    EXPECT_EQ(run({"--help"}).status, 0);
    if (!desktop) return;
    // ui reaches the desktop start-up, whose own service construction fails
    // with the error's type and message, not the command line's user message.
    ChildResult ui = run({"ui"});
    EXPECT_EQ(ui.status, 1);
    EXPECT_EQ(ui.err.find("O motor de metadados"), std::string::npos);
    // Only the beginning of the message is matched, up to where the places searched are named.
    EXPECT_NE(ui.err.find("ExifToolError: ExifTool não encontrado. Procurado em: "), std::string::npos) << ui.err;
}

TEST(Program, LogsAWarningWithoutPathsOrValues) {
    TempDir dir;
    // segredo.jpg is never created, so the analysis fails and leaves a warning to look for.
    // XDG_DATA_HOME decides where the log goes, which the path read below relies on.
    auto r = run_program({"analyze", (dir / "segredo.jpg").string()},
                         {{"HOME", dir.path().string()}, {"XDG_DATA_HOME", (dir / "data").string()}});
    EXPECT_EQ(r.status, 2);
    std::string log = testing::read_file(dir / "data" / "Skarvelin" / "logs" / "skarvelin.log");
    // This search and the next leave open what the log writes between them; the last one settles
    // that it is not the file's name.
    EXPECT_NE(log.find(" WARNING skarvelin: analyze falhou para "), std::string::npos) << log;
    EXPECT_NE(log.find(".jpg: FileAccessError"), std::string::npos) << log;
    EXPECT_EQ(log.find("segredo"), std::string::npos);
}

}  // namespace
}  // namespace skarvelin
