// Files inside containers end to end through the built program: a film and a
// sound in a Word document and in a deck, a Word document inside an
// OpenDocument text, an OpenDocument text inside a book. Each member is found
// by the analysis under its place and cleaned by its own family's code, so
// the copy called clean keeps no name of its members either.
#include <gtest/gtest.h>

#include "infra/packages/zip_archive.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;

// A package with more entries, zipped by Info-ZIP; `listed` goes into the
// package's own list of parts (an OpenDocument manifest or a book's) before
// the closing tag `close` of the part `list`.
std::string with_entries(const std::string& package, const Entries& more, const std::string& list = "",
                         const std::string& close = "", const std::string& listed = "") {
    // Entries already there keep the order of archive.names and the new ones follow, so a mimetype
    // entry that comes first stays first, as OpenDocument and EPUB require. A new entry does not
    // replace one of the same name.
    zip::Archive archive = zip::read_bytes(package);
    Entries entries;
    for (const auto& name : archive.names) {
        std::string bytes = archive.data.at(name);
        // rfind picks the last closing tag, so the new item lands at the end of the list, still
        // inside it. If the part lacks that tag, insert gets npos and throws, which fails the test
        // instead of zipping an unlisted member.
        if (name == list) bytes.insert(bytes.rfind(close), listed);
        entries.emplace_back(name, bytes);
    }
    entries.insert(entries.end(), more.begin(), more.end());
    return testing::zipped(entries);
}

// name is the member's full path inside the container, used both to look for it in the report and
// to fetch it from the copy. bytes keeps the uncleaned member, for comparing film and sound
// afterwards.
struct Member {
    std::string name;
    std::string bytes;
    std::vector<std::string> hidden;  // values the member holds, gone from its clean copy
};

struct Case {
    const char* file;
    std::string bytes;
    std::vector<Member> members;
};

std::vector<Case> cases() {
    std::string film = testing::media_with_metadata("mp4");
    std::string sound = testing::media_with_metadata("mp3");
    // These are searched as raw bytes in the cleaned member, so each must be spelled as the file
    // stores it, such as latitude and longitude run together in one string.
    std::vector<std::string> filmed = {"Ana Souza", "gravacoes_da_ana", "-22.9000-043.2000", "iPhone 12"};
    std::vector<std::string> recorded = {"Ana Souza", "gravacoes_da_ana", "Álbum da Ana"};
    std::string inner_docx =
        testing::make_office("docx", testing::core_xml("<dc:creator>Carla Dentro</dc:creator>"), "");
    std::string inner_odt = testing::opendocument_with_metadata("odt", false);
    // The Office packages take their members straight from make_office. The other two go through
    // with_entries, since an OpenDocument manifest and a book's package file list their parts. The
    // manifest gives the path from the package root; the book's href is relative to OEBPS, where
    // content.opf lies.
    return {
        {"relatorio.docx",
         testing::make_office("docx", testing::core_xml("<dc:creator>Rui Fora</dc:creator>"), "",
                              {{"word/media/clip.mp4", film}, {"word/media/som.mp3", sound}}),
         {{"word/media/clip.mp4", film, filmed}, {"word/media/som.mp3", sound, recorded}}},
        {"apresentacao.pptx",
         testing::make_office("pptx", testing::core_xml("<dc:creator>Rui Fora</dc:creator>"), "",
                              {{"ppt/media/media1.mp4", film}, {"ppt/media/media2.mp3", sound}}),
         {{"ppt/media/media1.mp4", film, filmed}, {"ppt/media/media2.mp3", sound, recorded}}},
        {"ata.odt",
         with_entries(testing::opendocument_with_metadata("odt", false), {{"Anexos/relatorio.docx", inner_docx}},
                      "META-INF/manifest.xml", "</manifest:manifest>",
                      "<manifest:file-entry manifest:full-path=\"Anexos/relatorio.docx\" "
                      "manifest:media-type=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "document\"/>"),
         {{"Anexos/relatorio.docx", inner_docx, {"Carla Dentro"}}}},
        {"livro.epub",
         with_entries(testing::epub_with_metadata(), {{"OEBPS/anexo.odt", inner_odt}}, "OEBPS/content.opf",
                      "</manifest>",
                      "<item id=\"anexo\" href=\"anexo.odt\" media-type=\"application/vnd.oasis.opendocument.text\"/>"),
         {{"OEBPS/anexo.odt", inner_odt, {"Maria Souza", "Joao Silva", "HP LaserJet"}}}},
    };
}

TEST(ContainerMembers, EachMemberIsFoundUnderItsPlaceAndCleanedByItsOwnFamily) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        fs::path original = dir / c.file;
        testing::write_file(original, c.bytes);

        auto analysis = testing::run_program({"analyze", "--json", original.string()});
        ASSERT_EQ(analysis.status, 0) << analysis.err;
        // The bracket added to the name ties the match to a place that ends with this member, not
        // to just any mention of its path.
        for (const auto& member : c.members)
            EXPECT_NE(analysis.out.find(member.name + ")"), std::string::npos) << member.name << "\n" << analysis.out;
        EXPECT_NE(analysis.out.find("Arquivo incorporado: metadados"), std::string::npos);

        auto run = testing::clean_through_program(original);
        // Without this check on what was found before cleaning, a member that was never detected
        // would pass the next one, which looks at what is left.
        EXPECT_TRUE(run.found.count("embedded_media"));
        EXPECT_FALSE(run.left.count("embedded_media")) << run.cleaned.out;
        ASSERT_TRUE(fs::exists(run.copy)) << run.cleaned.out << run.cleaned.err;
        zip::Archive copy = zip::read_bytes(testing::read_file(run.copy));
        for (const auto& member : c.members) {
            SCOPED_TRACE(member.name);
            ASSERT_TRUE(copy.data.count(member.name));
            const std::string& cleaned = copy.data.at(member.name);
            // PK opens a ZIP, whose entries are usually compressed, so a search of the raw bytes
            // could miss a name that is still there. Such a member is unpacked first; film and
            // sound are searched as they are.
            std::string searched = cleaned.starts_with("PK") ? testing::expanded_package(cleaned) : cleaned;
            for (const auto& value : member.hidden) EXPECT_EQ(searched.find(value), std::string::npos) << value;
            // Removing metadata must not change the film or sound itself, so the fingerprints
            // before and after must agree. The files keep the member's extension:
            // word/media/clip.mp4 gives antes.mp4 and depois.mp4.
            if (member.name.ends_with(".mp4") || member.name.ends_with(".mp3")) {
                TempDir media;
                fs::path before = media / ("antes" + member.name.substr(member.name.rfind('.')));
                fs::path after = media / ("depois" + member.name.substr(member.name.rfind('.')));
                testing::write_file(before, member.bytes);
                testing::write_file(after, cleaned);
                EXPECT_EQ(testing::media_fingerprint(after), testing::media_fingerprint(before));
            }
        }
    }
}

// A PDF's attachments: a photo loses what a photo loses, a sound is cleaned
// as a sound; the analysis names what each held.
TEST(ContainerMembers, APdfsAttachmentsAreCleanedByTheirOwnFamily) {
    TempDir dir;
    fs::path plain = dir / "simples.pdf", original = dir / "anexos.pdf";
    testing::write_file(plain, testing::simple_pdf("/Author (Rui Fora)"));
    testing::write_file(dir / "foto.jpg", testing::jpeg_with_metadata());
    testing::write_file(dir / "som.mp3", testing::media_with_metadata("mp3"));
    // qpdf ends the options of each attachment with a bare -- and by default keys it by its file
    // name, which is how the loop below asks for it.
    ChildResult attached = run_child({"qpdf", plain.string(), "--add-attachment", (dir / "foto.jpg").string(), "--",
                                      "--add-attachment", (dir / "som.mp3").string(), "--", original.string()},
                                     {}, 60);
    ASSERT_EQ(attached.status, 0) << attached.err;

    auto run = testing::clean_through_program(original);
    EXPECT_TRUE(run.found.count("embedded_media"));
    EXPECT_TRUE(run.found.count("embedded_image_location"));
    EXPECT_FALSE(run.left.count("embedded_media")) << run.cleaned.out;
    EXPECT_FALSE(run.left.count("embedded_image_location")) << run.cleaned.out;
    ASSERT_TRUE(fs::exists(run.copy)) << run.cleaned.out << run.cleaned.err;
    for (const char* key : {"foto.jpg", "som.mp3"}) {
        SCOPED_TRACE(key);
        // qpdf writes the attachment's content to standard output, so shown.out is the cleaned
        // member itself.
        ChildResult shown = run_child({"qpdf", "--show-attachment=" + std::string(key), run.copy.string()}, {}, 60);
        ASSERT_EQ(shown.status, 0) << shown.err;
        for (const char* value : {"Ana Souza", "gravacoes_da_ana"}) EXPECT_EQ(shown.out.find(value), std::string::npos);
        // An attachment emptied by cleaning would pass the searches above, so something must
        // remain.
        EXPECT_FALSE(shown.out.empty());
    }
}

}  // namespace
}  // namespace skarvelin
