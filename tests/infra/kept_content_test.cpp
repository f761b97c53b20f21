/*
 * Packs small XML parts into an archive, passes it to packages::kept_content and compares the
 * Office:KeptContent tag with the expected Portuguese sentence. The cases cover text documents,
 * spreadsheets and presentations, with singular and plural wording. Counts are summed over the
 * parts of an archive before the sentence is made.
 */
#include "infra/packages/kept_content.hpp"

#include <gtest/gtest.h>

#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

// In the first case document.xml has three changes, one of them nested in a paragraph, and the
// header has one more, which gives 4. The spreadsheet adds 3 ordinary comments to 1 threaded
// comment. In the presentation the .rels part lies under notesSlides but is not a page of notes,
// so the count stays at 2.
TEST(KeptContent, CommentsChangesAndNotesAreCounted) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parts;
        const char* said;  // empty: nothing to say
    } cases[] = {
        {"documento com tudo",
         {{"word/comments.xml", "<w:comments " + w + "><w:comment/><w:comment/></w:comments>"},
          {"word/document.xml", "<w:document " + w + "><w:ins/><w:del/><w:p><w:ins/></w:p></w:document>"},
          {"word/header1.xml", "<w:hdr " + w + "><w:moveFrom/></w:hdr>"}},
         "2 comentários, 4 alterações controladas"},
        {"uma de cada",
         {{"word/comments.xml", "<w:comments " + w + "><w:comment/></w:comments>"},
          {"word/document.xml", "<w:document " + w + "><w:del/></w:document>"}},
         "1 comentário, 1 alteração controlada"},
        {"planilha",
         {{"xl/comments1.xml", "<comments><commentList><comment/><comment/><comment/></commentList></comments>"},
          {"xl/threadedComments/threadedComment1.xml", "<ThreadedComments><threadedComment/></ThreadedComments>"}},
         "4 comentários"},
        {"apresentação",
         {{"ppt/comments/comment1.xml", "<p:cmLst xmlns:p=\"p\"><p:cm/></p:cmLst>"},
          {"ppt/notesSlides/notesSlide1.xml", "<p:notes xmlns:p=\"p\"/>"},
          {"ppt/notesSlides/notesSlide2.xml", "<p:notes xmlns:p=\"p\"/>"},
          {"ppt/notesSlides/_rels/notesSlide1.xml.rels", "<Relationships/>"}},
         "1 comentário, 2 páginas de anotações do apresentador"},
        {"nada", {{"word/document.xml", "<w:document " + w + "><w:p/></w:document>"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawTags tags = packages::kept_content(testing::archive_of(c.parts));
        // With nothing to report the tag must be missing altogether, not present with an empty
        // text.
        EXPECT_EQ(testing::tag_text(tags, "Office:KeptContent"), *c.said ? c.said : "<absent>");
    }
}

}  // namespace
}  // namespace skarvelin
