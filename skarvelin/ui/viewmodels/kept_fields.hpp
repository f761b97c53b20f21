#pragma once

#include <QString>
#include <QStringList>

#include "core/models.hpp"

namespace skarvelin::ui {

// Every field read before cleaning is either removed or kept, so the two
// counts always add up to what was found.
struct FieldTally {
    int removed = 0;
    int removed_identifying = 0;
    int kept = 0;
    QStringList kept_labels;  // distinct, in the order found
};

FieldTally tally_fields(const AnalysisResult& before, const AnalysisResult& after);

// What cleaning this file keeps and why, in one sentence; empty when the
// analysis found nothing.
QString kept_on_clean_note(const AnalysisResult& analysis);

}  // namespace skarvelin::ui
