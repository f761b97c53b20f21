#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models.hpp"

namespace skarvelin {

inline constexpr std::size_t MIN_NEEDLE_LENGTH = 3;

// What a cleaning achieved, decided by comparing the two analyses and, for
// PDF, searching the cleaned bytes for removed values.
struct Verification {
    std::vector<std::string> removed;
    std::vector<std::string> remaining_identifying;
    std::vector<std::string> leaked_values;
    SanitizeStatus status = SanitizeStatus::CLEAN;
    std::vector<std::string> survivors;
    std::vector<std::string> remaining_critical;
};

// The keys of every non-technical field.
std::set<std::string> writable_keys(const AnalysisResult& analysis);

// Answers which of the needles can still be found in the cleaned copy.
using LeakSearch = std::function<std::vector<std::string>(const std::vector<std::string>& needles)>;

// The values searched for in a cleaned copy: the display value of every
// privacy-relevant field that was removed or was expected to be, and each item
// of a list value on its own (a list is never found as one joined text).
std::vector<std::string> leak_needles(const AnalysisResult& before, const std::set<std::string>& keys);

Verification verify(const AnalysisResult& before, const AnalysisResult& after, const LeakSearch& search,
                    const std::optional<std::set<std::string>>& expected_removed = std::nullopt);

// The same, searching raw bytes for the UTF-8 and UTF-16BE spellings.
Verification verify(const AnalysisResult& before, const AnalysisResult& after,
                    const std::optional<std::string_view>& raw_bytes = std::nullopt,
                    const std::optional<std::set<std::string>>& expected_removed = std::nullopt);

}  // namespace skarvelin
