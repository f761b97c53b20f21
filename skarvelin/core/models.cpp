#include "core/models.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace skarvelin {

namespace {

// Format table: member, string value, label, OOXML, image.
struct FormatRow {
    Format format;
    std::string_view value;
    std::string_view label;
    bool ooxml;
    bool image;
};
constexpr FormatRow FORMAT_ROWS[] = {
    {Format::PDF, "pdf", "PDF", false, false},    {Format::DOCX, "docx", "DOCX", true, false},
    {Format::XLSX, "xlsx", "XLSX", true, false},  {Format::PPTX, "pptx", "PPTX", true, false},
    {Format::JPEG, "jpeg", "JPEG", false, true},  {Format::PNG, "png", "PNG", false, true},
};

const FormatRow& row(Format f) { return FORMAT_ROWS[static_cast<int>(f)]; }

// Templates, macro-enabled documents and shows are their base format: the
// same package, cleaned the same way, keeping their own extension.
constexpr std::pair<std::string_view, Format> EXTENSION_MAP[] = {
    {"pdf", Format::PDF},   {"docx", Format::DOCX}, {"docm", Format::DOCX}, {"dotx", Format::DOCX},
    {"dotm", Format::DOCX}, {"xlsx", Format::XLSX}, {"xlsm", Format::XLSX}, {"xltx", Format::XLSX},
    {"xltm", Format::XLSX}, {"pptx", Format::PPTX}, {"pptm", Format::PPTX}, {"ppsx", Format::PPTX},
    {"ppsm", Format::PPTX}, {"potx", Format::PPTX}, {"potm", Format::PPTX}, {"jpg", Format::JPEG},
    {"jpeg", Format::JPEG}, {"png", Format::PNG},
};

constexpr std::pair<std::string_view, Format> FILETYPE_MAP[] = {
    {"PDF", Format::PDF},   {"DOCX", Format::DOCX}, {"DOCM", Format::DOCX}, {"DOTX", Format::DOCX},
    {"DOTM", Format::DOCX}, {"XLSX", Format::XLSX}, {"XLSM", Format::XLSX}, {"XLTX", Format::XLSX},
    {"XLTM", Format::XLSX}, {"PPTX", Format::PPTX}, {"PPTM", Format::PPTX}, {"PPSX", Format::PPTX},
    {"PPSM", Format::PPTX}, {"POTX", Format::PPTX}, {"POTM", Format::PPTX}, {"JPEG", Format::JPEG},
    {"PNG", Format::PNG},
};

constexpr std::string_view CATEGORY_VALUES[] = {"identifying", "location", "dates", "descriptive",
                                                "technical"};
constexpr std::string_view CATEGORY_LABELS[] = {"Potencialmente identificáveis", "Localização",
                                                "Datas e histórico", "Descrição do documento",
                                                "Informações técnicas"};
constexpr std::string_view SENSITIVITY_VALUES[] = {"identifying", "contextual", "technical_only"};
constexpr std::string_view SENSITIVITY_LABELS[] = {"Potencialmente identificável",
                                                   "Pode revelar origem ou contexto do documento",
                                                   "Informação técnica"};
constexpr std::string_view SEVERITY_VALUES[] = {"normal", "critical"};
constexpr std::string_view SEVERITY_LABELS[] = {"", "Crítico"};
constexpr std::string_view SANITIZE_VALUES[] = {"clean", "partial", "failed"};
constexpr std::string_view BATCH_VALUES[] = {"pending",   "processing", "cleaned", "already_clean",
                                             "attention", "failed",     "ignored"};

}  // namespace

std::string_view value(Format f) { return row(f).value; }
std::string_view value(Category c) { return CATEGORY_VALUES[static_cast<int>(c)]; }
std::string_view value(Sensitivity s) { return SENSITIVITY_VALUES[static_cast<int>(s)]; }
std::string_view value(Severity s) { return SEVERITY_VALUES[static_cast<int>(s)]; }
std::string_view value(SanitizeStatus s) { return SANITIZE_VALUES[static_cast<int>(s)]; }
std::string_view value(BatchItemStatus s) { return BATCH_VALUES[static_cast<int>(s)]; }

std::string_view label(Format f) { return row(f).label; }
bool is_ooxml(Format f) { return row(f).ooxml; }
bool is_image(Format f) { return row(f).image; }

RawTags text_tags(const std::vector<std::pair<std::string, std::vector<std::string>>>& found) {
    RawTags tags;
    for (const auto& [tag, values] : found) {
        if (values.empty()) continue;
        RawList list(values.begin(), values.end());
        tags.emplace_back(tag, list.size() == 1 ? list.front() : RawValue(std::move(list)));
    }
    return tags;
}

std::optional<Format> format_from_extension(std::string_view ext) {
    std::string lowered = text::to_lower(ext);
    std::string_view rest = lowered;
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    for (const auto& [key, format] : EXTENSION_MAP)
        if (key == rest) return format;
    return std::nullopt;
}

std::optional<Format> format_from_exiftool_filetype(const std::optional<std::string>& filetype) {
    if (!filetype || filetype->empty()) return std::nullopt;
    std::string upper = text::to_upper(*filetype);
    for (const auto& [key, format] : FILETYPE_MAP)
        if (key == upper) return format;
    return std::nullopt;
}

std::string_view category_label(Category c) { return CATEGORY_LABELS[static_cast<int>(c)]; }
std::string_view sensitivity_label(Sensitivity s) { return SENSITIVITY_LABELS[static_cast<int>(s)]; }
std::string_view severity_label(Severity s) { return SEVERITY_LABELS[static_cast<int>(s)]; }
std::size_t category_position(Category c) {
    return static_cast<std::size_t>(std::find(CATEGORY_ORDER.begin(), CATEGORY_ORDER.end(), c) -
                                    CATEGORY_ORDER.begin());
}

FieldPolicy MetadataCapability::policy_for(Format fmt) const {
    auto it = policies.find(fmt);
    return it == policies.end() ? FieldPolicy{} : it->second;
}

std::vector<MetadataField> AnalysisResult::fields_in(Category c) const {
    std::vector<MetadataField> out;
    for (const auto& f : fields)
        if (f.category == c) out.push_back(f);
    return out;
}

std::vector<MetadataField> AnalysisResult::identifying_fields() const {
    std::vector<MetadataField> out;
    for (const auto& f : fields)
        if (f.is_privacy_relevant()) out.push_back(f);
    return out;
}

std::vector<MetadataField> AnalysisResult::critical_fields() const {
    std::vector<MetadataField> out;
    for (const auto& f : fields)
        if (f.is_critical()) out.push_back(f);
    return out;
}

bool AnalysisResult::needs_cleaning() const {
    return std::any_of(fields.begin(), fields.end(),
                       [](const MetadataField& f) { return f.category != Category::TECHNICAL; });
}

std::vector<std::pair<Category, int>> AnalysisResult::counts() const {
    std::vector<std::pair<Category, int>> out;
    for (Category c : CATEGORY_ORDER)
        out.emplace_back(c, static_cast<int>(std::count_if(
                                fields.begin(), fields.end(), [c](const MetadataField& f) { return f.category == c; })));
    return out;
}

const MetadataField* AnalysisResult::get(std::string_view key) const {
    for (const auto& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

std::set<std::string> AnalysisResult::keys() const {
    std::set<std::string> out;
    for (const auto& f : fields) out.insert(f.key);
    return out;
}

int SanitizationResult::removed_identifying_count() const {
    int n = 0;
    for (const auto& key : removed) {
        const MetadataField* f = before.get(key);
        if (f && f->is_privacy_relevant()) ++n;
    }
    return n;
}

std::vector<BatchItem> BatchScan::supported() const {
    std::vector<BatchItem> out;
    for (const auto& i : items)
        if (i.supported()) out.push_back(i);
    return out;
}

std::vector<BatchItem> BatchScan::ignored() const {
    std::vector<BatchItem> out;
    for (const auto& i : items)
        if (!i.supported()) out.push_back(i);
    return out;
}

std::vector<std::pair<Format, int>> BatchScan::counts_by_format() const {
    std::vector<std::pair<Format, int>> out;
    for (const auto& i : items) {
        if (!i.format) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == *i.format; });
        if (it == out.end())
            out.emplace_back(*i.format, 1);
        else
            ++it->second;
    }
    return out;
}

std::vector<std::pair<BatchItemStatus, int>> BatchResult::counts() const {
    std::vector<std::pair<BatchItemStatus, int>> out;
    for (BatchItemStatus s : ALL_BATCH_STATUSES) out.emplace_back(s, count(s));
    return out;
}

int BatchResult::count(BatchItemStatus status) const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [status](const BatchItem& i) { return i.status == status; }));
}

}  // namespace skarvelin
