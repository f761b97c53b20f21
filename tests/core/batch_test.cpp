// The batch scanner's rules on a file system of its own (order, what is
// ignored and why, links, unreadable folders) and the runner on recording
// fakes. (tests/e2e/ runs both on the real disk and tools.)
#include "core/batch.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

using testing::OnFakes;
using testing::WITH_AUTHOR;
using testing::WITHOUT;

FolderEntry file(const std::string& name) { return {name, false, true, false, std::nullopt}; }
FolderEntry folder(const std::string& name) { return {name, true, false, false, std::nullopt}; }
FolderEntry link(const std::string& name, std::optional<Path> target, bool to_file = true) {
    return {name, false, to_file, true, std::move(target)};
}

TEST(BatchScanRules, OrderIgnoredItemsAndLinks) {
    testing::FakeFileSystem fs;
    fs.folders["/r"] = {file("b.jpg"),
                        file("a.PDF"),
                        file(".oculto.jpg"),
                        file("Thumbs.db"),
                        file("foto_clean (2).jpg"),
                        file("notas.txt"),
                        folder("sub"),
                        folder("Skarvelin_Clean_2"),
                        folder(".git"),
                        folder("trancada"),
                        link("fora.jpg", Path("/outra/fora.jpg")),
                        link("dentro.docx", Path("/r/sub/c.docx")),
                        link("quebrado.jpg", std::nullopt),
                        link("pasta-ligada", Path("/r/sub"), false)};
    fs.folders["/r/sub"] = {file("c.docx")};
    fs.unreadable = {"/r/trancada"};
    BatchScan scan = BatchScanner(fs).scan("/r");
    EXPECT_EQ(scan.root, Path("/r"));
    struct Expected {
        const char* path;
        BatchItemStatus status;
        const char* reason;
    };
    const Expected expected[] = {
        {"/r/a.PDF", BatchItemStatus::PENDING, ""},
        {"/r/b.jpg", BatchItemStatus::PENDING, ""},
        {"/r/dentro.docx", BatchItemStatus::PENDING, ""},
        {"/r/fora.jpg", BatchItemStatus::IGNORED, "Link para fora da pasta analisada"},
        {"/r/foto_clean (2).jpg", BatchItemStatus::IGNORED, "Já é uma cópia limpa"},
        {"/r/notas.txt", BatchItemStatus::IGNORED, "Formato não suportado no momento"},
        {"/r/quebrado.jpg", BatchItemStatus::IGNORED, "Link para fora da pasta analisada"},
        {"/r/sub/c.docx", BatchItemStatus::PENDING, ""},
        {"/r/trancada", BatchItemStatus::IGNORED, "Pasta sem permissão de leitura"},
    };
    ASSERT_EQ(scan.items.size(), std::size(expected));
    for (std::size_t i = 0; i < scan.items.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(scan.items[i].path, Path(expected[i].path));
        EXPECT_EQ(scan.items[i].status, expected[i].status);
        EXPECT_EQ(scan.items[i].error, expected[i].reason);
    }
    EXPECT_EQ(scan.items[0].format, Format::PDF);

    // Without recursion the sub-folders are left out.
    EXPECT_EQ(BatchScanner(fs).scan("/r", false).items.size(), 7u);
}

TEST(BatchScanRules, ARootThatIsNoFolderOrCannotBeRead) {
    testing::FakeFileSystem fs;
    fs.unreadable = {"/trancada"};
    EXPECT_THROW(BatchScanner(fs).scan("/nada"), NotAFolderError);
    EXPECT_THROW(BatchScanner(fs).scan("/trancada"), FileAccessError);
}

TEST_F(OnFakes, ABatchCleansWhatNeedsItUnderFreeNames) {
    file("/r/a.jpg", "JPEG", WITH_AUTHOR);
    reads("/espaco/a_clean.jpg", WITHOUT);
    reads("/r/sub/b.jpg", WITHOUT);
    reads("/r/c.jpg", WITH_AUTHOR);
    fs.taken = {"/saida/a.jpg"};
    BatchScan scan{"/r", {{"/r/a.jpg", Format::JPEG}, {"/r/sub/b.jpg", Format::JPEG}, {"/r/c.jpg", Format::JPEG}}};
    // The third fails while it is cleaned.
    int strips = 0;
    images.failure = [&] {
        if (++strips == 2) throw ExifToolError("ExifTool encerrou inesperadamente.");
    };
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

// A copy whose removed values stay only in the document's own content is
// saved and its row says so; a leak fails the row, naming field and place.
TEST_F(OnFakes, ABatchRowSaysWhatStaysAndWhatFailed) {
    file("/r/a.docx", "DOCX", WITH_AUTHOR);
    reads("/espaco/a_clean.docx", WITHOUT);
    file("/r/b.docx", "DOCX", WITH_AUTHOR);
    reads("/espaco/b_clean.docx", WITHOUT);
    BatchScan scan{"/r", {{"/r/a.docx", Format::DOCX}, {"/r/b.docx", Format::DOCX}}};
    int strips = 0;
    const FoundText kept{"Ana Souza", "word/styles.xml", "nos nomes de estilo do documento"};
    const FoundText leak{"Ana Souza", "word/people.xml", ""};
    ooxml.failure = [&] {
        // The search after each strip answers for that copy: the first keeps, the second leaks.
        ooxml.still_found = {++strips == 1 ? kept : leak};
    };
    BatchRunner runner(sanitizer, fs, analyzer, 1);
    BatchResult result = runner.run(scan, nullptr, nullptr, Path("/saida"));
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].status, BatchItemStatus::CLEANED);
    EXPECT_TRUE(result.items[0].output);
    EXPECT_EQ(result.items[0].error,
              "Limpo, com conteúdo mantido: Autor: também aparece nos nomes de estilo do documento (word/styles.xml)");
    EXPECT_TRUE(result.items[0].content_kept);
    EXPECT_EQ(result.content_kept(), 1);
    EXPECT_EQ(result.items[1].status, BatchItemStatus::FAILED);
    EXPECT_EQ(result.items[1].error,
              "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado. "
              "Permanecem: Autor (em word/people.xml).");
}

TEST_F(OnFakes, AProgressHandlerThatThrowsEndsTheBatchWithItsError) {
    BatchScan scan{"/r", {}};
    for (const char* name : {"/r/a.jpg", "/r/b.jpg", "/r/c.jpg", "/r/d.jpg"}) {
        file(name, "JPEG", WITHOUT);
        scan.items.push_back({name, Format::JPEG});
    }
    int reports = 0;
    auto progress = [&](const BatchItem&, int, int) {
        if (++reports == 3) throw std::runtime_error("a janela fechou");
    };
    // One worker here, as the recording fakes are not shared between threads
    // (tests/e2e/ throws from several workers on the real adapters).
    BatchRunner runner(sanitizer, fs, analyzer, 1);
    EXPECT_THROW(runner.run(scan, progress, nullptr, Path("/saida")), std::runtime_error);
    EXPECT_EQ(reports, 3);
}

}  // namespace
}  // namespace skarvelin
