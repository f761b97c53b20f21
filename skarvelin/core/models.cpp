/*
 * Holds the table of supported formats and the queries over analysis, cleaning and batch results.
 * The format lookups, by extension, MIME type or ExifTool file type, scan the same rows, so a
 * format is described in one place and the first matching row wins. The result queries keep no
 * state of their own: they recompute from the stored fields or items at each call, so their
 * answers follow changes to those lists.
 */
#include "core/models.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/text.hpp"

namespace skarvelin {

namespace {

// This table and those below are indexed by the number of the enum value, without a range check.
// Their order must therefore follow the enum's declaration, and a new enum value needs its entry
// at the same position in both the value and the label table where there are two.
constexpr std::string_view CATEGORY_VALUES[] = {"identifying", "location", "dates", "descriptive", "technical"};
constexpr std::string_view CATEGORY_LABELS[] = {"Potencialmente identificáveis", "Localização", "Datas e histórico",
                                                "Descrição do documento", "Informações técnicas"};
constexpr std::string_view SENSITIVITY_VALUES[] = {"identifying", "contextual", "technical_only"};
constexpr std::string_view SENSITIVITY_LABELS[] = {
    "Potencialmente identificável", "Pode revelar origem ou contexto do documento", "Informação técnica"};
constexpr std::string_view SEVERITY_VALUES[] = {"normal", "critical"};
constexpr std::string_view SEVERITY_LABELS[] = {"", "Crítico"};
constexpr std::string_view SANITIZE_VALUES[] = {"clean", "partial", "failed"};
constexpr std::string_view BATCH_VALUES[] = {"pending",   "processing", "cleaned", "already_clean",
                                             "attention", "failed",     "ignored"};

}  // namespace

// Templates, macro-enabled documents and shows are their base format: the
// same package, cleaned the same way, keeping their own extension.
// clang-format off
const std::vector<Format>& all_formats() {
    // Built once, at the first call, in the order of the rows. Deriving the list from the table
    // means a new row appears here without a second edit.
    static const std::vector<Format> formats = [] {
        std::vector<Format> out;
        for (const auto& row : FORMAT_ROWS()) out.push_back(row.format);
        return out;
    }();
    return formats;
}

const std::vector<FormatRow>& FORMAT_ROWS() {
    // Lookups fold the input's case but not the table's, so extensions must be written in lower
    // case without a dot and ExifTool types in upper case, or they would not match. An extension
    // or type repeated in a later row would not be reached there. The static lives until the
    // program ends, which lets format_row hand out references into it.
    static const std::vector<FormatRow> rows = {
        {Format::PDF, "pdf", "PDF", "application/pdf", Writer::Pdf, {"pdf"}, {"PDF"}, false, false},
        {Format::DOCX, "docx", "DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         Writer::Ooxml, {"docx", "docm", "dotx", "dotm"}, {"DOCX", "DOCM", "DOTX", "DOTM"}, false, true},
        {Format::XLSX, "xlsx", "XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         Writer::Ooxml, {"xlsx", "xlsm", "xltx", "xltm"}, {"XLSX", "XLSM", "XLTX", "XLTM"}, false, true},
        {Format::PPTX, "pptx", "PPTX", "application/vnd.openxmlformats-officedocument.presentationml.presentation",
         Writer::Ooxml, {"pptx", "pptm", "ppsx", "ppsm", "potx", "potm"}, {"PPTX", "PPTM", "PPSX", "PPSM", "POTX", "POTM"},
         false, true},
        {Format::JPEG, "jpeg", "JPEG", "image/jpeg", Writer::Image, {"jpg", "jpeg"}, {"JPEG"}, true, false},
        {Format::PNG, "png", "PNG", "image/png", Writer::Image, {"png"}, {"PNG"}, true, false},
        {Format::WEBP, "webp", "WebP", "image/webp", Writer::Image, {"webp"}, {"WEBP", "EXTENDED WEBP"}, true, false},
        {Format::GIF, "gif", "GIF", "image/gif", Writer::Image, {"gif"}, {"GIF"}, true, false},
        {Format::TIFF, "tiff", "TIFF", "image/tiff", Writer::Image, {"tiff", "tif"}, {"TIFF"}, true, false},
        {Format::HEIC, "heic", "HEIC", "image/heic", Writer::Image, {"heic", "heif"}, {"HEIC", "HEIF"}, true, false},
        {Format::AVIF, "avif", "AVIF", "image/avif", Writer::Image, {"avif"}, {"AVIF"}, true, false},
        {Format::SVG, "svg", "SVG", "image/svg+xml", Writer::Image, {"svg"}, {"SVG"}, false, false},
        {Format::ODT, "odt", "ODT", "application/vnd.oasis.opendocument.text", Writer::Ocf, {"odt", "ott"},
         {"ODT", "OTT"}, false, true},
        {Format::ODS, "ods", "ODS", "application/vnd.oasis.opendocument.spreadsheet", Writer::Ocf, {"ods", "ots"},
         {"ODS", "OTS"}, false, true},
        {Format::ODP, "odp", "ODP", "application/vnd.oasis.opendocument.presentation", Writer::Ocf, {"odp", "otp"},
         {"ODP", "OTP"}, false, true},
        {Format::ODG, "odg", "ODG", "application/vnd.oasis.opendocument.graphics", Writer::Ocf, {"odg", "otg"},
         {"ODG", "OTG"}, false, true},
        {Format::EPUB, "epub", "EPUB", "application/epub+zip", Writer::Ocf, {"epub"}, {"EPUB"}, false, true},
        {Format::MP4, "mp4", "MP4", "video/mp4", Writer::Movie, {"mp4", "m4v"}, {"MP4", "M4V"}, false, false, true},
        {Format::MOV, "mov", "MOV", "video/quicktime", Writer::Movie, {"mov", "qt"}, {"MOV"}, false, false, true},
        {Format::M4A, "m4a", "M4A", "audio/mp4", Writer::Movie, {"m4a"}, {"M4A"}, false, false, true},
        {Format::THREE_GP, "3gp", "3GP", "video/3gpp", Writer::Movie, {"3gp", "3g2"}, {"3GP", "3G2"}, false, false, true},
        {Format::MP3, "mp3", "MP3", "audio/mpeg", Writer::Sound, {"mp3"}, {"MP3"}, false, false},
        {Format::FLAC, "flac", "FLAC", "audio/flac", Writer::Sound, {"flac"}, {"FLAC"}, false, false},
        {Format::OGG, "ogg", "Ogg Vorbis", "audio/x-vorbis+ogg", Writer::Sound, {"ogg", "oga"}, {"OGG"}, false, false},
        {Format::OPUS, "opus", "Opus", "audio/x-opus+ogg", Writer::Sound, {"opus"}, {"OPUS"}, false, false},
        {Format::WAV, "wav", "WAV", "audio/x-wav", Writer::Sound, {"wav"}, {"WAV"}, false, false},
        {Format::AIFF, "aiff", "AIFF", "audio/x-aiff", Writer::Sound, {"aiff", "aif", "aifc"}, {"AIFF", "AIFC"}, false,
         false},
    };
    return rows;
}
// clang-format on

std::string_view family_value(Writer family) {
    // With no default case, a compiler that checks enum switches can warn when a new family is not
    // handled. The empty text after the switch covers only values that no case names.
    switch (family) {
        case Writer::Image:
            return "image";
        case Writer::Ooxml:
            return "office";
        case Writer::Pdf:
            return "pdf";
        case Writer::Ocf:
            return "ocf";
        case Writer::Movie:
            return "movie";
        case Writer::Sound:
            return "sound";
    }
    return "";
}

// Each Format needs a row: value, label and the handler lookup all pass through here. A missing
// one is a programming error, hence std::logic_error and not one of the user-facing error classes.
const FormatRow& format_row(Format f) {
    for (const auto& row : FORMAT_ROWS())
        if (row.format == f) return row;
    throw std::logic_error("format without a row");
}

std::string_view value(Format f) { return format_row(f).value; }
std::string_view value(Category c) { return CATEGORY_VALUES[static_cast<int>(c)]; }
std::string_view value(Sensitivity s) { return SENSITIVITY_VALUES[static_cast<int>(s)]; }
std::string_view value(Severity s) { return SEVERITY_VALUES[static_cast<int>(s)]; }
std::string_view value(SanitizeStatus s) { return SANITIZE_VALUES[static_cast<int>(s)]; }
std::string_view value(BatchItemStatus s) { return BATCH_VALUES[static_cast<int>(s)]; }

// Cuts at the first colon only: "XMP-xmp:CreatorTool" gives "CreatorTool" and "A:B:C" gives "B:C".
// A tag without a colon, or with nothing after it, comes back whole, so a non-empty tag does not
// become empty.
std::string bare(std::string_view raw_tag) {
    auto colon = raw_tag.find(':');
    if (colon == std::string_view::npos || colon + 1 == raw_tag.size()) return std::string(raw_tag);
    return std::string(raw_tag.substr(colon + 1));
}

std::string_view label(Format f) { return format_row(f).label; }

// A tag without values is dropped, one value stays a plain value, and several become a list: {"A":
// ["x"], "B": ["y", "z"], "C": []} gives A as "x" and B as a list of two. Order is kept, and a tag
// that occurs twice in the input gives two entries.
RawTags text_tags(const std::vector<std::pair<std::string, std::vector<std::string>>>& found) {
    RawTags tags;
    for (const auto& [tag, values] : found) {
        if (values.empty()) continue;
        RawList list(values.begin(), values.end());
        // Only one branch of the conditional runs, so front() is not read from a list that was
        // moved away.
        tags.emplace_back(tag, list.size() == 1 ? list.front() : RawValue(std::move(list)));
    }
    return tags;
}

// Case and leading dots are ignored: ".DOCM" becomes "docm", which the DOCX row lists. An empty
// extension, or one made of dots alone, matches no row and gives no format.
std::optional<Format> format_from_extension(std::string_view ext) {
    std::string lowered = text::to_lower(ext);
    std::string_view rest = lowered;
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    for (const auto& row : FORMAT_ROWS())
        for (auto extension : row.extensions)
            if (extension == rest) return row.format;
    return std::nullopt;
}

// After upper-casing, the whole text must match: "Extended WEBP" finds the WEBP row through its
// second type, not through a partial match.
std::optional<Format> format_from_exiftool_filetype(const std::optional<std::string>& filetype) {
    if (!filetype || filetype->empty()) return std::nullopt;
    std::string upper = text::to_upper(*filetype);
    for (const auto& row : FORMAT_ROWS())
        for (auto type : row.exiftool_types)
            if (type == upper) return row.format;
    return std::nullopt;
}

std::optional<Format> format_from_mime(std::string_view mime) {
    // OpenDocument templates share the row of their base format:
    // "application/vnd.oasis.opendocument.text-template" is looked up without its suffix and finds
    // ODT. The comparison is exact and case-sensitive, so a type followed by parameters is not
    // recognised.
    if (mime.ends_with("-template")) mime.remove_suffix(std::string_view("-template").size());
    for (const auto& row : FORMAT_ROWS())
        if (!mime.empty() && row.mime == mime) return row.format;
    return std::nullopt;
}

std::string_view category_label(Category c) { return CATEGORY_LABELS[static_cast<int>(c)]; }
std::string_view sensitivity_label(Sensitivity s) { return SENSITIVITY_LABELS[static_cast<int>(s)]; }
std::string_view severity_label(Severity s) { return SEVERITY_LABELS[static_cast<int>(s)]; }
// A category missing from CATEGORY_ORDER gets the size of that list, one past the last position,
// and so sorts after the listed ones.
std::size_t category_position(Category c) {
    return static_cast<std::size_t>(std::find(CATEGORY_ORDER.begin(), CATEGORY_ORDER.end(), c) -
                                    CATEGORY_ORDER.begin());
}

// A format without an entry is not an error: it gets a default-built FieldPolicy, whose member
// defaults then decide what is allowed.
FieldPolicy MetadataCapability::policy_for(Format fmt) const {
    auto it = policies.find(fmt);
    return it == policies.end() ? FieldPolicy{} : it->second;
}

// Returns copies in the order of the analysis, so the caller may keep or change them without
// touching the result.
std::vector<MetadataField> AnalysisResult::fields_in(Category c) const {
    std::vector<MetadataField> out;
    for (const auto& f : fields)
        if (f.category == c) out.push_back(f);
    return out;
}

// The test is is_privacy_relevant(), not the category, so this list need not equal what fields_in
// returns for one category.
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

// One field outside the technical category is enough, a lone date for example. With no fields at
// all the answer is false.
bool AnalysisResult::needs_cleaning() const {
    return std::any_of(fields.begin(), fields.end(),
                       [](const MetadataField& f) { return f.category != Category::TECHNICAL; });
}

// Categories without fields are included with a zero, so the list always has the length and order
// of CATEGORY_ORDER.
std::vector<std::pair<Category, int>> AnalysisResult::counts() const {
    std::vector<std::pair<Category, int>> out;
    for (Category c : CATEGORY_ORDER)
        out.emplace_back(c, static_cast<int>(std::count_if(fields.begin(), fields.end(),
                                                           [c](const MetadataField& f) { return f.category == c; })));
    return out;
}

// Several fields may share a key and only the first is returned, so a caller that must check every
// copy has to walk fields itself, as Editor::apply does. The pointer refers into fields and is
// valid only while this result lives and that list is not changed.
const MetadataField* AnalysisResult::get(std::string_view key) const {
    for (const auto& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

// Fields that share a key collapse into one entry, so the set can be smaller than the number of
// fields.
std::set<std::string> AnalysisResult::keys() const {
    std::set<std::string> out;
    for (const auto& f : fields) out.insert(f.key);
    return out;
}

// A clean result passes on its status alone. A partial one needs both conditions: a single
// remaining identifying entry blocks it, and so does an empty kept_elsewhere, which leaves nothing
// to account for the partial status. A failed result does not pass.
bool SanitizationResult::publishable() const {
    return status == SanitizeStatus::CLEAN ||
           (status == SanitizeStatus::PARTIAL && remaining_identifying.empty() && !kept_elsewhere.empty());
}

int SanitizationResult::removed_identifying_count() const {
    int n = 0;
    for (const auto& key : removed) {
        // Looked up in the analysis made before cleaning, as a removed field can no longer be
        // expected in a later one. A key unknown there is not counted, and where several fields
        // share the key the first decides.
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

// Uses the opposite of the test in supported(), so each item lands in exactly one of the two
// lists.
std::vector<BatchItem> BatchScan::ignored() const {
    std::vector<BatchItem> out;
    for (const auto& i : items)
        if (!i.supported()) out.push_back(i);
    return out;
}

// Formats appear in the order first met, and those with no items are left out: PDF, PNG, PDF gives
// PDF 2, PNG 1.
std::vector<std::pair<Format, int>> BatchScan::counts_by_format() const {
    std::vector<std::pair<Format, int>> out;
    for (const auto& i : items) {
        // Items without a recognised format are skipped, so the counts can add up to less than the
        // number of items.
        if (!i.format) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == *i.format; });
        if (it == out.end())
            out.emplace_back(*i.format, 1);
        else
            ++it->second;
    }
    return out;
}

// Statuses with no items are listed with a zero, in the order of ALL_BATCH_STATUSES.
std::vector<std::pair<BatchItemStatus, int>> BatchResult::counts() const {
    std::vector<std::pair<BatchItemStatus, int>> out;
    for (BatchItemStatus s : ALL_BATCH_STATUSES) out.emplace_back(s, count(s));
    return out;
}

// The flag counts only on cleaned items; on an item with another status it is ignored.
int BatchResult::content_kept() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const BatchItem& i) {
        return i.status == BatchItemStatus::CLEANED && i.content_kept;
    }));
}

// Whatever is neither pending nor ignored counts, including items still processing or failed: 10
// items with 2 pending and 1 ignored give 7. The size is cast first so that the subtraction is
// done in signed numbers.
int BatchResult::analysed() const {
    return static_cast<int>(items.size()) - count(BatchItemStatus::PENDING) - count(BatchItemStatus::IGNORED);
}

int BatchResult::count(BatchItemStatus status) const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [status](const BatchItem& i) { return i.status == status; }));
}

}  // namespace skarvelin
