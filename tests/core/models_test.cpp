/*
 * Checks the core data model from two sides: the format table returned by FORMAT_ROWS(), and the
 * result types for analysis, cleaning, editing and batches. The table tests walk the rows and
 * compare them with the lookup functions and with the types and extensions listed in the Linux
 * packaging files, so a format added in one place and forgotten in another fails. listed_in and
 * split_on turn packaging text into sets for that comparison, which makes order and repeats
 * irrelevant. The result tests fill the structs by hand and check the counts and flags derived
 * from them.
 */
#include "core/models.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

// Every match of the pattern's first group in a packaging file.
std::set<std::string> listed_in(const std::string& file, const std::string& pattern) {
    std::string text = testing::read_file(std::filesystem::path(SKARVELIN_DEV_ROOT) / "packaging" / "linux" / file);
    std::set<std::string> found;
    std::regex re(pattern);
    // The iterator refers to text and re without copying them, so both must be named locals that
    // outlive the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// Empty pieces are dropped, so a trailing or doubled separator adds nothing: "a;b;" cut at ';'
// gives {a, b}. An empty list gives an empty set.
std::set<std::string> split_on(const std::string& list, char separator) {
    std::set<std::string> out;
    std::string item;
    // The added separator closes the last item, which would otherwise stay in item and be lost:
    // "a|b" is walked as "a|b|".
    for (char c : list + separator) {
        if (c != separator) {
            item += c;
        } else if (!item.empty()) {
            out.insert(item);
            item.clear();
        }
    }
    return out;
}

TEST(Format, PackagingNamesEveryFormatOfTheRows) {
    std::set<std::string> mimes, extensions;
    for (const auto& row : FORMAT_ROWS()) {
        mimes.insert(std::string(row.mime));
        for (auto ext : row.extensions) extensions.insert(std::string(ext));
    }
    const std::string desktop = "io.github.skarvelin.Skarvelin.desktop";
    // The leading newline in the pattern ties the match to a line that begins with MimeType=, and
    // the group takes the rest of that line.
    auto desktop_types = listed_in(desktop, R"(\nMimeType=([^\n]*))");
    // This must be an ASSERT: the next check dereferences begin(), which is undefined on an empty
    // set.
    ASSERT_EQ(desktop_types.size(), 1u);
    EXPECT_EQ(split_on(*desktop_types.begin(), ';'), mimes) << desktop;
    EXPECT_EQ(listed_in("io.github.skarvelin.Skarvelin.metainfo.xml", "<mediatype>([^<]+)</mediatype>"), mimes);
    for (const char* completion : {"completions/skarvelin.bash", "completions/_skarvelin"}) {
        SCOPED_TRACE(completion);
        // Finds a parenthesised list of alternatives that starts with jpg|, such as
        // (jpg|jpeg|png), and leaves the parentheses out. A list that starts with another
        // extension is not found.
        auto globs = listed_in(completion, R"(\((jpg\|[a-z0-9|]+)\))");
        // Equal lists in one file collapse to a single entry of the set, so a size of one also
        // proves that repeated lists agree with each other.
        ASSERT_EQ(globs.size(), 1u);
        EXPECT_EQ(split_on(*globs.begin(), '|'), extensions);
    }
}

// More than one leading dot is dropped, as "..jpg" shows, and a template extension names the
// format of its kind: OTT gives ODT. An unlisted or empty extension gives no value instead of a
// default.
TEST(Format, FromExtensionIgnoresCaseAndLeadingDots) {
    struct Case {
        const char* ext;
        std::optional<Format> expected;
    } cases[] = {{"PDF", Format::PDF},   {".jpeg", Format::JPEG}, {"..jpg", Format::JPEG}, {".JPG", Format::JPEG},
                 {"docx", Format::DOCX}, {"png", Format::PNG},    {"TIF", Format::TIFF},   {"OTT", Format::ODT},
                 {"epub", Format::EPUB}, {"odf", std::nullopt},   {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(format_from_extension(c.ext), c.expected);
    }
}

TEST(Format, FromExifToolFileTypeUpperCasesTheInput) {
    EXPECT_EQ(format_from_exiftool_filetype("jpeg"), Format::JPEG);
    EXPECT_EQ(format_from_exiftool_filetype("XLSX"), Format::XLSX);
    EXPECT_EQ(format_from_exiftool_filetype(""), std::nullopt);
    EXPECT_EQ(format_from_exiftool_filetype(std::nullopt), std::nullopt);
    // Several of the formats are ZIP packages, but the container alone does not tell which one, so
    // it maps to none.
    EXPECT_EQ(format_from_exiftool_filetype("ZIP"), std::nullopt);
}

TEST(Format, FromMimeTypeTakesATemplateForItsKind) {
    EXPECT_EQ(format_from_mime("application/vnd.oasis.opendocument.text"), Format::ODT);
    EXPECT_EQ(format_from_mime("application/vnd.oasis.opendocument.spreadsheet-template"), Format::ODS);
    EXPECT_EQ(format_from_mime("application/epub+zip"), Format::EPUB);
    EXPECT_EQ(format_from_mime("application/zip"), std::nullopt);
    // Without its suffix this type is empty, and an empty type must match no row.
    EXPECT_EQ(format_from_mime("-template"), std::nullopt);
    EXPECT_EQ(format_from_mime(""), std::nullopt);
}

TEST(Format, KindsAndLabels) {
    EXPECT_EQ(format_row(Format::PPTX).writer, Writer::Ooxml);
    EXPECT_EQ(format_row(Format::PNG).writer, Writer::Image);
    // Decisions that depend on the format are columns of its row.
    for (const auto& row : FORMAT_ROWS()) {
        SCOPED_TRACE(row.value);
        // A drawing cut short is XML that does not close: a damaged file.
        EXPECT_EQ(row.cut_short_is_picture, row.writer == Writer::Image && row.format != Format::SVG);
        // Both columns are compared for equality, so a row fails when it sets the flag outside the
        // group as well as when it lacks it inside.
        EXPECT_EQ(row.held_in_memory, row.writer == Writer::Ooxml || row.writer == Writer::Ocf);
    }
    EXPECT_EQ(label(Format::JPEG), "JPEG");
    EXPECT_EQ(value(Format::JPEG), "jpeg");
    EXPECT_EQ(value(BatchItemStatus::ALREADY_CLEAN), "already_clean");
    EXPECT_EQ(value(Sensitivity::TECHNICAL_ONLY), "technical_only");
}

// Builds a field with the members these tests vary; the others keep their defaults. Tests where
// sensitivity plays no part can leave it out.
MetadataField field(std::string key, Category c, Sensitivity s = Sensitivity::CONTEXTUAL) {
    MetadataField f;
    f.key = std::move(key);
    f.category = c;
    f.sensitivity = s;
    return f;
}

TEST(Format, EveryFormatIsOneRow) {
    std::set<Format> seen;
    std::set<std::string_view> extensions, types;
    for (const auto& row : FORMAT_ROWS()) {
        SCOPED_TRACE(std::string(row.value));
        // insert reports false in second when the value was already there, which is how a format
        // with two rows is caught.
        EXPECT_TRUE(seen.insert(row.format).second);
        // Compares addresses: format_row must refer to the row in the table itself, not to an
        // equal copy.
        EXPECT_EQ(&format_row(row.format), &row);
        EXPECT_FALSE(row.mime.empty());
        // The two ASSERTs guard the front() calls below, which are undefined on an empty list.
        ASSERT_FALSE(row.extensions.empty());
        ASSERT_FALSE(row.exiftool_types.empty());
        // An extension or a file type names one format only.
        for (auto e : row.extensions) EXPECT_TRUE(extensions.insert(e).second) << e;
        for (auto t : row.exiftool_types) EXPECT_TRUE(types.insert(t).second) << t;
        EXPECT_EQ(format_from_extension(row.extensions.front()), row.format);
        EXPECT_EQ(format_from_exiftool_filetype(std::string(row.exiftool_types.front())), row.format);
    }
    // The rows cover the enumeration without a gap: a value between two
    // rows' has its own row.
    std::size_t largest = 0;
    for (Format f : seen) largest = std::max(largest, static_cast<std::size_t>(f));
    // The values in seen are distinct, so this holds only if they run from 0 without a hole: 0, 1
    // and 3 would give 4 against a size of 3.
    EXPECT_EQ(largest + 1, seen.size());
    EXPECT_EQ(all_formats().size(), FORMAT_ROWS().size());
}

TEST(AnalysisResult, EmptyAnalysisCountsZerosAndNeedsNoCleaning) {
    AnalysisResult r;
    auto counts = r.counts();
    // Categories without a field are still listed, with a count of 0, so a caller can rely on five
    // entries that begin with IDENTIFYING.
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[0].first, Category::IDENTIFYING);
    for (const auto& [c, n] : counts) EXPECT_EQ(n, 0);
    EXPECT_FALSE(r.needs_cleaning());
    EXPECT_EQ(r.get("author"), nullptr);
}

TEST(AnalysisResult, OnlyTechnicalFieldsNeedNoCleaning) {
    AnalysisResult r;
    r.fields = {field("mime_type", Category::TECHNICAL)};
    EXPECT_FALSE(r.needs_cleaning());
    // One privacy-relevant field is enough to change the answer, whatever technical fields stand
    // beside it.
    r.fields.push_back(field("unknown:X:Y", Category::IDENTIFYING));
    EXPECT_TRUE(r.needs_cleaning());
}

TEST(AnalysisResult, PrivacyRelevanceFollowsTheCategoryOnly) {
    // Each field gets a sensitivity that points the other way from its category, so a check that
    // read the sensitivity would fail both lines.
    EXPECT_TRUE(field("gps_other", Category::LOCATION, Sensitivity::CONTEXTUAL).is_privacy_relevant());
    EXPECT_FALSE(field("title", Category::DESCRIPTIVE, Sensitivity::IDENTIFYING).is_privacy_relevant());
}

TEST(AnalysisResult, GetReturnsTheFirstFieldWithTheKey) {
    AnalysisResult r;
    r.fields = {field("author", Category::IDENTIFYING), field("author", Category::IDENTIFYING)};
    // The two fields share key and category; the raw tag is what tells which of them get()
    // returned. Duplicate keys may stand in fields, while keys() merges them.
    r.fields[0].raw_tag = "PDF:Author";
    r.fields[1].raw_tag = "XMP-dc:Creator";
    ASSERT_NE(r.get("author"), nullptr);
    EXPECT_EQ(r.get("author")->raw_tag, "PDF:Author");
    EXPECT_EQ(r.keys(), std::set<std::string>{"author"});
}

TEST(SanitizationResult, RemovedIdentifyingCountsPrivacyRelevantKeysOfTheBeforeAnalysis) {
    SanitizationResult s;
    s.before.fields = {field("author", Category::IDENTIFYING), field("title", Category::DESCRIPTIVE)};
    s.removed = {"author", "title", "ghost"};
    s.status = SanitizeStatus::CLEAN;
    // Of the three removed keys only author counts: title is descriptive, and ghost has no field
    // in the before analysis.
    EXPECT_EQ(s.removed_identifying_count(), 1);
}

TEST(EditRequest, AnEmptyValueIsNotARemoval) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // An empty string is a value to set; only a missing value asks for removal.
    EXPECT_FALSE((EditRequest{"title", ""}.is_removal()));
    EXPECT_TRUE((EditRequest{"title", std::nullopt}.is_removal()));
}

TEST(Batch, CountsHoldEveryStatusAndFormatsInFirstSeenOrder) {
    BatchResult empty;
    auto counts = empty.counts();
    ASSERT_EQ(counts.size(), 7u);
    for (const auto& [s, n] : counts) EXPECT_EQ(n, 0);

    BatchScan scan;
    scan.items = {{"a.png", Format::PNG}, {"b.pdf", Format::PDF}, {"c.png", Format::PNG}, {"d.txt", std::nullopt}};
    auto by_format = scan.counts_by_format();
    // PNG comes first because a.png was seen first, and c.png raises its count to 2. d.txt has no
    // format, so it gets no entry here and is counted by ignored() instead.
    ASSERT_EQ(by_format.size(), 2u);
    EXPECT_EQ(by_format[0], std::make_pair(Format::PNG, 2));
    EXPECT_EQ(by_format[1], std::make_pair(Format::PDF, 1));
    EXPECT_EQ(scan.supported().size(), 3u);
    EXPECT_EQ(scan.ignored().size(), 1u);
}

}  // namespace
}  // namespace skarvelin
