// A document protected by a password is said to be so, by analyze and clean
// alike, before any other work; nothing is written and the original stays.
#include <gtest/gtest.h>

#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/open_packages.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

constexpr const char* PASSWORD_MESSAGE =
    "O documento está protegido por senha. Retire a senha no aplicativo que o criou e tente de novo. O arquivo "
    "original não foi alterado.\n";

// Office's own layout of a protected document: an OLE compound file whose
// directory names the encrypted package, in UTF-16.
std::string protected_office() {
    std::string name;
    for (char c : std::string("EncryptedPackage")) name += {c, '\0'};
    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0') + name + std::string(1024, '\0');
}

TEST(Passwords, AProtectedDocumentIsSaidToBeSoAtOnce) {
    TempDir dir;
    fs::path plain = dir / "simples.pdf";
    testing::write_file(plain, testing::simple_pdf("/Author (Ana Souza)"));
    ChildResult encrypted = run_child(
        {"qpdf", "--encrypt", "senha", "dono", "256", "--", plain.string(), (dir / "contrato.pdf").string()}, {}, 60);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    testing::write_file(dir / "ata.odt",
                        testing::zipped({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                         {"content.xml", "cifrado"},
                                         {"META-INF/manifest.xml",
                                          "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:"
                                          "manifest:1.0\"><manifest:file-entry manifest:full-path=\"content.xml\">"
                                          "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>"}}));
    testing::write_file(dir / "relatorio.docx", protected_office());
    for (const char* name : {"contrato.pdf", "ata.odt", "relatorio.docx"}) {
        SCOPED_TRACE(name);
        fs::path file = dir / name;
        std::string before = testing::read_file(file);
        for (const char* command : {"analyze", "clean"}) {
            auto run = testing::run_program({command, file.string()});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, PASSWORD_MESSAGE);
        }
        EXPECT_EQ(testing::read_file(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
    }
}

}  // namespace
}  // namespace skarvelin
