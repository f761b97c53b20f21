/*
 * Checks the sentence that tells the user what cleaning leaves in a file. Each test builds an
 * analysis result from a few tagged fields, passes it to kept_on_clean_note() and compares the
 * parts of the text that depend on those fields.
 */
#include "ui/viewmodels/kept_fields.hpp"

#include <gtest/gtest.h>

namespace skarvelin::ui {
namespace {

// The category is TECHNICAL throughout, so differences in the note come from the key, tag or
// value.
MetadataField tagged(const std::string& key, const std::string& raw_tag, const std::string& label) {
    MetadataField f;
    f.key = key;
    f.raw_tag = raw_tag;
    f.label = label;
    f.category = Category::TECHNICAL;
    return f;
}

// "apenas" appears when nothing is kept for the picture's sake. The gamma field has the key "x",
// so it has to be recognised by its tag.
TEST(KeptFields, NoteNamesWhatThePictureNeeds) {
    struct Case {
        std::vector<MetadataField> fields;
        const char* expected;
    };
    // Common ending of the non-empty notes in this table.
    const std::string technical =
        "os dados técnicos do próprio arquivo (como tipo, tamanho e dimensões), que não identificam ninguém.";
    const Case cases[] = {
        {{}, ""},
        {{tagged("mime_type", "File:MIMEType", "Tipo MIME")}, "A limpeza mantém apenas "},
        {{tagged("orientation", "IFD0:Orientation", "Orientação")}, "A limpeza mantém a orientação, para a imagem"},
        {{tagged("color_profile", "ICC_Profile:ProfileDescription", "P"), tagged("x", "PNG:Gamma", "G"),
          tagged("orientation", "IFD0:Orientation", "O")},
         "A limpeza mantém o perfil de cor (ICC), a gama e a intenção de cor e a orientação, para a imagem continuar "
         "com as mesmas cores e na mesma posição, e "},
    };
    for (const auto& c : cases) {
        AnalysisResult r;
        r.fields = c.fields;
        QString note = kept_on_clean_note(r);
        SCOPED_TRACE(c.expected);
        // No fields means no note at all, so the ending must not be looked for.
        if (c.fields.empty()) {
            EXPECT_TRUE(note.isEmpty());
            continue;
        }
        EXPECT_TRUE(note.startsWith(QString::fromUtf8(c.expected))) << note.toStdString();
        EXPECT_TRUE(note.endsWith(QString::fromStdString(technical))) << note.toStdString();
    }
}

// A document that keeps its comments' text says so, and no longer that
// only technical data stays.
TEST(KeptFields, NoteSaysWhatStaysAsContent) {
    AnalysisResult r;
    r.fields = {tagged("mime_type", "File:MIMEType", "Tipo MIME"),
                tagged("kept_content", "Office:KeptContent", "Conteúdo que permanece")};
    // This text goes into the sentence as it stands, which is why the expected note repeats it
    // word for word.
    r.fields.back().display_value = "1 comentário, 2 alterações controladas";
    QString note = kept_on_clean_note(r);
    EXPECT_FALSE(note.contains("apenas")) << note.toStdString();
    EXPECT_TRUE(
        note.endsWith("Também continua o texto de 1 comentário, 2 alterações controladas: é conteúdo do "
                      "documento; saem os nomes de quem o escreveu."))
        << note.toStdString();
}

}  // namespace
}  // namespace skarvelin::ui
