#include "core/verifier.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "core/display.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"

namespace skarvelin {

std::set<std::string> writable_keys(const AnalysisResult& analysis) {
    std::set<std::string> keys;
    for (const auto& f : analysis.fields)
        if (f.category != Category::TECHNICAL) keys.insert(f.key);
    return keys;
}

namespace {

// Words of the formats' own vocabulary (value types, booleans, units) that a
// field may hold and every file of the kind repeats in its structure
// (config:type="string" in each OpenDocument settings part): found in the
// copy, they say nothing of where the file came from.
constexpr std::string_view VOCABULARY[] = {"string", "float",   "double", "int",   "long", "short",      "boolean",
                                           "date",   "time",    "true",   "false", "none", "percentage", "currency",
                                           "void",   "default", "auto",   "yes",   "no"};

bool is_vocabulary(const std::string& value) {
    std::string lower = text::ascii_lower(value);
    return std::find(std::begin(VOCABULARY), std::end(VOCABULARY), lower) != std::end(VOCABULARY);
}

// The values searched for in a cleaned copy, each with the first field (in
// analysis order) it came from: the display value of every privacy-relevant
// field that was removed or was expected to be, and each item of a list value
// on its own (a list is never found as one joined text).
std::map<std::string, const MetadataField*> needle_fields(const AnalysisResult& before,
                                                          const std::set<std::string>& keys) {
    std::map<std::string, const MetadataField*> needles;  // ordered by code point, each once
    const MetadataField* field = nullptr;
    auto add = [&](const std::string& value) {
        std::string t = text::trim(value);
        if (text::length(t) >= MIN_NEEDLE_LENGTH && !is_vocabulary(t)) needles.emplace(t, field);
    };
    for (const auto& f : before.fields) {
        // Values that stay where they are content are found again by the
        // analysis of the copy; searching their text would fail the copy.
        if (!f.is_privacy_relevant() || !keys.count(f.key) || registry::KEPT_AS_CONTENT_KEYS().count(f.key)) continue;
        field = &f;
        add(std::string(unlocated(f.display_value)));
        if (const auto* list = std::get_if<RawList>(&f.value.v))
            for (const auto& item : *list) add(std::string(unlocated(display(item))));
    }
    return needles;
}

std::string with_place(const std::string& label, const std::string& place) {
    return place.empty() ? label : label + " (em " + place + ")";
}

// Places of one field, in the order met: a few named, many counted, so that
// a deck with six hundred charts gives one short line.
constexpr std::size_t NAMED_PLACES = 3;

std::string with_places(const std::string& label, const std::vector<std::string>& places) {
    if (places.empty()) return label;
    if (places.size() == 1) return with_place(label, places.front());
    std::vector<std::string> named(places.begin(), places.begin() + std::min(places.size(), NAMED_PLACES));
    if (places.size() <= NAMED_PLACES) {
        std::string last = named.back();
        named.pop_back();
        return label + " (em " + text::join(named, ", ") + " e " + last + ")";
    }
    named.pop_back();
    return label + " (em " + text::join(named, ", ") + " e em mais " + std::to_string(places.size() - named.size()) +
           " lugares)";
}

}  // namespace

std::vector<std::string> remnants(const Verification& v, const AnalysisResult& after) {
    // Each label once, with every place it stays in.
    std::vector<std::pair<std::string, std::vector<std::string>>> by_label;
    auto add_at = [&](const std::string& label, const std::string& place) {
        auto it = std::find_if(by_label.begin(), by_label.end(), [&](const auto& e) { return e.first == label; });
        if (it == by_label.end()) it = by_label.insert(by_label.end(), {label, {}});
        if (!place.empty() && std::find(it->second.begin(), it->second.end(), place) == it->second.end())
            it->second.push_back(place);
    };
    for (const auto& key : v.survivors)
        for (const auto& f : after.fields) {
            if (f.key != key) continue;
            // A finding lists its places beside each value; the values stay out.
            std::vector<std::string> items = {f.display_value};
            if (const auto* list = std::get_if<RawList>(&f.value.v)) {
                items.clear();
                for (const auto& item : *list) items.push_back(display(item));
            }
            for (const auto& item : items) add_at(f.label, std::string(place_of(item)));
        }
    for (const auto& leak : v.leaks) add_at(leak.label, leak.place);
    std::vector<std::string> lines;
    for (const auto& [label, places] : by_label) lines.push_back(with_places(label, places));
    return lines;
}

std::vector<std::string> kept_notes(const Verification& v) {
    std::vector<std::string> notes;
    for (const auto& k : v.kept) {
        std::string note = k.label + ": também aparece " + k.kept_as + (k.place.empty() ? "" : " (" + k.place + ")");
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
    return notes;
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
        auto fields = needle_fields(before, searched);
        std::vector<std::string> needles;
        for (const auto& [needle, field] : fields) needles.push_back(needle);
        std::set<std::string> leaked;
        if (!needles.empty())
            for (const auto& found : search(needles)) {
                auto it = fields.find(found.needle);
                if (it == fields.end()) continue;
                FoundValue value{it->second->key, it->second->label, found.place, found.kept_as};
                if (found.kept_as.empty()) leaked.insert(found.needle);
                auto& list = found.kept_as.empty() ? v.leaks : v.kept;
                if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
            }
        v.leaked_values.assign(leaked.begin(), leaked.end());
    }

    if (!v.leaked_values.empty() || !v.survivors.empty())
        v.status = SanitizeStatus::FAILED;
    else if (!v.remaining_identifying.empty() || !v.kept.empty())
        v.status = SanitizeStatus::PARTIAL;
    else
        v.status = SanitizeStatus::CLEAN;
    return v;
}

}  // namespace skarvelin
