#pragma once

#include <QString>
#include <QStringList>

#include "core/models.hpp"

namespace skarvelin::ui {

// A cleaning counted by key, as the command line and the report count it:
// what was removed, what the copy still has, and what the original had.
struct FieldTally {
    int total = 0;  // distinct keys of the original
    int removed = 0;
    int removed_identifying = 0;
    int kept = 0;                   // keys of the original the copy still has
    int remaining_identifying = 0;  // distinct keys
    QStringList kept_labels;        // distinct, in the order found
};

FieldTally tally_fields(const SanitizationResult& result);

// What cleaning this file keeps and why, in one sentence; empty when the
// analysis found nothing.
QString kept_on_clean_note(const AnalysisResult& analysis);

}  // namespace skarvelin::ui
