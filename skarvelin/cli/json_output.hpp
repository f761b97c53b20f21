#pragma once

#include <string>
#include <string_view>

#include "core/models.hpp"

namespace skarvelin::cli {

// A JSON string literal: non-ASCII written as itself, only the quote, the
// backslash and control characters escaped.
std::string json_string(std::string_view text);

// The array printed by `analyze --json`, with its final line break.
std::string analysis_json(const AnalysisResult& result);

}  // namespace skarvelin::cli
