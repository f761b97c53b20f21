// A removed value that the document also holds as its own words (a PDF's
// bookmark titles, a book's rights statement) stays there: the copy is
// partial and says where, never refused as if cleaning had missed it.
#include <gtest/gtest.h>

#include "infra/packages/zip_archive.hpp"
#include "support/fixtures.hpp"
#include "support/open_packages.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Objects refer to each other by their place in this list, the catalog being 1 and the information
// dictionary 6, so one added or moved means renumbering every reference and the trailer's /Info.
// The author's name stands twice: in object 6 as metadata and in object 5 as a bookmark title.
std::string pdf_with_bookmark() {
    return testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
         "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
         "<< /Title (Prefacio de Ana Souza) /Parent 4 0 R /Dest [3 0 R /Fit] >>",
         "<< /Author (Ana Souza) /Title (Relatorio) >>"},
        "/Info 6 0 R");
}

// Rebuilds the sample book entry by entry in the archive's own order, changing only its package
// document.
std::string book_with_rights() {
    zip::Archive book = zip::read_bytes(testing::epub_with_metadata());
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& name : book.names) {
        std::string bytes = book.data.at(name);
        // The sample must hold a closing metadata tag here: without one, find gives npos and
        // insert throws std::out_of_range.
        if (name == "OEBPS/content.opf")
            bytes.insert(bytes.find("</metadata>"), "<dc:rights>Copyright 2024 Carlos Autor</dc:rights>");
        entries.emplace_back(name, bytes);
    }
    return testing::zipped(entries);
}

TEST(OwnText, AValueAlsoInTheDocumentsOwnWordsLeavesThePlacePartial) {
    struct Case {
        const char* file;
        std::string bytes;
        // The PDF's note stops before the object number, so the test does not depend on how the
        // copy numbers its objects.
        const char* note;
    } cases[] = {
        {"relatorio.pdf", pdf_with_bookmark(), "Autor: também aparece nos marcadores (sumário) do documento (objeto "},
        {"livro.epub", book_with_rights(),
         "Autor: também aparece na declaração de direitos do livro (OEBPS/content.opf)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        testing::write_file(dir / c.file, c.bytes);
        auto run = testing::run_program({"clean", (dir / c.file).string()});
        // A partial result still exits with 0, so only the printed text tells it from a clean one.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Verificação pós-limpeza: partial."), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.note), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace skarvelin
