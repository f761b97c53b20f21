/*
 * Builds the Portuguese note on what cleaning leaves in a file: one pass over the fields sets a
 * flag per kind of kept picture data, the flags become a joined list, and a kept_content field
 * adds a second sentence.
 */
#include "ui/viewmodels/kept_fields.hpp"

#include <string_view>

#include "app/qt_text.hpp"
#include "ui/viewmodels/wording.hpp"

namespace skarvelin::ui {

using app::q;

QString kept_on_clean_note(const AnalysisResult& analysis) {
    if (analysis.fields.empty()) return {};
    bool profile = false, orientation = false, rendering = false;
    for (const auto& f : analysis.fields) {
        profile = profile || f.key == "color_profile";
        orientation = orientation || f.key == "orientation";
        // Matched by the start of the raw tag, and one of the three is enough: PNG:Gamma alone
        // brings in the whole phrase on gamma and colour intent.
        rendering = rendering || f.raw_tag.starts_with("PNG:Gamma") || f.raw_tag.starts_with("PNG:SRGBRendering") ||
                    f.raw_tag.starts_with("PNG:WhitePoint");
    }
    // A profile and an orientation give "o perfil de cor (ICC) e a orientação" through join_pt.
    QStringList parts;
    if (profile) parts << "o perfil de cor (ICC)";
    if (rendering) parts << "a gama e a intenção de cor";
    if (orientation) parts << "a orientação";
    const QString technical =
        "os dados técnicos do próprio arquivo (como tipo, tamanho e dimensões), que não identificam ninguém";
    const MetadataField* content = analysis.get("kept_content");
    QString note;
    if (parts.isEmpty())
        note = QString("A limpeza mantém ") + (content ? "" : "apenas ") + technical + ".";
    else
        note = "A limpeza mantém " + join_pt(parts) +
               ", para a imagem continuar com as mesmas cores e na mesma posição, e " + technical + ".";
    // Comments and tracked changes stay as the document's text: the note says
    // so rather than promise that only technical data remains.
    if (content)
        note += " Também continua o texto de " + q(content->display_value) +
                ": é conteúdo do documento; saem os nomes de quem o escreveu.";
    return note;
}

}  // namespace skarvelin::ui
