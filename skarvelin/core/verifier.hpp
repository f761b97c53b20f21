#pragma once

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

Verification verify(const AnalysisResult& before, const AnalysisResult& after,
                    const std::optional<std::string_view>& raw_bytes = std::nullopt,
                    const std::optional<std::set<std::string>>& expected_removed = std::nullopt);

}  // namespace skarvelin
