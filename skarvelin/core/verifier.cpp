#include "core/verifier.hpp"

#include <algorithm>
#include <functional>

#include "core/display.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

bool contains(std::string_view haystack, const std::string& needle) {
    if (needle.empty() || needle.size() > haystack.size()) return false;
    auto it =
        std::search(haystack.begin(), haystack.end(), std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return it != haystack.end();
}

}  // namespace

std::set<std::string> writable_keys(const AnalysisResult& analysis) {
    std::set<std::string> keys;
    for (const auto& f : analysis.fields)
        if (f.category != Category::TECHNICAL) keys.insert(f.key);
    return keys;
}

std::vector<std::string> leak_needles(const AnalysisResult& before, const std::set<std::string>& keys) {
    std::set<std::string> needles;  // ordered by code point, each once
    auto add = [&](const std::string& value) {
        std::string t = text::trim(value);
        if (text::length(t) >= MIN_NEEDLE_LENGTH) needles.insert(t);
    };
    for (const auto& f : before.fields) {
        // Values that stay where they are content are found again by the
        // analysis of the copy; searching their text would fail the copy.
        if (!f.is_privacy_relevant() || !keys.count(f.key) || registry::KEPT_AS_CONTENT_KEYS().count(f.key)) continue;
        add(std::string(unlocated(f.display_value)));
        if (const auto* list = std::get_if<RawList>(&f.value.v))
            for (const auto& item : *list) add(std::string(unlocated(display(item))));
    }
    return {needles.begin(), needles.end()};
}

Verification verify(const AnalysisResult& before, const AnalysisResult& after, const LeakSearch& search,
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

    // A value that cleaning never removes (a link to a network share), or
    // keeps because it is content, leaves the copy partial; any other
    // survivor fails it.
    auto may_stay = [](const std::string& key) {
        return registry::SHOWN_ONLY_KEYS().count(key) || registry::KEPT_AS_CONTENT_KEYS().count(key);
    };
    std::set<std::string> survivors;
    for (const auto& key : expected)
        if (a.count(key) && !may_stay(key)) survivors.insert(key);
    for (const auto& key : v.remaining_critical)
        if (!may_stay(key)) survivors.insert(key);
    v.survivors.assign(survivors.begin(), survivors.end());

    if (search) {
        std::set<std::string> searched(v.removed.begin(), v.removed.end());
        searched.insert(expected.begin(), expected.end());
        std::vector<std::string> needles = leak_needles(before, searched);
        if (!needles.empty()) v.leaked_values = search(needles);
        std::sort(v.leaked_values.begin(), v.leaked_values.end());
    }

    if (!v.leaked_values.empty() || !v.survivors.empty())
        v.status = SanitizeStatus::FAILED;
    else if (!v.remaining_identifying.empty())
        v.status = SanitizeStatus::PARTIAL;
    else
        v.status = SanitizeStatus::CLEAN;
    return v;
}

Verification verify(const AnalysisResult& before, const AnalysisResult& after,
                    const std::optional<std::string_view>& raw_bytes,
                    const std::optional<std::set<std::string>>& expected_removed) {
    LeakSearch search;
    if (raw_bytes)
        search = [bytes = *raw_bytes](const std::vector<std::string>& needles) {
            std::vector<std::string> found;
            for (const auto& needle : needles)
                if (contains(bytes, needle) || contains(bytes, text::utf16be(needle))) found.push_back(needle);
            return found;
        };
    return verify(before, after, search, expected_removed);
}

}  // namespace skarvelin
