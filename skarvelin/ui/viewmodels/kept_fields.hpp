#pragma once

#include <QString>

#include "core/models.hpp"

namespace skarvelin::ui {

// What cleaning this file keeps and why, in one sentence; empty when the
// analysis found nothing.
QString kept_on_clean_note(const AnalysisResult& analysis);

}  // namespace skarvelin::ui
