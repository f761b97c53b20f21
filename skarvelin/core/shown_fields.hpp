#pragma once

#include <string>
#include <vector>

#include "core/models.hpp"

// Fields as people see them, the one unit every page, report and summary
// line counts in: the tags that say the same thing once (an author written
// in EXIF and in XMP), and every tag of the GPS position as one place.
// Technical fields are listed in that unit too but counted apart, since the
// cleaning is not about them.
namespace skarvelin {

inline constexpr std::string_view GPS_POSITION_KEY = "gps_position";

struct ShownField {
    MetadataField field;                // the one shown; critical when any of its tags is
    std::vector<std::string> raw_tags;  // every tag it was read from, in the order read
    std::string value;                  // as people read it
};

// In the order the fields were read; the position where its first tag was.
std::vector<ShownField> shown_fields(const AnalysisResult& analysis);

// The GPS tag that holds both coordinates, if the analysis has one.
const MetadataField* gps_pair(const AnalysisResult& analysis);

struct FieldCounts {
    int total = 0;  // every field that is not technical
    int identifying = 0;
    int critical = 0;
    int technical = 0;  // counted apart
};

FieldCounts count_fields(const std::vector<ShownField>& fields);
FieldCounts count_fields(const AnalysisResult& analysis);

// One field of the original against the copy: `after` is what the copy shows
// for the same tags, empty when none of them is left.
struct FieldChange {
    ShownField before;
    std::string after;
    bool removed = false;
};

// The fields of one cleaning that are not technical, each once, in the
// original's order; their number is the "before" of every count.
struct CleaningCounts {
    std::vector<FieldChange> changes;
    int removed = 0;
    int removed_identifying = 0;
    int kept = 0;                   // still in the copy, whatever their value
    int remaining_identifying = 0;  // fields of the copy the verification named
    int technical_before = 0;
    int technical_after = 0;
    std::vector<std::string> kept_labels;  // distinct, in order
};

CleaningCounts count_cleaning(const SanitizationResult& result);

// The one short line that says what the counts leave out: "Além desses, 21
// dados técnicos do próprio arquivo (tipo, tamanho, dimensões…)."; empty for
// none.
std::string technical_fields_note(int technical);
// "Sem contar os dados técnicos do arquivo: 21 no original, 15 na cópia."
std::string technical_cleaning_note(int before, int after);

}  // namespace skarvelin
