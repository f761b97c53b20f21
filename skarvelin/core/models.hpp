#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace skarvelin {

using Path = std::filesystem::path;

enum class Format {
    PDF,
    DOCX,
    XLSX,
    PPTX,
    JPEG,
    PNG,
    WEBP,
    GIF,
    TIFF,
    HEIC,
    AVIF,
    SVG,
    ODT,
    ODS,
    ODP,
    ODG,
    EPUB,
    MP4,
    MOV,
    M4A,
    THREE_GP,
    MP3,
    FLAC,
    OGG,
    OPUS,
    WAV,
    AIFF
};
enum class Category { IDENTIFYING, LOCATION, DATES, DESCRIPTIVE, TECHNICAL };
enum class Sensitivity { IDENTIFYING, CONTEXTUAL, TECHNICAL_ONLY };
enum class Severity { NORMAL, CRITICAL };
enum class SanitizeStatus { CLEAN, PARTIAL, FAILED };
enum class BatchItemStatus { PENDING, PROCESSING, CLEANED, ALREADY_CLEAN, ATTENTION, FAILED, IGNORED };

inline constexpr std::array<Category, 5> CATEGORY_ORDER{Category::IDENTIFYING, Category::LOCATION, Category::DATES,
                                                        Category::DESCRIPTIVE, Category::TECHNICAL};
inline constexpr std::array<BatchItemStatus, 7> ALL_BATCH_STATUSES{
    BatchItemStatus::PENDING,   BatchItemStatus::PROCESSING, BatchItemStatus::CLEANED, BatchItemStatus::ALREADY_CLEAN,
    BatchItemStatus::ATTENTION, BatchItemStatus::FAILED,     BatchItemStatus::IGNORED};

// String values, as written to JSON, progress lines and the views.
std::string_view value(Format f);
std::string_view value(Category c);
std::string_view value(Sensitivity s);
std::string_view value(Severity s);
std::string_view value(SanitizeStatus s);
std::string_view value(BatchItemStatus s);

// The family of a format: the handler that cleans, edits and inspects its
// files (pictures, Office packages, PDF documents, OpenDocument and EPUB
// packages, films and sound), and the name its policies are written under in
// the registry ("image", "office", "pdf", "ocf": the Open Container Format
// both OpenDocument and EPUB share, a ZIP whose stored "mimetype" comes first;
// "movie": the QuickTime movie and its ISO descendants MP4, M4A and 3GP;
// "sound": audio files with their own tagging systems).
enum class Writer { Image, Ooxml, Pdf, Ocf, Movie, Sound };
std::string_view family_value(Writer family);

// One row per format: adding a format of an existing family is a row here;
// a new family also needs its handler and its policies in the registry.
struct FormatRow {
    Format format;
    std::string_view value;  // as written to JSON and progress lines
    std::string_view label;  // as shown
    std::string_view mime;
    Writer writer;
    std::vector<std::string_view> extensions;      // lower case, without the dot
    std::vector<std::string_view> exiftool_types;  // ExifTool's FileType values
    // A file cut short is said as a picture that ends early (TruncatedImageError)
    // rather than as a damaged file (DamagedFileError).
    bool cut_short_is_picture = false;
    // Cleaning holds the file's parts in memory: a batch cleans such files
    // within a shared budget of bytes.
    bool held_in_memory = false;
    // The family's own reader walks the whole structure and decides whether
    // the file is damaged; the metadata reader's warnings about truncated
    // metadata (which it stops reading, while the file plays) do not.
    bool damage_read_by_handler = false;
};
const std::vector<FormatRow>& FORMAT_ROWS();
// Every format, in the order of the rows.
const std::vector<Format>& all_formats();
const FormatRow& format_row(Format f);

// A raw tag without its group ("IFD0:Artist" gives "Artist"); a tag without
// a group, or with nothing after it, as it is.
std::string bare(std::string_view raw_tag);

std::string_view label(Format f);
std::optional<Format> format_from_extension(std::string_view ext);
std::optional<Format> format_from_exiftool_filetype(const std::optional<std::string>& filetype);
// The format of a MIME type as the rows give it, or of its template
// ("application/vnd.oasis.opendocument.text-template" is ODT).
std::optional<Format> format_from_mime(std::string_view mime);

std::string_view category_label(Category c);
std::string_view sensitivity_label(Sensitivity s);
std::string_view severity_label(Severity s);
std::size_t category_position(Category c);

// A metadata value as read: text, integer, real, boolean, list or map.
struct RawValue;
using RawList = std::vector<RawValue>;
using RawMap = std::vector<std::pair<std::string, RawValue>>;  // ordered
struct RawValue {
    std::variant<std::string, std::int64_t, double, bool, RawList, RawMap> v;
    RawValue() : v(std::string()) {}
    RawValue(std::string s) : v(std::move(s)) {}
    RawValue(const char* s) : v(std::string(s)) {}
    RawValue(std::int64_t i) : v(i) {}
    RawValue(int i) : v(static_cast<std::int64_t>(i)) {}
    RawValue(double d) : v(d) {}
    RawValue(bool b) : v(b) {}
    RawValue(RawList l) : v(std::move(l)) {}
    RawValue(RawMap m) : v(std::move(m)) {}
    bool operator==(const RawValue& other) const { return v == other.v; }
};

// Raw tag ("Group:Tag") to value, in the reader's order.
using RawTags = std::vector<std::pair<std::string, RawValue>>;

// Raw tags from texts found per tag: one text stays a text, several a list.
RawTags text_tags(const std::vector<std::pair<std::string, std::vector<std::string>>>& found);

struct FieldPolicy {
    bool visible = true;
    bool removable = false;
    bool editable = false;
    int max_length = 255;
    bool operator==(const FieldPolicy&) const = default;
};

// What the system does with a key beyond its policies.
enum class Treatment {
    Default,
    ShownOnly,      // shown, never removed: removing it would change the content (a link)
    KeptAsContent,  // removed where it is metadata, kept where it is the document's own
    NotEscalated,   // a technical fact whose value never raises the risk (a size, a colour)
};

struct MetadataCapability {
    std::string key;
    std::string label;
    std::string description;
    Category category;
    Sensitivity sensitivity;
    std::vector<std::string> tags;
    std::map<Format, FieldPolicy> policies;
    Treatment treatment = Treatment::Default;

    FieldPolicy policy_for(Format fmt) const;
};

struct MetadataField {
    std::string key;
    std::string raw_tag;
    RawValue value;
    std::string display_value;
    // Fail closed: a field nobody classified is technical.
    Category category = Category::TECHNICAL;
    Sensitivity sensitivity = Sensitivity::TECHNICAL_ONLY;
    std::string label;
    std::string description;
    FieldPolicy policy;
    bool known = false;
    Severity severity = Severity::NORMAL;
    std::string risk_kind;

    bool is_privacy_relevant() const { return category == Category::IDENTIFYING || category == Category::LOCATION; }
    bool is_critical() const { return severity == Severity::CRITICAL; }
};

struct FileInfo {
    Path path;
    Format format;
    std::uint64_t size = 0;
    std::string mime;

    std::string name() const { return path.filename().string(); }
};

struct AnalysisResult {
    FileInfo file;
    std::vector<MetadataField> fields;

    std::vector<MetadataField> fields_in(Category c) const;
    std::vector<MetadataField> identifying_fields() const;
    std::vector<MetadataField> critical_fields() const;
    bool needs_cleaning() const;
    std::vector<std::pair<Category, int>> counts() const;
    const MetadataField* get(std::string_view key) const;
    std::set<std::string> keys() const;
};

struct SanitizationResult {
    Path original;
    Path output;
    AnalysisResult before;
    AnalysisResult after;
    std::vector<std::string> removed;
    std::vector<std::string> remaining_identifying;
    SanitizeStatus status;
    std::string message;
    // Removed values that stay in the document's own content or formatting,
    // one sentence each ("Empresa: também aparece nos nomes de estilo do
    // documento (word/styles.xml)").
    std::vector<std::string> kept_elsewhere = {};

    int removed_identifying_count() const;
    // Clean, or partial only because removed values are also the document's
    // own content or formatting: cleaning did all it owns, so the copy may
    // be saved like a clean one, with what stays said beside it.
    bool publishable() const;
};

struct EditRequest {
    std::string key;
    std::optional<std::string> value;
    bool is_removal() const { return !value.has_value(); }
};

struct EditResult {
    Path original;
    Path output;
    AnalysisResult before;
    AnalysisResult after;
    std::vector<std::string> applied;
};

struct BatchItem {
    Path path;
    std::optional<Format> format;
    BatchItemStatus status = BatchItemStatus::PENDING;
    std::optional<Path> output;
    std::string error;
    std::string detail;
    // Cleaned, with what the copy keeps as the document's own content (the
    // text of comments and tracked changes, removed values that are also its
    // text or formatting) said in `error`.
    bool content_kept = false;

    bool supported() const { return format.has_value(); }
};

struct BatchScan {
    Path root;
    std::vector<BatchItem> items;

    std::vector<BatchItem> supported() const;
    std::vector<BatchItem> ignored() const;
    std::vector<std::pair<Format, int>> counts_by_format() const;
};

struct BatchResult {
    Path root;
    std::vector<BatchItem> items;
    bool cancelled = false;
    std::optional<Path> output_dir;

    std::vector<std::pair<BatchItemStatus, int>> counts() const;
    int count(BatchItemStatus status) const;
    // Of the cleaned, those whose copies keep content of the document's own.
    int content_kept() const;
    // The files read through: neither left for later by a cancel nor of a
    // format nobody reads. With those two counts it adds up to every file.
    int analysed() const;
};

}  // namespace skarvelin
