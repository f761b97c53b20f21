#include "core/analyzer.hpp"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/value_risk.hpp"

namespace skarvelin {

MetadataField escalate(const MetadataField& field) {
    auto risk = analyze_value(field.raw_tag, field.display_value);
    if (!risk) return field;
    MetadataField out = field;
    out.category = Category::IDENTIFYING;
    out.sensitivity = Sensitivity::IDENTIFYING;
    out.severity = Severity::CRITICAL;
    out.risk_kind = risk->kind;
    if (field.known) {
        out.description = field.description + " " + CRITICAL_DESCRIPTION;
    } else {
        out.label = risk->label();
        out.description = CRITICAL_DESCRIPTION;
    }
    return out;
}

std::vector<MetadataField> classify(const RawTags& raw, Format fmt) {
    std::vector<MetadataField> fields;
    for (const auto& [tag, value] : raw) {
        if (registry::is_ignored(tag)) continue;
        std::string shown = display(value);
        // A date of zeros is how ExifTool shows a date field never set (or set
        // to zero by cleaning, where a film's headers cannot lose theirs).
        if (shown == "0000:00:00 00:00:00") continue;
        const MetadataCapability* cap = registry::lookup(tag, fmt);
        if (!cap) {
            MetadataField f;
            f.key = UNKNOWN_PREFIX + tag;
            f.raw_tag = tag;
            f.value = value;
            f.display_value = shown;
            f.category = Category::TECHNICAL;
            f.sensitivity = Sensitivity::TECHNICAL_ONLY;
            f.label = humanize_tag(tag);
            f.description = UNKNOWN_DESCRIPTION;
            f.policy = FieldPolicy{};
            f.known = false;
            // A tag nobody listed that holds an e-mail address still names a person.
            if (!email_addresses(shown).empty()) {
                f.category = Category::IDENTIFYING;
                f.sensitivity = Sensitivity::IDENTIFYING;
            }
            fields.push_back(escalate(f));
            continue;
        }
        FieldPolicy policy = cap->policy_for(fmt);
        if (!policy.visible) continue;
        MetadataField f;
        f.key = cap->key;
        f.raw_tag = tag;
        f.value = value;
        // LAME's name in an MP3's first frame runs on into the frame's other bytes ("LAME3.100\x04P5").
        f.display_value = cap->key == "encoding_library" ? text::before_control(shown) : shown;
        f.category = cap->category;
        f.sensitivity = cap->sensitivity;
        f.label = registry::field_label(*cap, tag);
        f.description = cap->description;
        f.policy = policy;
        f.known = true;
        if (cap->category == Category::TECHNICAL && cap->treatment == Treatment::NotEscalated)
            fields.push_back(std::move(f));
        else
            fields.push_back(escalate(f));
    }
    std::stable_sort(fields.begin(), fields.end(), [](const MetadataField& a, const MetadataField& b) {
        auto key = [](const MetadataField& f) {
            return std::make_tuple(category_position(f.category), !f.is_critical(), !f.known, std::string_view(f.label),
                                   std::string_view(f.raw_tag));
        };
        return key(a) < key(b);
    });
    return fields;
}

namespace {

// Warnings with which the metadata reader says it stopped before the end of
// the file: what it read may be only part of what the file holds.
constexpr std::string_view DAMAGE_WARNINGS[] = {
    "JPEG format error", "Truncated", "Corrupted", "Format error", "Missing PNG IEND", "Unexpected end of file",
};

void refuse_damaged(const RawTags& raw, Format format, const Path& path) {
    if (format_row(format).damage_read_by_handler) return;
    for (const auto& [tag, value] : raw) {
        if (tag != "ExifTool:Warning") continue;
        std::string warning = display(value);
        for (auto damage : DAMAGE_WARNINGS) {
            if (warning.find(damage) == std::string::npos) continue;
            std::string technical = warning + ": " + path.filename().string();
            if (format_row(format).cut_short_is_picture) throw TruncatedImageError(technical);
            throw DamagedFileError(technical);
        }
    }
}

}  // namespace

namespace {

UnsupportedFormatError unsupported(const Path& resolved) {
    std::string name = resolved.filename().string();
    auto dot = name.rfind('.');
    std::string ext = (dot == std::string::npos || dot == 0) ? "sem extensão" : name.substr(dot);
    return UnsupportedFormatError("Formato não suportado: " + ext);
}

// The type the reader named in its own reading, when it did.
std::optional<std::string> tag_in(const RawTags& raw, std::string_view wanted) {
    for (const auto& [tag, value] : raw)
        if (tag == wanted) return display(value);
    return std::nullopt;
}

std::optional<std::string> type_in(const RawTags& raw) { return tag_in(raw, "File:FileType"); }

}  // namespace

Path Analyzer::admitted(const Path& path) const {
    Path resolved = fs_.validate_input(path);
    for (const FormatHandler* handler : handlers_.all()) handler->screen(resolved);
    return resolved;
}

AnalysisResult Analyzer::analyze(const Path& path) const {
    Path resolved = admitted(path);
    // One reading gives the type and the tags; the type alone is asked for
    // only when the reading does not name it, or failed (a file of no
    // supported type is unsupported, whatever the reader said of it).
    RawTags raw;
    try {
        raw = reader_.read(resolved);
    } catch (const ProtectedOrCorruptError&) {
        if (!format_from_exiftool_filetype(reader_.file_type(resolved))) throw unsupported(resolved);
        throw;
    }
    std::optional<std::string> type = type_in(raw);
    if (!type) type = reader_.file_type(resolved);
    auto detected = format_from_exiftool_filetype(type);
    // ExifTool calls an OpenDocument template a "ZIP" while it reads its
    // properties and MIME type as the document's.
    if (!detected && type == "ZIP") detected = format_from_mime(tag_in(raw, "File:MIMEType").value_or(""));
    if (!detected) throw unsupported(resolved);
    const Format format = *detected;
    refuse_damaged(raw, format, resolved);
    for (auto& tag : handlers_.of(format).inspect(resolved)) raw.push_back(std::move(tag));
    AnalysisResult result;
    result.fields = classify(raw, format);
    result.file.path = resolved;
    result.file.format = format;
    // The file may vanish while it is being read (a folder changing under a batch).
    auto size = fs_.file_size(resolved);
    if (!size) throw FileAccessError("Arquivo não encontrado: " + resolved.filename().string());
    result.file.size = *size;
    for (const auto& [tag, value] : raw) {
        if (tag == "File:MIMEType") {
            result.file.mime = display(value);
            break;
        }
    }
    return result;
}

}  // namespace skarvelin
