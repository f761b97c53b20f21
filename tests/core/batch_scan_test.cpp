// The batch scanner's rules on a file system of its own: order, what is
// ignored and why, links, unreadable folders. (tests/cli/batch_test.cpp runs
// the same scanner on the real disk.)
#include <gtest/gtest.h>

#include "core/batch.hpp"
#include "core/errors.hpp"
#include "support/fake_ports.hpp"

namespace skarvelin {
namespace {

// After the name, the three flags say folder, file and link, in that order, and the last field is
// the link's target.
FolderEntry file(const std::string& name) { return {name, false, true, false, std::nullopt}; }
FolderEntry folder(const std::string& name) { return {name, true, false, false, std::nullopt}; }
// A null target stands for a link that leads nowhere. With to_file false neither the folder nor
// the file flag is set, which is how a link to a folder looks here.
FolderEntry link(const std::string& name, std::optional<Path> target, bool to_file = true) {
    return {name, false, to_file, true, std::move(target)};
}

TEST(BatchScanRules, OrderIgnoredItemsAndLinks) {
    testing::FakeFileSystem fs;
    // Five of these 14 entries get no row at all: the hidden file, Thumbs.db, the earlier output
    // folder, .git and the link to a folder. The folder sub is replaced by its one file, so 9 rows
    // remain.
    fs.folders["/r"] = {file("b.jpg"),          file("a.PDF"),       file(".oculto.jpg"),
                        file("Thumbs.db"),      file("foto_clean (2).jpg"), file("notas.txt"),
                        folder("sub"),          folder("Skarvelin_Clean_2"), folder(".git"),
                        folder("trancada"),     link("fora.jpg", Path("/outra/fora.jpg")),
                        link("dentro.docx", Path("/r/sub/c.docx")), link("quebrado.jpg", std::nullopt),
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
    // The rows are compared by index, so this table fixes the order as well as the content. The
    // file c.docx is listed twice, under its own path and under the link that points to it inside
    // the root.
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
    // Stops the test on a different size, as the loop would otherwise index past the end of the
    // shorter list.
    ASSERT_EQ(scan.items.size(), std::size(expected));
    for (std::size_t i = 0; i < scan.items.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(scan.items[i].path, Path(expected[i].path));
        EXPECT_EQ(scan.items[i].status, expected[i].status);
        EXPECT_EQ(scan.items[i].error, expected[i].reason);
    }
    // The upper-case extension of a.PDF is recognised too.
    EXPECT_EQ(scan.items[0].format, Format::PDF);

    // Without recursion the sub-folders are left out.
    EXPECT_EQ(BatchScanner(fs).scan("/r", false).items.size(), 7u);
}

TEST(BatchScanRules, ARootThatIsNoFolderOrCannotBeRead) {
    testing::FakeFileSystem fs;
    fs.unreadable = {"/trancada"};
    // The path /nada is neither a known folder nor an unreadable one, so the two roots fail with
    // different errors.
    EXPECT_THROW(BatchScanner(fs).scan("/nada"), NotAFolderError);
    EXPECT_THROW(BatchScanner(fs).scan("/trancada"), FileAccessError);
}

}  // namespace
}  // namespace skarvelin
