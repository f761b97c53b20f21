/*
 * Builds three plain-text reports: one file's analysis, one file's cleaning, and a batch of
 * cleanings. Each renderer starts a list of lines with header, appends its own, closes it with
 * footer and hands it to join, which makes the lines visible and puts the breaks between them.
 * Figures for single files come from count_fields and count_cleaning, which group tags through
 * shown_fields just as fields_section does, so totals and listed fields use the same unit. No
 * state is kept between calls.
 */
#include "core/reports.hpp"

#include <cstdio>
#include <set>
#include <vector>

#include "core/display.hpp"
#include "core/shown_fields.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

using Lines = std::vector<std::string>;

// The parentheses matter: with braces the two arguments would be read as a list of two characters,
// not as sixty repeats of one.
const std::string RULE(60, '=');

// Searched from the top by status_label. A status added to the enum needs a row here, or its label
// comes out empty.
constexpr std::pair<BatchItemStatus, std::string_view> STATUS_LABELS[] = {
    {BatchItemStatus::CLEANED, "sanitizado"},
    {BatchItemStatus::ALREADY_CLEAN, "já estava limpo"},
    {BatchItemStatus::ATTENTION, "exige atenção"},
    {BatchItemStatus::FAILED, "erro"},
    {BatchItemStatus::IGNORED, "ignorado"},
    {BatchItemStatus::PENDING, "não processado"},
    {BatchItemStatus::PROCESSING, "em processamento"},
};

void header(Lines& lines, const std::string& title) {
    lines.push_back(RULE);
    lines.push_back("  " + title);
    lines.push_back(RULE);
    lines.push_back("");
}

// "Label: value" as people read it.
std::string field_line(const ShownField& f) { return "  " + f.field.label + ": " + f.value; }

// Every field once, in the unit the counts above it use.
void fields_section(Lines& lines, const AnalysisResult& analysis) {
    // The outer loop sets the order of the sections and the inner one keeps the order shown_fields
    // gave. A field is printed only if its category is in CATEGORY_ORDER. The title is held back
    // until the first match, so a category with no fields leaves neither a title nor a blank line.
    std::vector<ShownField> fields = shown_fields(analysis);
    for (Category category : CATEGORY_ORDER) {
        bool titled = false;
        for (const auto& shown : fields) {
            const MetadataField& f = shown.field;
            if (f.category != category) continue;
            if (!titled) lines.push_back(text::to_upper(category_label(category)));
            titled = true;
            std::string note;
            // The critical test comes first, so a critical field is marked even in the technical
            // section, where other fields get no note.
            if (f.is_critical())
                note = "  [CRÍTICO: caminho de arquivo de origem]";
            else if (category != Category::TECHNICAL)
                note = "  [" + std::string(sensitivity_label(f.sensitivity)) + "]";
            lines.push_back(field_line(shown) + note);
            // The extra line needs one tag that holds both coordinates in a form format_gps
            // accepts. With only separate latitude and longitude tags, gps_pair gives null and the
            // line is left out.
            if (const MetadataField* pair = f.key == GPS_POSITION_KEY ? gps_pair(analysis) : nullptr)
                lines.push_back("    Coordenadas decimais: " + format_gps(pair->display_value).value_or(""));
        }
        if (titled) lines.push_back("");
    }
}

void footer(Lines& lines) {
    lines.push_back(RULE);
    lines.push_back(FOOTER);
    lines.push_back(RULE);
    lines.push_back("");
}

// Every line is made visible: values and names come from files and must not
// steer the terminal or the viewer that shows the report.
std::string join(const Lines& lines) {
    // text::visible is applied to one line at a time and the separators are added after it, so
    // they reach the output untouched. As footer ends the list with an empty string, the text ends
    // in a line break.
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += text::visible(lines[i]);
    }
    return out;
}

}  // namespace

std::string_view status_label(BatchItemStatus status) {
    for (const auto& [s, l] : STATUS_LABELS)
        if (s == status) return l;
    return "";
}

std::string render_analysis_txt(const AnalysisResult& result, const ReportClock& now) {
    Lines lines;
    header(lines, "RELATÓRIO DE METADADOS - SKARVELIN");
    lines.push_back("Arquivo: " + result.file.name());
    lines.push_back("Formato: " + std::string(label(result.file.format)) + " · " + size_text(result.file.size));
    lines.push_back("Data da análise: " + now());
    lines.push_back("");
    // Technical fields are outside the total. The identifying and critical figures are parts of
    // that total and can overlap, so the three are not to be added up.
    FieldCounts counts = count_fields(result);
    lines.push_back(std::to_string(counts.total) + " metadados encontrados, " + std::to_string(counts.identifying) +
                    " potencialmente identificáveis, " + std::to_string(counts.critical) + " críticos.");
    if (std::string note = technical_fields_note(counts.technical); !note.empty()) lines.push_back(note);
    lines.push_back("");
    // Tests the raw field list, not counts.total: a file with technical fields alone reports a
    // total of 0 above and still has its fields listed.
    if (result.fields.empty()) {
        lines.push_back("Nenhum metadado encontrado.");
        lines.push_back("");
    } else {
        fields_section(lines, result);
    }
    footer(lines);
    return join(lines);
}

std::string render_sanitization_txt(const SanitizationResult& result, const ReportClock& now) {
    Lines lines;
    header(lines, "RELATÓRIO DE LIMPEZA - SKARVELIN");
    // Only the last part of each path is written, which keeps the folders of the original and the
    // copy out of the report.
    lines.push_back("Original: " + result.original.filename().string());
    lines.push_back("Cópia limpa: " + result.output.filename().string());
    lines.push_back("Data: " + now());
    lines.push_back("Resultado: " + result.message);
    // Computed once and used for the totals, the before and after list, and the test that opens
    // the section on remaining fields.
    CleaningCounts counts = count_cleaning(result);
    lines.push_back(std::to_string(counts.removed) + " campos removidos, " +
                    std::to_string(counts.removed_identifying) + " deles potencialmente identificáveis.");
    if (std::string note = technical_cleaning_note(counts.technical_before, counts.technical_after); !note.empty())
        lines.push_back(note);
    lines.push_back("");
    lines.push_back("ANTES -> DEPOIS");
    // The changes hold no technical fields. A field L with value a reads "L: a -> (removido)" when
    // none of its tags is in the copy, and "L: a -> b" when one is still there with value b.
    for (const auto& change : counts.changes)
        lines.push_back(field_line(change.before) + " -> " + (change.removed ? "(removido)" : change.after));
    if (counts.remaining_identifying > 0) {
        lines.push_back("");
        lines.push_back("CAMPOS QUE PERMANECERAM");
        // remaining_identifying lists keys, not fields, so one key can bring back several lines.
        // The filter below is the one count_cleaning counts with; changing just one of them could
        // leave the heading with nothing under it.
        std::set<std::string> remaining(result.remaining_identifying.begin(), result.remaining_identifying.end());
        for (const auto& shown : shown_fields(result.after))
            if (shown.field.category != Category::TECHNICAL && remaining.count(shown.field.key))
                lines.push_back(field_line(shown));
    }
    if (!result.kept_elsewhere.empty()) {
        lines.push_back("");
        lines.push_back("VALORES REMOVIDOS QUE PERMANECEM NO CONTEÚDO DO DOCUMENTO");
        for (const auto& note : result.kept_elsewhere) lines.push_back("  " + note);
    }
    lines.push_back("");
    lines.push_back("METADADOS NA CÓPIA LIMPA");
    lines.push_back("");
    if (result.after.fields.empty()) {
        lines.push_back("  (nenhum)");
        lines.push_back("");
    } else {
        fields_section(lines, result.after);
    }
    footer(lines);
    return join(lines);
}

std::string render_batch_txt(const BatchResult& result, const ReportClock& now) {
    Lines lines;
    header(lines, "RELATÓRIO DE LIMPEZA EM LOTE - SKARVELIN");
    lines.push_back("Pasta: " + result.root.filename().string());
    lines.push_back("Data: " + now());
    lines.push_back("Analisados: " + std::to_string(result.analysed()));
    std::string cleaned = "Sanitizados: " + std::to_string(result.count(BatchItemStatus::CLEANED));
    // A count of zero skips the parenthesis: 5 cleaned with 2 kept reads "Sanitizados: 5 (2 com
    // conteúdo mantido)", and with 0 kept just "Sanitizados: 5".
    if (int kept = result.content_kept()) cleaned += " (" + std::to_string(kept) + " com conteúdo mantido)";
    lines.push_back(cleaned);
    lines.push_back("Já estavam limpos: " + std::to_string(result.count(BatchItemStatus::ALREADY_CLEAN)));
    lines.push_back("Exigem atenção: " + std::to_string(result.count(BatchItemStatus::ATTENTION)));
    lines.push_back("Com erro: " + std::to_string(result.count(BatchItemStatus::FAILED)));
    lines.push_back("Não suportados / ignorados: " + std::to_string(result.count(BatchItemStatus::IGNORED)));
    if (result.output_dir) lines.push_back("Pasta de saída: " + result.output_dir->filename().string());
    if (result.cancelled)
        lines.push_back("Cancelado pelo usuário; não processados: " +
                        std::to_string(result.count(BatchItemStatus::PENDING)));
    lines.push_back("");
    lines.push_back("RESULTADOS POR ARQUIVO");
    lines.push_back("");
    for (const auto& item : result.items) {
        // Compares the paths as text, without touching the disk. With root /a/b, the item
        // /a/b/c/d.jpg is shown as c/d.jpg, while /a/x.jpg gives ../x.jpg and is shown as x.jpg
        // alone. The result is empty when no relative path can be formed, and that test must stay
        // first because an empty path has no first element to read.
        Path relative = item.path.lexically_relative(result.root);
        bool inside = !relative.empty() && *relative.begin() != "..";
        std::string shown = inside ? relative.string() : item.path.filename().string();
        std::string line = "  " + shown + ": " + std::string(status_label(item.status));
        if (!item.error.empty()) line += " - " + item.error;
        lines.push_back(line);
    }
    lines.push_back("");
    footer(lines);
    return join(lines);
}

}  // namespace skarvelin
