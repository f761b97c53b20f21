// Sanitizer, Editor and BatchRunner on recording fakes of every port: which
// writer each format goes to, what is verified, what is published, discarded
// or cleaned up. (tests/cli/ runs the same flows through the real tools.)
#include <gtest/gtest.h>

#include "core/analyzer.hpp"
#include "core/batch.hpp"
#include "core/editor.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/sanitizer.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

using testing::FakeFileSystem;

// Wires the real Analyzer, Sanitizer and Editor to fakes, so a test arranges what each path reads
// as, runs a flow and then inspects the recorded calls. GoogleTest builds a new fixture for each
// test, but the rows of a table inside one test share it, so they must clear logs and reset
// failures themselves.
class OnFakes : public ::testing::Test {
protected:
    FakeFileSystem fs;
    testing::FakeReader reader;
    testing::FakeImageWriter images;
    testing::FakeOoxml ooxml;
    testing::FakePdf pdf;
    // Members are initialised in the order of declaration: the analyzer needs the reader and fs
    // above it, and the sanitizer and the editor need the analyzer.
    Analyzer analyzer{reader, fs};
    Sanitizer sanitizer{analyzer, fs, images, ooxml, pdf};
    Editor editor{analyzer, fs, images, ooxml, pdf};

    // A file of the given ExifTool type holding `tags`; every path reads as
    // 10 bytes.
    void file(const Path& path, const std::string& type, RawTags tags) {
        // The type is one value for the whole reader, not one per path, so the latest call to
        // file() decides it for every path.
        reader.type = type;
        reader.by_path[path] = std::move(tags);
        fs.sizes[path] = 10;
    }
    // Gives a path its tags and leaves the type alone. It serves for files that the flow itself
    // will produce, such as a working copy or a staged edit, whose tags decide whether
    // verification passes.
    void reads(const Path& path, RawTags tags) {
        reader.by_path[path] = std::move(tags);
        fs.sizes[path] = 10;
    }
    // The count grows over the whole test, so a test with several runs compares it with the value
    // taken before each run.
    int cleanups() const { return *fs.workspace_cleanups; }
};

// One removable field, which the results name by its key, author.
const RawTags WITH_AUTHOR = {{"XMP-dc:Creator", RawValue(std::string("Ana Souza"))}};
// A tag that describes only the file itself, so a file holding just this one counts as clean.
const RawTags WITHOUT = {{"File:FileSize", RawValue(std::string("10 bytes"))}};

TEST_F(OnFakes, EachFormatIsCleanedByItsWriterThenVerifiedAndPublished) {
    struct Case {
        const char* type;
        const char* source;
        const char* working;
        const testing::WriterLog* writer;
        std::vector<std::string> calls;
    };
    // The JPEG row has a source named .png: the detected type, not the file name, picks the writer
    // and gives the working copy its .jpeg extension. The DOTX row goes to the OOXML writer and
    // keeps its own extension.
    const Case cases[] = {
        {"PDF", "/docs/relatorio.pdf", "/espaco/relatorio_clean.pdf", &pdf,
         {"strip_all /espaco/relatorio_clean.pdf", "find_texts /espaco/relatorio_clean.pdf"}},
        {"DOTX", "/docs/modelo.dotx", "/espaco/modelo_clean.dotx", &ooxml, {"sanitize /espaco/modelo_clean.dotx"}},
        {"JPEG", "/docs/foto.png", "/espaco/foto_clean.jpeg", &images,
         {"strip_all /espaco/foto_clean.jpeg icc orientation"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        file(c.source, c.type, WITH_AUTHOR);
        // The working copy must read as clean before the run, since sanitize_to_temp verifies it
        // before it returns.
        reads(c.working, WITHOUT);
        c.writer->calls.clear();
        int before = cleanups();
        PendingSanitization pending = sanitizer.sanitize_to_temp(c.source);
        EXPECT_EQ(c.writer->calls, c.calls);
        EXPECT_EQ(pending.status(), SanitizeStatus::CLEAN);
        EXPECT_EQ(pending.result().removed, std::vector<std::string>{"author"});
        // Drops what the cleaning logged, so that the comparison below sees only what save() does.
        fs.log.clear();
        SanitizationResult saved = pending.save("/saida/copia");
        EXPECT_EQ(saved.output, Path("/saida/copia"));
        EXPECT_EQ(fs.log, std::vector<std::string>{"publish " + std::string(c.working) + " -> /saida/copia"});
        EXPECT_EQ(cleanups(), before + 1);  // the workspace goes once the copy is out
    }
    // The only OOXML row is a DOTX, so this shows that a template is cleaned with the keys of
    // DOCX.
    EXPECT_EQ(ooxml.removed_keys, registry::removable_keys(Format::DOCX));
    // The value that was removed is itself the text searched for in the cleaned PDF.
    EXPECT_EQ(pdf.searched, std::vector<std::string>{"Ana Souza"});
}

TEST_F(OnFakes, AFailedCleaningLeavesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        // Runs after the setup of a cleaning that would succeed, so each row changes just the one
        // thing that makes it fail.
        std::function<void()> arrange;
        const char* error;
    };
    // An ExifToolError comes out as it is, while an exception of a foreign type is turned into a
    // SanitizeFailedError.
    const Case cases[] = {
        {"o autor ficou", [&] { reads("/espaco/foto_clean.jpg", WITH_AUTHOR); }, "VerificationFailedError"},
        {"o ExifTool falhou",
         [&] { images.failure = [] { throw ExifToolError("ExifTool excedeu o tempo limite."); }; }, "ExifToolError"},
        {"uma falha qualquer", [&] { images.failure = [] { throw std::runtime_error("disco"); }; },
         "SanitizeFailedError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file("/docs/foto.jpg", "JPEG", WITH_AUTHOR);
        reads("/espaco/foto_clean.jpg", WITHOUT);
        // The fixture is shared by the rows, so a failure set by an earlier row would otherwise
        // fire again here.
        images.failure = nullptr;
        c.arrange();
        int before = cleanups();
        fs.log.clear();
        try {
            sanitizer.sanitize_to_temp("/docs/foto.jpg");
            ADD_FAILURE() << "no error";
        } catch (...) {
            // Compares the name of the exact class. VerificationFailedError is also a
            // SanitizeFailedError, so catching by base class could not tell the rows apart.
            EXPECT_EQ(error_kind(std::current_exception()), c.error);
        }
        EXPECT_EQ(cleanups(), before + 1);
        // With a start position of 0, rfind matches only at the beginning, so this says that no
        // entry starts with "publish".
        for (const auto& entry : fs.log) EXPECT_EQ(entry.rfind("publish", 0), std::string::npos) << entry;
    }
    // A value that the PDF still holds somewhere fails it too.
    file("/docs/a.pdf", "PDF", WITH_AUTHOR);
    reads("/espaco/a_clean.pdf", WITHOUT);
    // The tags of the copy read as clean, so only the text search can make this cleaning fail.
    pdf.still_found = {"Ana Souza"};
    EXPECT_THROW(sanitizer.sanitize_to_temp("/docs/a.pdf"), VerificationFailedError);
}

TEST_F(OnFakes, ACopyIsNeverSavedOverItsOriginal) {
    file("/docs/foto.jpg", "JPEG", WITH_AUTHOR);
    reads("/espaco/foto_clean.jpg", WITHOUT);
    PendingSanitization pending = sanitizer.sanitize_to_temp("/docs/foto.jpg");
    fs.log.clear();
    // The cleaning itself succeeds and the refusal comes from save(), before anything reaches the
    // file system, as the empty log shows.
    EXPECT_THROW(pending.save("/docs/foto.jpg"), SanitizeFailedError);
    EXPECT_TRUE(fs.log.empty());
}

TEST_F(OnFakes, EditsGoToTheFormatsWriterAndAreConfirmedBeforeCommit) {
    struct Case {
        const char* type;
        const char* source;
        EditRequest request;
        RawTags confirmed;
        const testing::WriterLog* writer;
        const char* call;
    };
    // The DOCX row is a removal: its value is null, and the field missing from the tags read back
    // is what confirms it.
    const Case cases[] = {
        {"PDF", "/docs/a.pdf", {"author", "Bia"}, {{"PDF:Author", RawValue(std::string("Bia"))}}, &pdf,
         "write_info /docs/.staged-a_clean.pdf"},
        {"DOCX", "/docs/b.docx", {"company", std::nullopt}, {}, &ooxml, "write /docs/.staged-b_clean.docx"},
        {"JPEG", "/docs/c.jpg", {"copyright", "ACME"}, {{"IFD0:Copyright", RawValue(std::string("ACME"))}}, &images,
         "write_tags /docs/.staged-c_clean.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        file(c.source, c.type, WITH_AUTHOR);
        // The staged file lies in the folder of the source: /docs/a.pdf is staged as
        // /docs/.staged-a_clean.pdf.
        Path staged = Path(c.source).parent_path() / (".staged-" + fs.clean_name(c.source, "_clean"));
        Path destination = fs.clean_output_path(c.source, "_clean");
        // The fake keeps tags by path, so the staged name and the final name are each given
        // theirs.
        reads(staged, c.confirmed);
        reads(destination, c.confirmed);
        c.writer->calls.clear();
        fs.log.clear();
        EditResult result = editor.apply(c.source, {c.request});
        EXPECT_EQ(c.writer->calls, std::vector<std::string>{c.call});
        EXPECT_EQ(fs.log, (std::vector<std::string>{"stage " + destination.string(), "commit " + destination.string()}));
        EXPECT_EQ(result.output, destination);
        EXPECT_EQ(result.applied, std::vector<std::string>{c.request.key});
    }
    EXPECT_EQ(pdf.written, (KeyValues{{"author", "Bia"}}));
    EXPECT_EQ(ooxml.written, (KeyValues{{"company", std::nullopt}}));
    // Calling front() on an empty list is undefined, hence the assertion that stops the test.
    ASSERT_FALSE(images.written.empty());
    EXPECT_EQ(images.written.front(), (TagWrites::value_type{"IFD0:Copyright", "ACME"}));
    for (const auto& [tag, value] : images.written) EXPECT_EQ(value, "ACME") << tag;
}

TEST_F(OnFakes, AnEditThatDoesNotHoldIsDiscarded) {
    file("/docs/a.pdf", "PDF", WITH_AUTHOR);
    reads("/docs/.staged-a_clean.pdf", WITH_AUTHOR);  // the removal did not take
    fs.log.clear();
    EXPECT_THROW(editor.apply("/docs/a.pdf", {{"author", std::nullopt}}), VerificationFailedError);
    EXPECT_EQ(fs.log, (std::vector<std::string>{"stage /docs/a_clean.pdf", "discard /docs/.staged-a_clean.pdf"}));

    // An empty request list and a destination equal to the source are both refused before staging,
    // so the log stays empty.
    fs.log.clear();
    EXPECT_THROW(editor.apply("/docs/a.pdf", {}), InvalidValueError);
    EXPECT_THROW(editor.apply("/docs/a.pdf", {{"author", "x"}}, Path("/docs/a.pdf")), SanitizeFailedError);
    EXPECT_TRUE(fs.log.empty());
}

TEST_F(OnFakes, ABatchCleansWhatNeedsItUnderFreeNames) {
    file("/r/a.jpg", "JPEG", WITH_AUTHOR);
    reads("/espaco/a_clean.jpg", WITHOUT);
    reads("/r/sub/b.jpg", WITHOUT);
    reads("/r/c.jpg", WITH_AUTHOR);
    // The name a.jpg is already taken in the output folder, which is why the first copy comes out
    // as "a (2).jpg".
    fs.taken = {"/saida/a.jpg"};
    BatchScan scan{"/r",
                   {{"/r/a.jpg", Format::JPEG}, {"/r/sub/b.jpg", Format::JPEG}, {"/r/c.jpg", Format::JPEG}}};
    // The third fails while it is cleaned.
    int strips = 0;
    // The second item is already clean and is never stripped, so the second strip belongs to the
    // third item.
    images.failure = [&] {
        if (++strips == 2) throw ExifToolError("ExifTool encerrou inesperadamente.");
    };
    // The last argument asks for a single worker. The strip counter and the recording fakes have
    // no locking, and the counter relies on the items being handled in order.
    BatchRunner runner(sanitizer, fs, analyzer, 1);
    BatchResult result = runner.run(scan, nullptr, nullptr, Path("/saida"));
    ASSERT_EQ(result.items.size(), 3u);
    EXPECT_EQ(result.items[0].status, BatchItemStatus::CLEANED);
    EXPECT_EQ(result.items[0].output, Path("/saida/a (2).jpg"));
    EXPECT_EQ(result.items[1].status, BatchItemStatus::ALREADY_CLEAN);
    EXPECT_EQ(result.items[2].status, BatchItemStatus::FAILED);
    EXPECT_FALSE(result.items[2].output);
    // The output folder, then each item's folder in the mirrored tree.
    EXPECT_EQ(fs.created, (std::vector<Path>{"/saida", "/saida/"}));
    EXPECT_EQ(cleanups(), 2);  // both workspaces, the failed one included
}

}  // namespace
}  // namespace skarvelin
