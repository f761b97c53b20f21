#include "core/verifier.hpp"

#include <algorithm>
#include <functional>

#include "core/text.hpp"

namespace skarvelin {

namespace {

bool contains(std::string_view haystack, const std::string& needle) {
    if (needle.empty() || needle.size() > haystack.size()) return false;
    auto it = std::search(haystack.begin(), haystack.end(),
                          std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return it != haystack.end();
}

}  // namespace

std::set<std::string> writable_keys(const AnalysisResult& analysis) {
    std::set<std::string> keys;
    for (const auto& f : analysis.fields)
        if (f.category != Category::TECHNICAL) keys.insert(f.key);
    return keys;
}

Verification verify(const AnalysisResult& before, const AnalysisResult& after,
                    const std::optional<std::string_view>& raw_bytes,
                    const std::optional<std::set<std::string>>& expected_removed) {
    Verification v;
    std::set<std::string> b = writable_keys(before);
    std::set<std::string> a = writable_keys(after);
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(v.removed));
    for (const auto& f : after.fields) {
        if (f.is_privacy_relevant()) v.remaining_identifying.push_back(f.key);
        if (f.is_critical()) v.remaining_critical.push_back(f.key);
    }
    std::sort(v.remaining_identifying.begin(), v.remaining_identifying.end());
    std::sort(v.remaining_critical.begin(), v.remaining_critical.end());

    std::set<std::string> expected;
    if (expected_removed)
        for (const auto& key : *expected_removed)
            if (b.count(key)) expected.insert(key);

    std::set<std::string> survivors;
    for (const auto& key : expected)
        if (a.count(key)) survivors.insert(key);
    survivors.insert(v.remaining_critical.begin(), v.remaining_critical.end());
    v.survivors.assign(survivors.begin(), survivors.end());

    if (raw_bytes) {
        std::set<std::string> needles;  // ordered by code point, each once
        std::set<std::string> removed(v.removed.begin(), v.removed.end());
        for (const auto& f : before.fields) {
            if (!f.is_privacy_relevant()) continue;
            if (!removed.count(f.key) && !expected.count(f.key)) continue;
            if (text::length(f.display_value) < MIN_NEEDLE_LENGTH) continue;
            needles.insert(f.display_value);
        }
        for (const auto& needle : needles)
            if (contains(*raw_bytes, needle) || contains(*raw_bytes, text::utf16be(needle)))
                v.leaked_values.push_back(needle);
    }

    if (!v.leaked_values.empty() || !v.survivors.empty())
        v.status = SanitizeStatus::FAILED;
    else if (!v.remaining_identifying.empty())
        v.status = SanitizeStatus::PARTIAL;
    else
        v.status = SanitizeStatus::CLEAN;
    return v;
}

}  // namespace skarvelin
