// The sanitizer's pending copies over the real adapters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "container/services.hpp"
#include "core/errors.hpp"
#include "core/sanitizer.hpp"
#include "support/documents.hpp"
#include "support/failure.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Gives a test its own directory, services and one-author PDF. The members are initialized in the
// order they stand, so `dir` has to come before `original`, whose path is built from it.
class Pending : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<Services> services = build_default(testing::dev_exiftool());
    // The capital extension lets the naming tests see that its case survives: documento.PDF
    // becomes documento_clean.PDF, not .pdf.
    fs::path original = dir / "documento.PDF";
    void SetUp() override { testing::write_file(original, testing::simple_pdf("/Author (Ana Souza)")); }
};

TEST_F(Pending, NamesTheCopyAfterTheOriginal) {
    PendingSanitization p = services->sanitizer->sanitize_to_temp(original);
    EXPECT_EQ(p.suggested_name(), "documento_clean.PDF");
    EXPECT_EQ(p.result().output.filename(), "documento_clean.PDF");
    EXPECT_EQ(p.status(), SanitizeStatus::CLEAN);
    EXPECT_EQ(p.result().message, "Limpeza concluída e verificada.");
    EXPECT_TRUE(fs::exists(p.result().output));
}

TEST_F(Pending, RefusesTheOriginalUnderAnyNameAndStaysActive) {
    PendingSanitization p = services->sanitizer->sanitize_to_temp(original);
    // Four spellings of one file. The hard link is the hard case: it resolves to its own path, so
    // comparing resolved paths would not tell that it is the original.
    fs::create_symlink(original, dir / "atalho.pdf");
    fs::create_hard_link(original, dir / "outro_nome.pdf");
    for (const fs::path& target : {original, dir / "atalho.pdf", dir / "outro_nome.pdf", dir / "." / "documento.PDF"}) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(testing::failure_of<SanitizeFailedError>([&] { p.save(target); }),
                  "O destino não pode ser o próprio arquivo original.");
        // A refused target does not use up the copy, and the save to limpo.pdf below depends on
        // that.
        EXPECT_TRUE(p.active());
    }
    std::string before = testing::read_file(original);
    SanitizationResult saved = p.save(dir / "limpo.pdf");
    EXPECT_EQ(saved.output, dir / "limpo.pdf");
    EXPECT_FALSE(p.active());
    // After a save, result() still names the working copy, which is gone; the published path is
    // the one in the value save returned.
    EXPECT_FALSE(fs::exists(p.result().output));
    EXPECT_EQ(testing::read_file(original), before);
    // A new, free name does not help: one successful save ends the object's use.
    EXPECT_EQ(testing::failure_of<SanitizeFailedError>([&] { p.save(dir / "de_novo.pdf"); }),
              "Esta limpeza já foi concluída ou descartada.");
}

TEST_F(Pending, LeavingTheScopeDiscardsTheWorkspace) {
    // Declared outside the block so that the path outlives the object whose destructor removes the
    // directory.
    fs::path workspace;
    {
        PendingSanitization p = services->sanitizer->sanitize_to_temp(original);
        workspace = p.result().output.parent_path();
        EXPECT_TRUE(fs::exists(workspace));
    }
    EXPECT_FALSE(fs::exists(workspace));
}

TEST_F(Pending, FailedPublishStillEndsThePendingCopy) {
    PendingSanitization p = services->sanitizer->sanitize_to_temp(original);
    // The parent directory does not exist, so publishing itself fails. Unlike the refusal of the
    // original, this ends the copy and removes the working file.
    EXPECT_THROW(p.save(dir / "nao_existe" / "x.pdf"), FileAccessError);
    EXPECT_FALSE(p.active());
    EXPECT_FALSE(fs::exists(p.result().output));
}

TEST_F(Pending, OneCallFormPicksTheFirstFreeName) {
    // With the first name taken, numbering starts at 2, and the file in the way keeps its bytes.
    testing::write_file(dir / "documento_clean.PDF", "ocupado");
    SanitizationResult r = services->sanitizer->sanitize(original);
    EXPECT_EQ(r.output, dir / "documento_clean (2).PDF");
    EXPECT_EQ(testing::read_file(dir / "documento_clean.PDF"), "ocupado");
}

TEST_F(Pending, AnalysisErrorsPassUnchanged) {
    testing::write_file(dir / "nota.txt", "texto");
    // The text file exists, so its format is what gets refused; nada.pdf was never written, so
    // access fails.
    EXPECT_THROW(services->sanitizer->sanitize_to_temp(dir / "nota.txt"), UnsupportedFormatError);
    EXPECT_THROW(services->sanitizer->sanitize_to_temp(dir / "nada.pdf"), FileAccessError);
}

TEST_F(Pending, AVerificationFailureNamesNoValue) {
    // The technical text reaches the log: it names the fields and places, never the values.
    testing::write_file(original, testing::make_pdf(
                                      {
                                          "<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>",
                                          "<< /Author (Ana Souza) >>",
                                          "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (Ana Souza) >>",
                                      },
                                      "/Info 4 0 R"));
    // The annotation's /NM repeats the author's name. Comparing the whole message proves that the
    // name itself is not in it.
    std::string message =
        testing::failure_of<VerificationFailedError>([&] { services->sanitizer->sanitize_to_temp(original); });
    EXPECT_EQ(message, "Metadados ainda presentes após a limpeza: Autor (em objeto 4)");
}

TEST_F(Pending, ALongOriginalNameGetsAShortWorkingCopyAndItsFullSuggestedName) {
    // 240 letters and ".pdf" make 244 characters, and "_clean" makes 250. The suggestion keeps
    // them all, while the working copy's name must stay within 223.
    std::string stem(240, 'd');
    fs::path long_name = dir / (stem + ".pdf");
    fs::rename(original, long_name);
    PendingSanitization p = services->sanitizer->sanitize_to_temp(long_name);
    EXPECT_EQ(p.suggested_name(), stem + "_clean.pdf");
    EXPECT_LE(p.result().output.filename().string().size(), 223u);
    EXPECT_EQ(p.result().output.extension(), ".pdf");
}

}  // namespace
}  // namespace skarvelin
