#pragma once

#include <string>
#include <string_view>

#include "core/models.hpp"

namespace skarvelin::cli {

// The array printed by `analyze --json`, with its final line break.
std::string analysis_json(const AnalysisResult& result);

}  // namespace skarvelin::cli
