/*
 * Checks classify, which turns raw tags into described and ordered fields, and Analyzer, which
 * finds a file's format, reads its tags and refuses what it cannot handle. The classify tests pass
 * tag lists directly. The Analyzer tests run the real class on a fake reader, file system and
 * handlers, then look at the result, the calls the reader recorded, or the exception and its
 * message. Each test sets up the fakes first, because the Analyzer's constructor takes them.
 */
#include "core/analyzer.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/value_risk.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

TEST(Classify, UnknownTagIsTechnicalReadOnly) {
    auto fields = classify({{"XMP-foo:BarBaz", RawValue("x")}}, Format::PDF);
    ASSERT_EQ(fields.size(), 1u);
    const auto& f = fields[0];
    EXPECT_EQ(f.key, "unknown:XMP-foo:BarBaz");
    // The label of an unknown tag is made from its name without the group, split at the capital:
    // BarBaz gives "Bar Baz".
    EXPECT_EQ(f.label, "Bar Baz");
    EXPECT_EQ(f.category, Category::TECHNICAL);
    EXPECT_EQ(f.description, UNKNOWN_DESCRIPTION);
    EXPECT_FALSE(f.known);
    EXPECT_EQ(f.policy, FieldPolicy{});
}

TEST(Classify, IgnoresBookkeepingAndSystemTags) {
    // Of these four tags only the size becomes a field; the source path, name and folder are left
    // out.
    auto fields = classify({{"SourceFile", RawValue("/home/a/b.jpg")},
                            {"System:FileName", RawValue("b.jpg")},
                            {"System:Directory", RawValue("/home/a")},
                            {"System:FileSize", RawValue("12 kB")}},
                           Format::JPEG);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].key, "file_size");
}

TEST(Classify, EscalatesPathValuesAndSortsThemFirst) {
    // Three of the four values are paths, in Windows and Unix form. Two of them must raise their
    // field to critical, and the MIME type must not.
    auto fields = classify({{"PDF:Title", RawValue("C:\\Projetos\\cliente\\capa.indd")},
                            {"PDF:Author", RawValue("Ana")},
                            {"XMP-foo:Origin", RawValue("/home/usuario/projeto/arte.psd")},
                            {"File:MIMEType", RawValue("/home/usuario/x.pdf")}},
                           Format::PDF);
    ASSERT_EQ(fields.size(), 4u);
    // Known critical, then unknown critical, then the rest of IDENTIFYING.
    EXPECT_EQ(fields[0].key, "title");
    EXPECT_EQ(fields[0].label, "Título");
    EXPECT_EQ(fields[0].category, Category::IDENTIFYING);
    // A known tag keeps its own description and gains the critical one after it; the unknown tag
    // below has the critical text alone.
    EXPECT_EQ(fields[0].description, std::string("Título atribuído ao documento. ") + CRITICAL_DESCRIPTION);
    EXPECT_EQ(fields[0].risk_kind, "filesystem_path");
    // Becoming critical does not take away the field's policy: the title can still be edited.
    EXPECT_TRUE(fields[0].policy.editable);

    EXPECT_EQ(fields[1].key, "unknown:XMP-foo:Origin");
    EXPECT_EQ(fields[1].label, "Caminho de arquivo de origem");
    EXPECT_EQ(fields[1].description, CRITICAL_DESCRIPTION);
    EXPECT_TRUE(fields[1].is_critical());
    // An unknown tag stays read-only even when its value makes it critical.
    EXPECT_FALSE(fields[1].policy.removable);

    EXPECT_EQ(fields[2].key, "author");
    EXPECT_FALSE(fields[2].is_critical());
    // The MIME type is never escalated.
    EXPECT_EQ(fields[3].key, "mime_type");
    EXPECT_EQ(fields[3].severity, Severity::NORMAL);
}

TEST(Classify, SortsByLabelThenRawTagByCodePoint) {
    auto fields = classify({{"XMP-dc:Creator", RawValue("Ana")},
                            {"PDF:Author", RawValue("Ana")},
                            {"PDF:Producer", RawValue("x")},
                            {"PDF:Creator", RawValue("x")}},
                           Format::PDF);
    std::vector<std::string> order;
    for (const auto& f : fields) order.push_back(f.raw_tag);
    // By raw tag alone PDF:Author would come before PDF:Creator, so this order shows that the tag
    // is not compared first.
    EXPECT_EQ(order, (std::vector<std::string>{"PDF:Creator", "PDF:Author", "XMP-dc:Creator", "PDF:Producer"}));
}

// Fakes of every family's handler, which find nothing beyond the reader.
struct NoHandlers {
    testing::FakeHandler images, ooxml, pdf, packages;
    // Must stay below the fakes: members are initialised in declaration order, and this one is
    // built from them.
    FormatHandlers all = testing::handlers_of(images, ooxml, pdf, packages);
};

TEST(Analyzer, DetectsFormatByContentAndNamesTheExtensionWhenUnsupported) {
    testing::FakeFileSystem fs;
    testing::FakeReader reader;
    NoHandlers handlers;
    // The reader's type causes the refusal, while the extension in the message comes from the
    // path.
    reader.type = "ZIP";
    Analyzer analyzer(reader, fs, handlers.all);
    try {
        analyzer.analyze("/tmp/pacote.zip");
        // Reached only when nothing was thrown; an exception of another type also fails the test,
        // as no handler here catches it.
        FAIL();
    } catch (const UnsupportedFormatError& e) {
        EXPECT_STREQ(e.what(), "Formato não suportado: .zip");
    }
    try {
        analyzer.analyze("/tmp/sem_nome");
        FAIL();
    } catch (const UnsupportedFormatError& e) {
        EXPECT_STREQ(e.what(), "Formato não suportado: sem extensão");
    }
    // The name says PDF and the reader says JPEG; the reader's answer must win.
    reader.type = "JPEG";
    fs.sizes["/tmp/foto.pdf"] = 10;
    EXPECT_EQ(analyzer.analyze("/tmp/foto.pdf").file.format, Format::JPEG);
}

TEST(Analyzer, OneReadingGivesTheTypeAndTheTags) {
    struct Case {
        const char* name;
        RawTags tags;
        std::vector<std::string> calls;
    } cases[] = {
        // The reader names the type in its reading: nothing more is asked.
        {"named",
         {{"File:FileType", RawValue("PDF")},
          {"File:MIMEType", RawValue("application/pdf")},
          {"PDF:Author", RawValue("Ana")}},
         {"read"}},
        // A reading without it (a reader that leaves it out): the type is asked for.
        {"not named",
         {{"File:MIMEType", RawValue("application/pdf")}, {"PDF:Author", RawValue("Ana")}},
         {"read", "file_type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeFileSystem fs;
        testing::FakeReader reader;
        reader.type = "PDF";
        reader.tags = c.tags;
        NoHandlers handlers;
        Analyzer analyzer(reader, fs, handlers.all);
        AnalysisResult r = analyzer.analyze(fs.existing_file());
        // The recorded list fixes both number and order: one "read" in either case, and
        // "file_type" after it only when the tags lack File:FileType.
        EXPECT_EQ(reader.calls, c.calls);
        EXPECT_EQ(r.file.format, Format::PDF);
        EXPECT_EQ(r.file.mime, "application/pdf");
        // The size has to come from the file system, since no tag in either case gives one.
        EXPECT_GT(r.file.size, 0u);
        ASSERT_NE(r.get("author"), nullptr);
    }
}

// ExifTool stops at a metadata box it cannot parse and says "Truncated" of a
// film that plays; the film family's own reader walks every box and decides.
// For a picture the warning still means a cut file.
TEST(Analyzer, TheMetadataReadersTruncationWarningRefusesOnlyWhereNoOwnReaderDecides) {
    struct Case {
        const char* type;
        bool refused;
    } cases[] = {{"MP4", false}, {"M4A", false}, {"JPEG", true}, {"PDF", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        testing::FakeFileSystem fs;
        testing::FakeReader reader;
        reader.type = c.type;
        reader.tags = {{"File:FileType", RawValue(c.type)},
                       {"ExifTool:Warning", RawValue("Truncated '\\x00\\x00\\x00\\x00' data")}};
        // Handlers for films and sounds are added to the usual four, as MP4 and M4A belong to
        // those families.
        testing::FakeHandler images, ooxml, pdf, packages, movies, sounds;
        FormatHandlers handlers = testing::handlers_of(images, ooxml, pdf, packages, movies, sounds);
        Analyzer analyzer(reader, fs, handlers);
        // All four types carry the same warning, so the type alone decides between a refusal and a
        // normal result.
        if (c.refused)
            EXPECT_THROW(analyzer.analyze(fs.existing_file()), ProtectedOrCorruptError);
        else
            EXPECT_NO_THROW(analyzer.analyze(fs.existing_file()));
    }
}

TEST(Analyzer, AFileThatVanishesWhileReadIsAnAccessFailure) {
    testing::FakeFileSystem fs;  // accepts any path, as a file that existed a moment ago
    testing::FakeReader reader;
    reader.type = "PDF";
    NoHandlers handlers;
    Analyzer analyzer(reader, fs, handlers.all);
    try {
        // The fake file system lets the path through, so the failure has to surface later in the
        // analysis. The message must give the file name without its folder.
        analyzer.analyze("/tmp/skarvelin-sumiu-durante-o-lote.pdf");
        FAIL();
    } catch (const FileAccessError& e) {
        EXPECT_STREQ(e.what(), "Arquivo não encontrado: skarvelin-sumiu-durante-o-lote.pdf");
    }
}

}  // namespace
}  // namespace skarvelin
