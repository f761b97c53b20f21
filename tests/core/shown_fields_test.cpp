/*
 * Checks how classified tags become the fields a reader sees, and how those are counted. Raw tags
 * go through photo, which classifies them, then shown_fields merges tags that state the same fact,
 * and count_fields and count_cleaning count the merged fields rather than the tags. The full PHOTO
 * set serves both as an analysis and as the original of a cleaning, so its totals have to agree in
 * both tests; a tag added to it changes the expected numbers in each.
 */
#include "core/shown_fields.hpp"

#include <gtest/gtest.h>

#include "core/analyzer.hpp"

namespace skarvelin {
namespace {

using Tags = std::vector<std::pair<std::string, RawValue>>;

// Takes raw tags rather than ready-made fields so that labels, groups and severities are the ones
// classify really gives for a JPEG.
AnalysisResult photo(const Tags& tags) {
    AnalysisResult r;
    r.file = {"/x/foto.jpg", Format::JPEG, 10, "image/jpeg"};
    r.fields = classify(tags, Format::JPEG);
    return r;
}

// Thirteen tags for eight shown fields: two author tags give one, two serial numbers stay two,
// five GPS tags give one, the share is one and the three File tags are technical.
const Tags PHOTO = {{"IFD0:Artist", RawValue("Ana Souza")},
                    {"XMP-dc:Creator", RawValue("Ana Souza")},
                    {"ExifIFD:SerialNumber", RawValue("SN-1")},
                    {"ExifIFD:LensSerialNumber", RawValue("LS-2")},
                    {"GPS:GPSLatitude", RawValue("22 deg 54' 0.00\" S")},
                    {"GPS:GPSLatitudeRef", RawValue("South")},
                    {"GPS:GPSLongitude", RawValue("43 deg 12' 0.00\" W")},
                    {"GPS:GPSLongitudeRef", RawValue("West")},
                    {"Composite:GPSPosition", RawValue("22 deg 54' 0.00\" S, 43 deg 12' 0.00\" W")},
                    {"XMP-foo:Share", RawValue("\\\\srv\\docs\\a")},
                    {"File:MIMEType", RawValue("image/jpeg")},
                    {"File:ImageWidth", RawValue(16.0)},
                    {"File:ImageHeight", RawValue(8.0)}};

// Matches on label and value together, since the two serial numbers share a label. The pointer
// leads into the given vector, so that vector must outlive it and stay unchanged; nullptr means no
// match.
const ShownField* find(const std::vector<ShownField>& fields, const std::string& label, const std::string& value) {
    for (const auto& f : fields)
        if (f.field.label == label && f.value == value) return &f;
    return nullptr;
}

TEST(ShownFields, OneFieldPerFactAsTheCardsShowIt) {
    std::vector<ShownField> fields = shown_fields(photo(PHOTO));
    // The author written twice is one field read from both tags.
    const ShownField* author = find(fields, "Autor", "Ana Souza");
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->raw_tags, (std::vector<std::string>{"IFD0:Artist", "XMP-dc:Creator"}));
    // Two serial numbers are two fields.
    EXPECT_NE(find(fields, "Número de série", "SN-1"), nullptr);
    EXPECT_NE(find(fields, "Número de série", "LS-2"), nullptr);
    // Five GPS tags are one place, written from the pair.
    const ShownField* gps = find(fields, "Localização (GPS)", "22°54′0″ S, 43°12′0″ O");
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(gps->raw_tags.size(), 5u);
    EXPECT_TRUE(find(fields, "Compartilhamento de rede de origem", "\\\\srv\\docs\\a")->field.is_critical());

    FieldCounts counts = count_fields(fields);
    EXPECT_EQ(counts.total, 5);  // author, two serials, place, share
    EXPECT_EQ(counts.identifying, 5);
    EXPECT_EQ(counts.critical, 1);
    EXPECT_EQ(counts.technical, 3);
    // Technical fields are left out of the total, so the two counts add up to the whole list: 5 +
    // 3 = 8.
    EXPECT_EQ(static_cast<int>(fields.size()), counts.total + counts.technical);
}

TEST(ShownFields, ACriticalTagMakesItsFieldCritical) {
    // The same value in two places, only one of which was found to expose a share.
    AnalysisResult r = photo({{"XMP-foo:Share", RawValue("\\\\srv\\d")}});
    MetadataField plain = r.fields[0];
    plain.raw_tag = "XMP-foo:Origin";
    plain.severity = Severity::NORMAL;
    // The harmless copy goes first, so a merge that simply kept the severity of the first field it
    // met would fail here.
    r.fields.insert(r.fields.begin(), plain);
    std::vector<ShownField> fields = shown_fields(r);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(fields[0].field.is_critical());
    EXPECT_EQ(fields[0].raw_tags.size(), 2u);
}

// The five non-technical fields of the original give five changes. Author, SN-1, place and share
// are gone, which makes 4 removed; LS-2 counts as kept, because its tag is still in the copy,
// though its value is now XX. The added software tag has no counterpart in the original and gives
// no change.
TEST(ShownFields, ACleaningIsCountedInTheSameUnit) {
    SanitizationResult s;
    s.before = photo(PHOTO);
    // The copy keeps the MIME type, the width, one serial number with a new
    // value and gains a tag the original lacked.
    s.after = photo({{"File:MIMEType", RawValue("image/jpeg")},
                     {"File:ImageWidth", RawValue(16.0)},
                     {"ExifIFD:LensSerialNumber", RawValue("XX")},
                     {"IFD0:Software", RawValue("Editor 2")}});
    s.remaining_identifying = {"serial_number"};
    CleaningCounts counts = count_cleaning(s);
    ASSERT_EQ(counts.changes.size(), 5u);
    EXPECT_EQ(counts.removed, 4);
    EXPECT_EQ(counts.removed_identifying, 4);
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(counts.kept_labels, std::vector<std::string>{"Número de série"});
    EXPECT_EQ(counts.remaining_identifying, 1);
    EXPECT_EQ(counts.technical_before, 3);
    EXPECT_EQ(counts.technical_after, 2);
    for (const auto& change : counts.changes) {
        SCOPED_TRACE(change.before.value);
        // An empty after text is how a change shows removal, so the flag and the text must agree.
        EXPECT_EQ(change.removed, change.after.empty());
        if (change.before.value == "LS-2") EXPECT_EQ(change.after, "XX");
    }
    EXPECT_EQ(count_cleaning(SanitizationResult{}).changes.size(), 0u);
}

TEST(ShownFields, TheNotesSayWhatTheCountsLeaveOut) {
    EXPECT_EQ(technical_fields_note(0), "");
    EXPECT_EQ(technical_fields_note(1), "Além desses, 1 dado técnico do próprio arquivo (tipo, tamanho, dimensões…).");
    // Singular and plural are separate wordings, hence one case each; a count of zero gives an
    // empty note, which lets callers leave the line out.
    EXPECT_EQ(technical_fields_note(21),
              "Além desses, 21 dados técnicos do próprio arquivo (tipo, tamanho, dimensões…).");
    EXPECT_EQ(technical_cleaning_note(0, 0), "");
    EXPECT_EQ(technical_cleaning_note(21, 15), "Sem contar os dados técnicos do arquivo: 21 no original, 15 na cópia.");
}

}  // namespace
}  // namespace skarvelin
