/*
 * Checks the way of an edit from its rules to the saved copy. Editor::validate and
 * Editor::field_writes need no ports and are called directly. Editor::apply runs on the shared
 * fakes: it stages a copy, has the format's writer change it, reads it back and then either
 * commits or discards it. The logs of the writer and the file system are the evidence, so they are
 * cleared before each run that is compared.
 */
#include "core/editor.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

using testing::OnFakes;
using testing::WITH_AUTHOR;

// The rows also fix the order of the checks. Permission comes first, so an empty title on JPEG
// reports the edit as not allowed. Control characters come before blankness, so a lone line break
// is reported as a control character and not as an empty value.
TEST(EditorRules, ValidationTable) {
    struct Case {
        Format fmt;
        EditRequest request;
        std::string error;  // empty: valid
    } cases[] = {
        {Format::PDF, {"gps_position", std::nullopt}, "Remoção não permitida: gps_position em PDF"},
        {Format::PDF, {"copyright", "x"}, "Edição não permitida: copyright em PDF"},
        {Format::PDF, {"copyright", std::nullopt}, ""},
        {Format::JPEG, {"title", ""}, "Edição não permitida: title em JPEG"},
        {Format::PDF, {"title", "a\tb"}, "O valor contém caracteres de controle ou quebras de linha."},
        {Format::PDF, {"title", "\n"}, "O valor contém caracteres de controle ou quebras de linha."},
        {Format::PDF, {"title", std::string(256, 'x')}, "O valor excede 255 caracteres."},
        {Format::PDF, {"title", std::string(255, 'x')}, ""},
        {Format::DOCX, {"title", "ç" + std::string(254, 'x')}, ""},  // 255 code points
        {Format::PDF, {"title", "   "}, "Use 'Remover' para apagar o campo em vez de salvar um valor vazio."},
        {Format::PDF, {"title", ""}, "Use 'Remover' para apagar o campo em vez de salvar um valor vazio."},
        {Format::DOCX, {"no_such_key", std::nullopt}, "Remoção não permitida: no_such_key em DOCX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.key);
        // Stays empty when validate does not throw, which matches the empty error of the valid
        // rows.
        std::string got;
        try {
            Editor::validate(c.fmt, c.request);
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.error);
    }
    // Editing and removing are separate permissions: on PNG the author can be removed but not
    // edited.
    EXPECT_TRUE(registry::policy("copyright", Format::PNG).editable);
    EXPECT_FALSE(registry::policy("author", Format::PNG).editable);
    EXPECT_TRUE(registry::policy("author", Format::PNG).removable);
}

TEST(EditorRules, ALaterRequestForAKeyWinsInTheFirstPlace) {
    EXPECT_EQ(Editor::field_writes({{"copyright", "A"}, {"serial_number", std::nullopt}, {"copyright", "B"}}),
              (FieldWrites{{"copyright", "B"}, {"serial_number", std::nullopt}}));
}

TEST_F(OnFakes, EditsGoToTheFormatsWriterAndAreConfirmedBeforeCommit) {
    struct Case {
        const char* type;
        const char* source;
        EditRequest request;
        RawTags confirmed;
        // A pointer to the common log type lets one loop check the three different writers.
        const testing::WriterLog* writer;
        const char* call;
    };
    const Case cases[] = {
        {"PDF",
         "/docs/a.pdf",
         {"author", "Bia"},
         {{"PDF:Author", RawValue(std::string("Bia"))}},
         &pdf,
         "write /docs/.staged-a_clean.pdf"},
        {"DOCX", "/docs/b.docx", {"company", std::nullopt}, {}, &ooxml, "write /docs/.staged-b_clean.docx"},
        {"JPEG",
         "/docs/c.jpg",
         {"copyright", "ACME"},
         {{"IFD0:Copyright", RawValue(std::string("ACME"))}},
         &images,
         "write /docs/.staged-c_clean.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        file(c.source, c.type, WITH_AUTHOR);
        // Rebuilds the name that the editor will stage under, so the tags to be read back are in
        // place before apply runs.
        Path staged = Path(c.source).parent_path() / (".staged-" + fs.clean_name(c.source, "_clean"));
        Path destination = fs.clean_output_path(c.source, "_clean");
        reads(staged, c.confirmed);
        reads(destination, c.confirmed);
        c.writer->calls.clear();
        fs.log.clear();
        EditResult result = editor.apply(c.source, {c.request});
        EXPECT_EQ(c.writer->calls, std::vector<std::string>{c.call});
        EXPECT_EQ(fs.log,
                  (std::vector<std::string>{"stage " + destination.string(), "commit " + destination.string()}));
        EXPECT_EQ(result.output, destination);
        EXPECT_EQ(result.applied, std::vector<std::string>{c.request.key});
    }
    EXPECT_EQ(pdf.written, (FieldWrites{{"author", "Bia"}}));
    EXPECT_EQ(ooxml.written, (FieldWrites{{"company", std::nullopt}}));
    EXPECT_EQ(images.written, (FieldWrites{{"copyright", "ACME"}}));
}

TEST_F(OnFakes, AnEditThatDoesNotHoldIsDiscarded) {
    file("/docs/a.pdf", "PDF", WITH_AUTHOR);
    reads("/docs/.staged-a_clean.pdf", WITH_AUTHOR);  // the removal did not take
    fs.log.clear();
    // The staged copy still shows the author, so the removal is not confirmed: the copy is
    // discarded and no commit is logged.
    EXPECT_THROW(editor.apply("/docs/a.pdf", {{"author", std::nullopt}}), VerificationFailedError);
    EXPECT_EQ(fs.log, (std::vector<std::string>{"stage /docs/a_clean.pdf", "discard /docs/.staged-a_clean.pdf"}));

    fs.log.clear();
    // Neither of these calls may get as far as staging: the first asks for no change, and the
    // second names the source as its own destination.
    EXPECT_THROW(editor.apply("/docs/a.pdf", {}), InvalidValueError);
    EXPECT_THROW(editor.apply("/docs/a.pdf", {{"author", "x"}}, Path("/docs/a.pdf")), SanitizeFailedError);
    EXPECT_TRUE(fs.log.empty());
}

}  // namespace
}  // namespace skarvelin
