#include "ui/viewmodels/kept_fields.hpp"

#include <set>
#include <string_view>

#include "app/qt_text.hpp"
#include "ui/viewmodels/wording.hpp"

namespace skarvelin::ui {

using app::q;

FieldTally tally_fields(const SanitizationResult& result) {
    FieldTally tally;
    tally.removed = static_cast<int>(result.removed.size());
    tally.removed_identifying = result.removed_identifying_count();
    // A key counts as kept when the copy still has it, whatever its value.
    std::set<std::string> present, seen;
    for (const auto& f : result.after.fields) present.insert(f.key);
    for (const auto& f : result.before.fields) {
        if (!seen.insert(f.key).second) continue;
        ++tally.total;
        if (!present.count(f.key)) continue;
        ++tally.kept;
        QString label = q(f.label);
        if (!tally.kept_labels.contains(label)) tally.kept_labels << label;
    }
    tally.remaining_identifying = static_cast<int>(
        std::set<std::string>(result.remaining_identifying.begin(), result.remaining_identifying.end()).size());
    return tally;
}

QString kept_on_clean_note(const AnalysisResult& analysis) {
    if (analysis.fields.empty()) return {};
    bool profile = false, orientation = false, rendering = false;
    for (const auto& f : analysis.fields) {
        profile = profile || f.key == "color_profile";
        orientation = orientation || f.key == "orientation";
        rendering = rendering || f.raw_tag.starts_with("PNG:Gamma") || f.raw_tag.starts_with("PNG:SRGBRendering") ||
                    f.raw_tag.starts_with("PNG:WhitePoint");
    }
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
