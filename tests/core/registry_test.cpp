/*
 * Checks the capability table that says, for a metadata key and a format, whether the field may be
 * removed or edited. The rows are first walked for structural rules, such as unique keys and tags,
 * and then the key sets derived from them are compared with lists written out here. Those
 * comparisons are exact, so a changed policy needs a matching change in this test. The remaining
 * tests follow single tags: is_ignored and is_media_tag classify them, lookup leads from a tag to
 * its row, and policy falls back to a read-only default.
 */
#include "core/registry.hpp"

#include <gtest/gtest.h>

#include <map>

namespace skarvelin {
namespace {

using registry::REGISTRY;

// The keys the editor may set for a format.
std::set<std::string> editable_keys(Format fmt) {
    std::set<std::string> out;
    for (const auto& cap : REGISTRY())
        if (registry::policy(cap.key, fmt).editable) out.insert(cap.key);
    return out;
}

TEST(Registry, TableInvariants) {
    // Without this, an empty table would pass every loop below.
    ASSERT_FALSE(REGISTRY().empty());
    // Both sets span the whole table, so a key or tag repeated in two different rows is caught as
    // well as one repeated within a row.
    std::set<std::string> keys, tags;
    for (const auto& cap : REGISTRY()) {
        SCOPED_TRACE(cap.key);
        EXPECT_TRUE(keys.insert(cap.key).second) << "duplicate key";
        EXPECT_FALSE(cap.tags.empty());
        for (const auto& tag : cap.tags) {
            EXPECT_TRUE(tags.insert(tag).second) << "tag listed twice: " << tag;
            // Every tag a row lists leads back to that row, and to no other.
            if (tag.rfind("*:", 0) != 0) {
                // Only tags without the "*:" prefix get here: rfind with position 0 looks at the
                // start of the string alone. The prefixed ones still take part in the duplicate
                // check above.
                const MetadataCapability* found = registry::lookup(tag);
                ASSERT_NE(found, nullptr) << tag;
                EXPECT_EQ(found->key, cap.key) << tag;
            }
        }
        if (cap.category == Category::TECHNICAL) {
            // A technical row lists no policy at all, so policy() answers for it with the default
            // in every format.
            EXPECT_TRUE(cap.policies.empty());
        } else {
            bool removable_somewhere = false;
            // One format that removes the key is enough, so the flags are joined with or.
            for (const auto& [fmt, p] : cap.policies) removable_somewhere |= p.removable;
            // What is shown only is never removable; an e-mail address stays
            // where it is, removed only with what holds it; everything else
            // is removable somewhere.
            EXPECT_EQ(removable_somewhere,
                      !registry::SHOWN_ONLY_KEYS().count(cap.key) && cap.key != std::string("email_address"));
        }
        for (const auto& [fmt, p] : cap.policies) {
            // Reads as "editable implies removable": a field that can be set can also be taken
            // out.
            EXPECT_TRUE(!p.editable || p.removable);
            EXPECT_TRUE(p.visible);
            EXPECT_EQ(p.max_length, 255);
        }
    }
    // An ignored tag is no row's.
    for (const auto& tag : registry::IGNORED_TAGS()) EXPECT_FALSE(tags.count(tag)) << tag;
}

// Policies are written per family; a format of a family differs only where
// its row says so, so a new format of a family needs no edit of the rows.
TEST(Registry, FormatsOfAFamilyShareTheirPoliciesButForExceptions) {
    // A key listed here is skipped for every family, not only for the one in which its formats
    // differ.
    const std::set<std::string> exceptions = {
        "revision_author", "mail_merge_source", "workbook_path", "document_variable",
        "revision_record", "copyright",         "source_file",   "title"};
    // Each pair of formats with the same writer is compared for each row, so a single format that
    // strays fails against all its relatives.
    for (const auto& cap : REGISTRY())
        for (const auto& row : FORMAT_ROWS())
            for (const auto& other : FORMAT_ROWS())
                if (row.writer == other.writer && !exceptions.count(cap.key)) {
                    EXPECT_EQ(cap.policy_for(row.format), cap.policy_for(other.format)) << cap.key;
                }
    // An example of an exception: both formats belong to the Office family, but only the workbook
    // loses this key.
    EXPECT_TRUE(registry::policy("workbook_path", Format::XLSX).removable);
    EXPECT_FALSE(registry::policy("workbook_path", Format::DOCX).removable);
    EXPECT_EQ(family_value(Writer::Ooxml), "office");
}

// What is shown only, kept as content or never escalated is a column of the row.
TEST(Registry, TreatmentsAreColumnsOfTheRows) {
    // The comparator std::less<> is part of the set's type, so the expected set must name it too
    // or the comparison does not compile.
    EXPECT_EQ(registry::SHOWN_ONLY_KEYS(), (std::set<std::string, std::less<>>{
                                               "book_identifier", "embedded_file", "embedded_object", "external_link",
                                               "kept_content", "unopened_package", "unstripped_picture"}));
    EXPECT_EQ(registry::KEPT_AS_CONTENT_KEYS(), (std::set<std::string, std::less<>>{"email_address", "hidden_path"}));
    // Default is the treatment of a row with nothing special about it; the other values put a key
    // into one of the groups checked here.
    EXPECT_EQ(registry::capability("file_size")->treatment, Treatment::NotEscalated);
    EXPECT_EQ(registry::capability("author")->treatment, Treatment::Default);
}

TEST(Registry, DerivedKeySetsPerFormat) {
    using Set = std::set<std::string>;
    // The keys of embedded pictures are left out of this list because several formats share them;
    // they are added before the comparison.
    const Set pdf_removable = {"author",      "creator_tool",  "producer",       "copyright",       "document_id",
                               "history",     "create_date",   "modify_date",    "metadata_date",   "title",
                               "subject",     "keywords",      "comment_author", "object_metadata", "source_file",
                               "object_info", "pdf_signature", "embedded_media"};
    // These belong to formats that can hold a picture inside a document: PDF, Office, OpenDocument
    // and EPUB. Picture, film and sound files do not get them.
    const Set picture_keys = {"embedded_image_location", "embedded_image_author", "embedded_image_camera",
                              "embedded_image_dates", "embedded_image_other"};
    // The common base for two families: Office formats add their own keys from only_in, and the
    // OpenDocument and EPUB rows add theirs further down.
    const Set ooxml_removable = {
        "author",       "creator_tool",      "last_modified_by",  "company",        "manager",
        "comment",      "template",          "hyperlink_base",    "create_date",    "modify_date",
        "last_printed", "revision",          "total_edit_time",   "title",          "subject",
        "description",  "keywords",          "category",          "comment_author", "printer_settings",
        "custom_xml",   "digital_signature", "embedded_document", "hidden_path",    "embedded_media"};
    const Set image_removable = {"author",        "creator_tool",  "camera_make",  "camera_model", "lens",
                                 "serial_number", "owner",         "copyright",    "comment",      "document_id",
                                 "history",       "gps_position",  "gps_altitude", "gps_other",    "create_date",
                                 "modify_date",   "metadata_date", "subsec_time",  "title",        "subject",
                                 "description",   "keywords",      "rating",       "location_name"};
    // All eight also stand in ooxml_removable, as the rule that editable implies removable
    // demands.
    const Set ooxml_editable = {"author", "last_modified_by", "company",     "manager",
                                "title",  "subject",          "description", "keywords"};
    Set pdf_expected = pdf_removable;
    pdf_expected.insert(picture_keys.begin(), picture_keys.end());
    // Set equality catches a key too many as well as one missing.
    EXPECT_EQ(registry::removable_keys(Format::PDF), pdf_expected);
    EXPECT_EQ(editable_keys(Format::PDF), (Set{"author", "creator_tool", "producer", "title", "subject", "keywords"}));
    // revision_author is listed for DOCX and XLSX but not for PPTX, which has revision_record
    // instead. That is why it cannot move into the common base.
    const std::map<Format, Set> only_in = {
        {Format::DOCX, {"revision_author", "mail_merge_source", "document_variable"}},
        {Format::XLSX, {"revision_author", "workbook_path"}},
        {Format::PPTX, {"revision_record"}},
    };
    for (Format f : {Format::DOCX, Format::XLSX, Format::PPTX}) {
        Set expected = ooxml_removable;
        // at() throws for a format without an entry, so a format added to the loop needs one in
        // only_in as well.
        expected.insert(only_in.at(f).begin(), only_in.at(f).end());
        expected.insert(picture_keys.begin(), picture_keys.end());
        EXPECT_EQ(registry::removable_keys(f), expected);
        EXPECT_EQ(editable_keys(f), ooxml_editable);
    }
    // OpenDocument and EPUB lose what Office documents lose, and what only
    // they hold; nothing of them is edited. A book keeps its title.
    for (const auto& row : FORMAT_ROWS()) {
        // Rows are chosen by writer and not by name, so a new format of this family is held to the
        // same list without an edit here.
        if (row.writer != Writer::Ocf) continue;
        SCOPED_TRACE(row.value);
        Set expected = ooxml_removable;
        // Unlike in Office, revision_author is expected for the whole family and not for chosen
        // formats.
        expected.insert({"revision_author", "printed_by", "publisher", "custom_property", "vendor_metadata",
                         "thumbnail", "unlisted_part"});
        expected.insert(picture_keys.begin(), picture_keys.end());
        if (row.format == Format::EPUB) expected.erase("title");
        EXPECT_EQ(registry::removable_keys(row.format), expected);
        EXPECT_EQ(editable_keys(row.format), Set{});
    }
    for (const auto& row : FORMAT_ROWS()) {
        if (row.writer != Writer::Image) continue;
        SCOPED_TRACE(row.value);
        // A fresh copy for each row, so that the key added for SVG does not leak into the formats
        // after it.
        Set removable = image_removable;
        if (row.format == Format::SVG) removable.insert("source_file");  // an editor's names for the file
        EXPECT_EQ(registry::removable_keys(row.format), removable);
        // ExifTool writes every picture but a drawing.
        EXPECT_EQ(editable_keys(row.format), row.format == Format::SVG ? Set{} : Set{"copyright"});
    }
    // Films lose where and with what they were filmed; sound files what a
    // recorder signs them with. Nothing of either is edited.
    const Set media_removable = {"author",      "creator_tool", "serial_number", "copyright",       "comment",
                                 "create_date", "modify_date",  "title",         "description",     "keywords",
                                 "rating",      "album",        "lyrics",        "attached_picture"};
    for (const auto& row : FORMAT_ROWS()) {
        if (row.writer != Writer::Movie && row.writer != Writer::Sound) continue;
        SCOPED_TRACE(row.value);
        Set expected = media_removable;
        // The filter above lets through only Movie and Sound, so the else branch stands for Sound.
        if (row.writer == Writer::Movie)
            expected.insert({"camera_make", "camera_model", "owner", "history", "document_id", "gps_position",
                             "location_name", "gps_altitude", "gps_other", "movie_header_date", "timed_metadata"});
        else
            expected.insert("recording_device");
        EXPECT_EQ(registry::removable_keys(row.format), expected);
        EXPECT_EQ(editable_keys(row.format), Set{});
    }
}

TEST(Registry, TechnicalKeysAreNeverWritable) {
    for (const auto& cap : REGISTRY()) {
        if (cap.category != Category::TECHNICAL) continue;
        // Every format is asked, not only those a row lists, because the answer for technical keys
        // comes from the default policy.
        for (Format f : all_formats()) {
            EXPECT_FALSE(registry::policy(cap.key, f).removable) << cap.key;
            EXPECT_FALSE(registry::policy(cap.key, f).editable) << cap.key;
        }
    }
}

TEST(Registry, IgnoredTags) {
    // The System group is ignored whatever name follows, as System:Anything shows, except for
    // FileSize, which has a row of its own under file_size. Case counts: system:FileName is not
    // ignored.
    struct Case {
        const char* tag;
        bool ignored;
    } cases[] = {{"System:FileSize", false}, {"System:FileName", true},  {"System:Anything", true},
                 {"System", true},           {"SourceFile", true},       {"ExifTool:Warning", true},
                 {"XMP-x:XMPToolkit", true}, {"system:FileName", false}, {"File:MIMEType", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(registry::is_ignored(c.tag), c.ignored);
    }
}

TEST(Registry, MediaTagsAreTheFilmAndSoundGroups) {
    // The group in front of the colon decides, so "Keys" without a colon is not a media tag.
    // Starting with ID3v is not enough either: ID3v9 is refused while ID3v1 and ID3v2_3 are
    // accepted.
    struct Case {
        const char* tag;
        bool media;
    } cases[] = {{"Keys:Make", true},     {"ID3v2_3:Artist", true}, {"ID3v1:Comment", true},
                 {"Vorbis:Artist", true}, {"RIFF:Artist", true},    {"QuickTime:CreateDate", true},
                 {"FLAC:Picture", true},  {"IFD0:Make", false},     {"XMP-dc:Creator", false},
                 {"PDF:Author", false},   {"Keys", false},          {"ID3v9:Artist", false},
                 {"MPEG:Encoder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(registry::is_media_tag(c.tag), c.media);
    }
}

TEST(Registry, LookupByExactAndBareTag) {
    // Matching is case-sensitive and needs one group before the name: "SerialNumber" alone and
    // "A:B:SerialNumber" find nothing, although MakerNotes:SerialNumber is known. Several tags may
    // lead to one key, as the four for comment do.
    struct Case {
        const char* tag;
        const char* key;  // nullptr: unknown
    } cases[] = {
        {"PDF:Author", "author"},
        {"pdf:Author", nullptr},
        {"System:FileSize", "file_size"},
        {"MakerNotes:SerialNumber", "serial_number"},
        {"Canon:InternalSerialNumber", "serial_number"},
        {"XMP-exif:UserComment", "comment"},
        {"File:Comment", "comment"},
        {"PNG:Comment", "comment"},
        {"XML:Comments", "comment"},
        {"A:B:SerialNumber", nullptr},
        {"SerialNumber", nullptr},
        {"XMP-foo:BarBaz", nullptr},
        {"Office:AttachedTemplate", "template"},
        {"PDF-Doc:AnnotationAuthor", "comment_author"},
        {"Office:ExternalLink", "external_link"},
        {"XMP-xmpMM:HistorySoftwareAgent", "history"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const MetadataCapability* cap = registry::lookup(c.tag);
        // An unknown tag is told apart first, because the other branch reads through the pointer.
        if (c.key == nullptr) {
            EXPECT_EQ(cap, nullptr);
        } else {
            ASSERT_NE(cap, nullptr);
            EXPECT_EQ(cap->key, c.key);
        }
    }
}

// ExifTool reads an Office package's core properties as XMP: there dc:subject
// is the subject and dc:description the description.
TEST(Registry, SomeTagsMeanAnotherKeyInOffice) {
    struct Case {
        const char* tag;
        Format format;
        const char* key;
    } cases[] = {
        {"XMP-dc:Subject", Format::DOCX, "subject"},
        {"XMP-dc:Subject", Format::PDF, "keywords"},
        {"XMP-dc:Subject", Format::JPEG, "keywords"},
        {"XMP-dc:Description", Format::XLSX, "description"},
        {"XMP-dc:Description", Format::PDF, "subject"},
        {"XMP-dc:Creator", Format::PPTX, "author"},
        // OpenDocument's meta.xml reads as Office's core properties do; a book's subjects are its keywords.
        {"XMP-dc:Subject", Format::ODT, "subject"},
        {"XMP-dc:Description", Format::ODS, "description"},
        {"XML-dc:Subject", Format::EPUB, "keywords"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::string(label(c.format)));
        // The format settles what the tag alone leaves open: XMP-dc:Subject is the subject in DOCX
        // but the keywords in PDF, and XMP-dc:Description is the subject in PDF. XMP-dc:Creator
        // stays the author in PPTX.
        const MetadataCapability* cap = registry::lookup(c.tag, c.format);
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->key, c.key);
    }
}

TEST(Registry, PolicyOfUnknownOrUnlistedIsReadOnly) {
    // Two ways to reach the same default: gps_position is a known key whose row gives PDF nothing,
    // and no_such_key has no row. Callers of policy() therefore need no check for an unknown key.
    EXPECT_EQ(registry::policy("gps_position", Format::PDF), FieldPolicy{});
    EXPECT_EQ(registry::policy("no_such_key", Format::PNG), FieldPolicy{});
    EXPECT_TRUE(registry::policy("author", Format::DOCX).editable);
    // Removable and editable are separate answers for each format: the author can be set in DOCX,
    // while in JPEG it can only be taken out.
    EXPECT_FALSE(registry::policy("author", Format::JPEG).editable);
    EXPECT_TRUE(registry::policy("author", Format::JPEG).removable);
    // Unlike policy(), capability() returns null for an unknown key, so its result must be tested
    // before use.
    EXPECT_EQ(registry::capability("nope"), nullptr);
    ASSERT_NE(registry::capability("lens"), nullptr);
    EXPECT_EQ(registry::capability("lens")->label, "Lente");
}

}  // namespace
}  // namespace skarvelin
