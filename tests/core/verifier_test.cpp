/*
 * Checks the verdict on a cleaned copy. verify compares the analyses before and after, hands the
 * removed privacy-relevant values to a search of the copy, and weighs what stayed and what was
 * found: CLEAN, PARTIAL when only tolerated traces remain, FAILED when something that had to go is
 * still there. The searches are lambdas that stand in for a format handler and can record the
 * values they were asked for, which shows what verify looks for as well as what it concludes.
 * remnants and kept_notes then turn a verdict into lines for the user.
 */
#include "core/verifier.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/analyzer.hpp"
#include "core/display.hpp"
#include "core/text.hpp"

namespace skarvelin {
namespace {

// Puts the format both into the file record and into classify, so the analysis carries the format
// its tags were classified for.
AnalysisResult analysis(const RawTags& tags, Format fmt = Format::PDF) {
    AnalysisResult r;
    r.file.format = fmt;
    r.fields = classify(tags, fmt);
    return r;
}

using Keys = std::vector<std::string>;
// Keys the cleaning is expected to remove. One of them left in the copy normally fails it, while
// an identifying key outside the set makes it partial, unless its value is critical.
const std::set<std::string> PDF_EXPECTED = {"author", "create_date", "title", "producer"};

TEST(Verifier, NothingNonTechnicalIsClean) {
    // The MIME type is gone from the copy, yet removed stays empty: technical fields do not count
    // as something cleaned.
    auto v = verify(analysis({{"File:MIMEType", RawValue("application/pdf")}}), analysis({}));
    EXPECT_EQ(v.status, SanitizeStatus::CLEAN);
    EXPECT_TRUE(v.removed.empty() && v.remaining_identifying.empty() && v.leaked_values.empty() && v.survivors.empty());
}

// A search that finds each needle the text holds, as a handler would in a copy.
LeakSearch found_in(std::string text, std::vector<std::string>* searched = nullptr) {
    // The lambda owns its text and can outlive this call, but searched points at the caller's
    // vector, which must still exist when the search runs. A hit has an empty place and an empty
    // note, so verify treats it as a leak, and matching is exact, case included.
    return [text = std::move(text), searched](const std::vector<std::string>& needles) {
        if (searched) *searched = needles;
        std::vector<FoundText> hits;
        for (const auto& needle : needles)
            if (text.find(needle) != std::string::npos) hits.push_back({needle, "", ""});
        return hits;
    };
}

TEST(Verifier, OnlyRemovedPrivacyRelevantValuesAreSearched) {
    auto before = analysis({{"PDF:Author", RawValue("Ana Souza")}, {"PDF:Title", RawValue("Contrato")}});
    auto after = analysis({});
    struct Case {
        std::string copy;
        SanitizeStatus status;
    } cases[] = {
        {"xx Ana Souza xx", SanitizeStatus::FAILED},
        {"xx ana souza xx", SanitizeStatus::CLEAN},
        {"Contrato", SanitizeStatus::CLEAN},  // descriptive values are never searched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        std::vector<std::string> searched;
        auto v = verify(before, after, found_in(c.copy, &searched), PDF_EXPECTED);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.removed, (Keys{"author", "title"}));
        // Holds in all three rows because the needles come from the comparison of the analyses,
        // before the copy's text plays a part.
        EXPECT_EQ(searched, Keys{"Ana Souza"});
    }
    EXPECT_EQ(verify(before, after, found_in("Ana Souza"), PDF_EXPECTED).leaked_values, Keys{"Ana Souza"});
}

TEST(Verifier, ShortValuesAreNeverSearched) {
    auto before = analysis({{"PDF:Author", RawValue("Jo")}});
    // The text holds the name three times, so CLEAN can only mean that a two-letter value is not
    // looked for.
    auto v = verify(before, analysis({}), found_in("Jo Jo Jo"), PDF_EXPECTED);
    EXPECT_EQ(v.status, SanitizeStatus::CLEAN);
}

// A field holding a word every file of the kind repeats in its structure
// (a value type, a boolean) is no trace when the copy repeats it too.
TEST(Verifier, WordsOfTheFormatsVocabularyAreNeverSearched) {
    auto before =
        analysis({{"PDF:Author", RawValue("String")}, {"XMP-meta:User-defined", RawValue("true")}}, Format::ODT);
    std::vector<std::string> searched;
    auto v = verify(before, analysis({}, Format::ODT), found_in("config:type=\"string\" true", &searched),
                    std::set<std::string>{"author", "custom_property"});
    // Needed beside the status: the search matches case, so it would miss "String" in this text
    // anyway, and a CLEAN verdict alone would not show that the word was skipped.
    EXPECT_TRUE(searched.empty());
    EXPECT_EQ(v.status, SanitizeStatus::CLEAN);
}

TEST(Verifier, ExpectedKeyThatSurvivesFails) {
    auto before = analysis({{"PDF:CreateDate", RawValue("2024:01:01")}});
    // The same analysis on both sides stands for a cleaning that changed nothing, and {} passes no
    // search, so the verdict rests on the fields alone.
    auto v = verify(before, before, {}, PDF_EXPECTED);
    EXPECT_EQ(v.status, SanitizeStatus::FAILED);
    EXPECT_EQ(v.survivors, Keys{"create_date"});
}

TEST(Verifier, CriticalSurvivorFailsEvenWhenNotRemovable) {
    // A tag without a key of its own gets "unknown:" and its full name. That key is not in
    // PDF_EXPECTED, so it is the critical path in its value that turns a survivor into a failure.
    auto after = analysis({{"XMP-foo:Origin", RawValue("/home/ana/x.psd")}});
    auto v = verify(after, after, {}, PDF_EXPECTED);
    EXPECT_EQ(v.status, SanitizeStatus::FAILED);
    EXPECT_EQ(v.survivors, Keys{"unknown:XMP-foo:Origin"});
    EXPECT_EQ(v.remaining_critical, Keys{"unknown:XMP-foo:Origin"});
}

TEST(Verifier, UnexpectedPrivacyRelevantFieldIsPartial) {
    auto after = analysis({{"XMP-xmpRights:Owner", RawValue("Bia")},
                           {"ExifIFD:OwnerName", RawValue("Bia")},
                           {"PDF:Author", RawValue("Ana")},
                           {"XMP-dc:Creator", RawValue("Ana")}});
    auto v = verify(after, after, {}, std::set<std::string>{"title"});
    EXPECT_EQ(v.status, SanitizeStatus::PARTIAL);
    // One entry for each tag, in alphabetical order of the keys, although the owner tags come
    // first in the input.
    EXPECT_EQ(v.remaining_identifying, (Keys{"author", "author", "owner", "owner"}));
    // The same fields with author now expected: it becomes a survivor, listed once for its two
    // tags, and owner is left out because it was not expected to go.
    auto failed = verify(after, after, {}, PDF_EXPECTED);
    EXPECT_EQ(failed.survivors, Keys{"author"});
}

TEST(Verifier, PlacesKeptAsContentLeaveTheCopyPartialAndAreNotSearched) {
    // Both kept keys are in this set and still do not count as survivors. The values carry the
    // part of the document they were found in, and content that stays there on purpose leaves the
    // copy partial instead of failing it.
    const std::set<std::string> office = {"author", "hidden_path", "email_address"};
    RawTags kept = {{"Office:HiddenPath", RawValue(located("file:///C:/Users/ana/a.pdf", "word/document.xml"))},
                    {"Office:Email", RawValue(located("ana@x.com", "word/settings.xml"))}};
    RawTags before_tags = kept;
    // Present only before the cleaning, so it is the one value that was removed and the one needle
    // to expect.
    before_tags.push_back({"XML:Creator", RawValue("Ana Souza")});
    auto before = analysis(before_tags, Format::DOCX);
    auto after = analysis(kept, Format::DOCX);
    std::vector<std::string> searched;
    auto v = verify(
        before, after,
        [&](const std::vector<std::string>& needles) {
            // Records the needles and reports no hit, which leaves the kept fields as the sole
            // reason for PARTIAL.
            searched = needles;
            return std::vector<FoundText>{};
        },
        office);
    EXPECT_EQ(v.status, SanitizeStatus::PARTIAL);
    EXPECT_TRUE(v.survivors.empty());
    EXPECT_EQ(v.remaining_identifying, (Keys{"email_address", "hidden_path"}));
    EXPECT_EQ(searched, Keys{"Ana Souza"});
}

// Each hit has a place: the document's own content leaves the copy partial,
// any other place fails it; what failed is named by label and place.
TEST(Verifier, HitsAreSortedByTheirPlace) {
    auto before =
        analysis({{"XML:Creator", RawValue("Ana Souza")}, {"XML:Company", RawValue("Acme Ltda")}}, Format::DOCX);
    auto after = analysis({}, Format::DOCX);
    const std::set<std::string> expected = {"author", "company"};
    // The three parts are the value, the place and a note. A note marks the document's own content
    // and leads to a kept line; an empty one marks a place that cleaning should have emptied and
    // leads to a leak.
    FoundText style{"Acme Ltda", "word/styles.xml", "nos nomes de estilo do documento"};
    FoundText body{"Ana Souza", "word/document.xml", "no texto do documento"};
    FoundText people{"Ana Souza", "word/people.xml", ""};
    struct Case {
        const char* name;
        std::vector<FoundText> hits;
        SanitizeStatus status;
        Keys leaked;
        std::vector<std::string> remnants;
        std::vector<std::string> notes;
    } cases[] = {
        {"nothing found", {}, SanitizeStatus::CLEAN, {}, {}, {}},
        {"only the document's own",
         {style, body},
         SanitizeStatus::PARTIAL,
         {},
         {},
         {"Empresa: também aparece nos nomes de estilo do documento (word/styles.xml)",
          "Autor: também aparece no texto do documento (word/document.xml)"}},
        {"a place cleaning owns",
         {style, people, people},
         SanitizeStatus::FAILED,
         {"Ana Souza"},
         {"Autor (em word/people.xml)"},
         {"Empresa: também aparece nos nomes de estilo do documento (word/styles.xml)"}},
        {"a needle nobody asked for", {{"Outro", "word/x.xml", ""}}, SanitizeStatus::CLEAN, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The search ignores its needles and returns the hits of the row, which is how a value
        // that was not asked for can come back; verify drops it. In the mixed row the repeated
        // people.xml hit is listed once, and the style note is kept although the verdict is
        // FAILED.
        auto v = verify(
            before, after, [&](const std::vector<std::string>&) { return c.hits; }, expected);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.leaked_values, c.leaked);
        EXPECT_EQ(remnants(v, after), c.remnants);
        EXPECT_EQ(kept_notes(v), c.notes);
    }
    // A survivor is named with the places its finding lists.
    auto left = analysis({{"Office:CommentAuthor", RawValue(RawList{RawValue(located("Ana", "word/people.xml")),
                                                                    RawValue(located("Bia", "word/comments.xml"))})}},
                         Format::DOCX);
    auto v = verify(left, left, {}, std::set<std::string>{"comment_author"});
    // The places come from the fields of the copy, which is why remnants takes that analysis too.
    // The names Ana and Bia are left out of the line.
    EXPECT_EQ(remnants(v, left), (Keys{"Autor de comentário (em word/people.xml e word/comments.xml)"}));
}

// A value left in many objects is one line that counts them.
TEST(Verifier, ARemnantIsListedOnceWhateverTheNumberOfPlaces) {
    auto before = analysis({{"XML:Creator", RawValue("Ana Souza")}}, Format::ODP);
    auto after = analysis({}, Format::ODP);
    // One place, three, and far too many: up to three are written out, while 600 shows the first
    // two and counts the rest, 600 - 2 = 598.
    for (std::size_t count : {1u, 3u, 600u}) {
        SCOPED_TRACE(count);
        std::vector<FoundText> hits;
        // Counts from 1 so that the first places match the names in the expected lines.
        for (std::size_t i = 1; i <= count; ++i)
            hits.push_back({"Ana Souza", "Object " + std::to_string(i) + "/settings.xml", ""});
        auto v = verify(
            before, after, [&](const std::vector<std::string>&) { return hits; }, std::set<std::string>{"author"});
        const std::map<std::size_t, std::string> expected = {
            {1, "Autor (em Object 1/settings.xml)"},
            {3, "Autor (em Object 1/settings.xml, Object 2/settings.xml e Object 3/settings.xml)"},
            {600, "Autor (em Object 1/settings.xml, Object 2/settings.xml e em mais 598 lugares)"},
        };
        EXPECT_EQ(remnants(v, after), Keys{expected.at(count)});
    }
}

TEST(Verifier, ValuesAreSearchedWithoutThePlaceTheyWereFoundIn) {
    auto before =
        analysis({{"PDF-Doc:ObjectInfo", RawValue(RawList{RawValue(located("Caio Prado", "objeto 4, Author")),
                                                          RawValue(located("Gerador", "objeto 5, Producer"))})}});
    // The stored value ends in its place, as in "Caio Prado (em objeto 4, Author)". Searched like
    // that it would not be found in the copy, so the place has to come off each item of the list
    // first.
    auto v = verify(before, analysis({}), found_in("... Caio Prado ..."), std::set<std::string>{"object_info"});
    EXPECT_EQ(v.leaked_values, Keys{"Caio Prado"});
    EXPECT_EQ(v.status, SanitizeStatus::FAILED);
    EXPECT_EQ(unlocated("Ana (em nada)"), "Ana");
    // Only a place that closes the text is cut off; here an s follows the bracket, so the value
    // stays whole.
    EXPECT_EQ(unlocated("Ana (em obra)s"), "Ana (em obra)s");
}

TEST(Verifier, CriticalUnknownThatChangedCountsAsRemoved) {
    auto before = analysis({{"XMP-foo:Origin", RawValue("/home/ana/x.psd")}});
    // The tag is still in the copy but its value is now harmless. Comparing keys alone would call
    // it kept and skip the search; since the old path counts as removed, it is looked for, found,
    // and fails the copy.
    auto after = analysis({{"XMP-foo:Origin", RawValue("nada")}});
    auto v = verify(before, after, found_in("... /home/ana/x.psd ..."));
    EXPECT_EQ(v.removed, Keys{"unknown:XMP-foo:Origin"});
    EXPECT_EQ(v.leaked_values, Keys{"/home/ana/x.psd"});
    EXPECT_EQ(v.status, SanitizeStatus::FAILED);
}

}  // namespace
}  // namespace skarvelin
