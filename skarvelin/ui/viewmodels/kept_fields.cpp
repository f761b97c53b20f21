#include "ui/viewmodels/kept_fields.hpp"

#include <set>
#include <string_view>

#include "app/qt_text.hpp"
#include "ui/viewmodels/wording.hpp"

namespace skarvelin::ui {

using app::q;

FieldTally tally_fields(const AnalysisResult& before, const AnalysisResult& after) {
    // A tag counts as kept when the copy still has it, whatever its value.
    std::set<std::string> present;
    for (const auto& f : after.fields) present.insert(f.raw_tag);
    FieldTally tally;
    for (const auto& f : before.fields) {
        if (!present.count(f.raw_tag)) {
            ++tally.removed;
            if (f.is_privacy_relevant()) ++tally.removed_identifying;
            continue;
        }
        ++tally.kept;
        QString label = q(f.label);
        if (!tally.kept_labels.contains(label)) tally.kept_labels << label;
    }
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
    const QString technical = "os dados técnicos do próprio arquivo (como tipo, tamanho e dimensões), que não identificam ninguém";
    if (parts.isEmpty()) return "A limpeza mantém apenas " + technical + ".";
    return "A limpeza mantém " + join_pt(parts) +
           ", para a imagem continuar com as mesmas cores e na mesma posição, e " + technical + ".";
}

}  // namespace skarvelin::ui
