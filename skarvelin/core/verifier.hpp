#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models.hpp"
#include "core/ports/format_handler.hpp"

namespace skarvelin {

inline constexpr std::size_t MIN_NEEDLE_LENGTH = 3;

// A removed field's value found again in the cleaned copy: where, and whether
// the place is the document's own (kept) or one cleaning should have emptied.
struct FoundValue {
    std::string key;
    std::string label;
    std::string place;
    std::string kept_as;  // empty: a leak

    bool operator==(const FoundValue&) const = default;
};

// What a cleaning achieved, decided by comparing the two analyses and
// searching the cleaned copy, through its format's handler, for removed values.
struct Verification {
    std::vector<std::string> removed;
    std::vector<std::string> remaining_identifying;
    std::vector<std::string> leaked_values;
    SanitizeStatus status = SanitizeStatus::CLEAN;
    std::vector<std::string> survivors;
    std::vector<std::string> remaining_critical;
    // Removed values found again: as leaks (the copy fails) or in the
    // document's own content and formatting (the copy is partial).
    std::vector<FoundValue> leaks;
    std::vector<FoundValue> kept;
};

// The keys of every non-technical field.
std::set<std::string> writable_keys(const AnalysisResult& analysis);

// Answers where the needles can still be found in the cleaned copy.
using LeakSearch = std::function<std::vector<FoundText>(const std::vector<std::string>& needles)>;

// What remained in a copy that failed, for the person who asked: the label of
// each field and where it is ("Autor de comentário (em word/people.xml)"),
// each once, never a value.
std::vector<std::string> remnants(const Verification& v, const AnalysisResult& after);

// What stays in a partial copy as the document's own content, one sentence a
// field and place ("Empresa: também aparece nos nomes de estilo do documento
// (word/styles.xml)").
std::vector<std::string> kept_notes(const Verification& v);

// Without a search, only the two analyses are compared.
Verification verify(const AnalysisResult& before, const AnalysisResult& after, const LeakSearch& search = {},
                    const std::optional<std::set<std::string>>& expected_removed = std::nullopt);

}  // namespace skarvelin
