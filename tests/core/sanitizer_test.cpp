// The sanitizer on recording fakes of every port: which writer each format
// goes to, what is verified, what is published, discarded or cleaned up.
// (tests/e2e/ runs the same flows through the real tools.)
#include "core/sanitizer.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

using testing::OnFakes;
using testing::WITH_AUTHOR;
using testing::WITHOUT;

TEST_F(OnFakes, EachFormatIsCleanedByItsWriterThenVerifiedAndPublished) {
    struct Case {
        const char* type;
        const char* source;
        const char* working;
        const testing::WriterLog* writer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"PDF",
         "/docs/relatorio.pdf",
         "/espaco/relatorio_clean.pdf",
         &pdf,
         {"strip /espaco/relatorio_clean.pdf", "find_texts /espaco/relatorio_clean.pdf"}},
        {"DOTX",
         "/docs/modelo.dotx",
         "/espaco/modelo_clean.dotx",
         &ooxml,
         {"strip /espaco/modelo_clean.dotx", "find_texts /espaco/modelo_clean.dotx"}},
        {"JPEG",
         "/docs/foto.png",
         "/espaco/foto_clean.jpeg",
         &images,
         {"strip /espaco/foto_clean.jpeg", "find_texts /espaco/foto_clean.jpeg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        file(c.source, c.type, WITH_AUTHOR);
        reads(c.working, WITHOUT);
        c.writer->calls.clear();
        int before = cleanups();
        PendingSanitization pending = sanitizer.sanitize_to_temp(c.source);
        EXPECT_EQ(c.writer->calls, c.calls);
        EXPECT_EQ(pending.status(), SanitizeStatus::CLEAN);
        EXPECT_EQ(pending.result().removed, std::vector<std::string>{"author"});
        fs.log.clear();
        SanitizationResult saved = pending.save("/saida/copia");
        EXPECT_EQ(saved.output, Path("/saida/copia"));
        EXPECT_EQ(fs.log, std::vector<std::string>{"publish " + std::string(c.working) + " -> /saida/copia"});
        EXPECT_EQ(cleanups(), before + 1);  // the workspace goes once the copy is out
    }
    // On the destination's file system the verified copy is moved, neither
    // digested nor copied again.
    fs.same_volume = true;
    file("/docs/relatorio.pdf", "PDF", WITH_AUTHOR);
    reads("/espaco/relatorio_clean.pdf", WITHOUT);
    PendingSanitization pending = sanitizer.sanitize_to_temp("/docs/relatorio.pdf");
    fs.log.clear();
    EXPECT_EQ(pending.save("/saida/copia").output, Path("/saida/copia"));
    EXPECT_EQ(fs.log, std::vector<std::string>{"move /espaco/relatorio_clean.pdf -> /saida/copia"});
    // A template is stripped as what it is.
    EXPECT_EQ(ooxml.stripped_as, std::vector<Format>{Format::DOCX});
    EXPECT_EQ(pdf.searched, std::vector<std::string>{"Ana Souza"});
}

TEST_F(OnFakes, AFailedCleaningLeavesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* error;
    };
    const Case cases[] = {
        {"o autor ficou", [&] { reads("/espaco/foto_clean.jpg", WITH_AUTHOR); }, "VerificationFailedError"},
        {"o ExifTool falhou", [&] { images.failure = [] { throw ExifToolError("ExifTool excedeu o tempo limite."); }; },
         "ExifToolError"},
        {"uma falha qualquer", [&] { images.failure = [] { throw std::runtime_error("disco"); }; },
         "SanitizeFailedError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file("/docs/foto.jpg", "JPEG", WITH_AUTHOR);
        reads("/espaco/foto_clean.jpg", WITHOUT);
        images.failure = nullptr;
        c.arrange();
        int before = cleanups();
        fs.log.clear();
        try {
            sanitizer.sanitize_to_temp("/docs/foto.jpg");
            ADD_FAILURE() << "no error";
        } catch (...) {
            EXPECT_EQ(error_kind(std::current_exception()), c.error);
        }
        EXPECT_EQ(cleanups(), before + 1);
        for (const auto& entry : fs.log) EXPECT_EQ(entry.rfind("publish", 0), std::string::npos) << entry;
    }
    // A value that the PDF still holds somewhere fails it too, and the
    // failure names the field and the place, never the value.
    file("/docs/a.pdf", "PDF", WITH_AUTHOR);
    reads("/espaco/a_clean.pdf", WITHOUT);
    pdf.still_found = {{"Ana Souza", "objeto 4", ""}};
    try {
        sanitizer.sanitize_to_temp("/docs/a.pdf");
        ADD_FAILURE() << "no error";
    } catch (const VerificationFailedError& e) {
        EXPECT_EQ(e.remnants(), std::vector<std::string>{"Autor (em objeto 4)"});
        EXPECT_EQ(user_message(e),
                  "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado. "
                  "Permanecem: Autor (em objeto 4).");
        EXPECT_EQ(std::string(e.what()).find("Ana"), std::string::npos) << e.what();
    }
}

// A removed value that is also the document's own content or formatting
// leaves the copy partial, says where, and may still be saved.
TEST_F(OnFakes, AValueKeptAsTheDocumentsOwnContentIsSaidAndSaved) {
    file("/docs/carta.docx", "DOCX", WITH_AUTHOR);
    reads("/espaco/carta_clean.docx", WITHOUT);
    ooxml.still_found = {{"Ana Souza", "word/styles.xml", "nos nomes de estilo do documento"},
                         {"Ana Souza", "word/document.xml", "no texto do documento"}};
    PendingSanitization pending = sanitizer.sanitize_to_temp("/docs/carta.docx");
    EXPECT_EQ(pending.status(), SanitizeStatus::PARTIAL);
    EXPECT_TRUE(pending.result().publishable());
    EXPECT_EQ(pending.result().kept_elsewhere,
              (std::vector<std::string>{"Autor: também aparece nos nomes de estilo do documento (word/styles.xml)",
                                        "Autor: também aparece no texto do documento (word/document.xml)"}));
    fs.log.clear();
    EXPECT_EQ(pending.save("/saida/carta.docx").output, Path("/saida/carta.docx"));
    EXPECT_EQ(fs.log.size(), 1u);
}

TEST_F(OnFakes, ACopyIsNeverSavedOverItsOriginal) {
    file("/docs/foto.jpg", "JPEG", WITH_AUTHOR);
    reads("/espaco/foto_clean.jpg", WITHOUT);
    PendingSanitization pending = sanitizer.sanitize_to_temp("/docs/foto.jpg");
    fs.log.clear();
    EXPECT_THROW(pending.save("/docs/foto.jpg"), SanitizeFailedError);
    EXPECT_TRUE(fs.log.empty());
}

}  // namespace
}  // namespace skarvelin
