/*
 * Turns the raw tags of an analysis into the fields a person sees, merging tags that say the same
 * thing, and counts them. shown_fields does the merging, and both count_fields and count_cleaning
 * build on it, so their numbers refer to merged fields and not to tags. count_cleaning matches the
 * fields of the original with those of the copy through their raw tags. The two note functions
 * turn the technical counts, which are kept apart from the rest, into sentences.
 */
#include "core/shown_fields.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/display.hpp"
#include "core/presentation.hpp"

namespace skarvelin {

namespace {

// The coordinates come as several tags (latitude, longitude, their
// references, the composite pair): one place, written from the tag that holds
// both when there is one ("22°54′29,88″ S, 43°11′47,04″ O").
std::string gps_value(const AnalysisResult& analysis, const MetadataField& shown) {
    const MetadataField* pair = gps_pair(analysis);
    return presented_value(pair ? *pair : shown, analysis.file);
}

bool has_tag(const ShownField& shown, const std::string& raw_tag) {
    return std::find(shown.raw_tags.begin(), shown.raw_tags.end(), raw_tag) != shown.raw_tags.end();
}

}  // namespace

// Returns the first usable pair, as a pointer into analysis.fields: it is valid only while that
// analysis lives and its fields are not changed.
const MetadataField* gps_pair(const AnalysisResult& analysis) {
    for (const auto& f : analysis.fields)
        if (f.key == GPS_POSITION_KEY && format_gps(f.display_value)) return &f;
    return nullptr;
}

std::vector<ShownField> shown_fields(const AnalysisResult& analysis) {
    std::vector<ShownField> out;
    // What makes two tags one field: the GPS key alone, else the section,
    // label and shown value.
    using Identity = std::tuple<Category, std::string, std::string>;
    // Holds positions and not pointers, since `out` can move its elements as it grows.
    std::map<Identity, std::size_t> index;
    for (const auto& f : analysis.fields) {
        bool gps = f.key == GPS_POSITION_KEY;
        std::string value = gps ? std::string() : presented_value(f, analysis.file);
        // Two tags with the same section, label and value become one field with two raw tags; if
        // the values differ, they stay two fields.
        Identity id = gps ? Identity{f.category, f.key, ""} : Identity{f.category, f.label, value};
        auto [it, fresh] = index.emplace(id, out.size());
        // When a critical tag joins a field that is not critical, it takes over as the field, so
        // the mark is not lost in the merge. The position, value and tags gathered so far stay.
        if (fresh) {
            out.push_back({f, {}, value});
        } else if (f.is_critical() && !out[it->second].field.is_critical()) {
            out[it->second].field = f;
        }
        ShownField& shown = out[it->second];
        if (!has_tag(shown, f.raw_tag)) shown.raw_tags.push_back(f.raw_tag);
    }
    // GPS values are filled in last, from the whole analysis, so they do not depend on which GPS
    // tag came first.
    for (auto& shown : out)
        if (shown.field.key == GPS_POSITION_KEY) shown.value = gps_value(analysis, shown.field);
    return out;
}

FieldCounts count_fields(const std::vector<ShownField>& fields) {
    FieldCounts counts;
    for (const auto& shown : fields) {
        // Of 5 fields with 2 technical, the total is 3, and the identifying and critical counts
        // look at those 3 alone.
        if (shown.field.category == Category::TECHNICAL) {
            ++counts.technical;
            continue;
        }
        ++counts.total;
        counts.identifying += shown.field.is_privacy_relevant();
        counts.critical += shown.field.is_critical();
    }
    return counts;
}

FieldCounts count_fields(const AnalysisResult& analysis) { return count_fields(shown_fields(analysis)); }

CleaningCounts count_cleaning(const SanitizationResult& result) {
    CleaningCounts counts;
    std::vector<ShownField> after = shown_fields(result.after);
    std::set<std::string> remaining(result.remaining_identifying.begin(), result.remaining_identifying.end());
    // The pointers lead into `after`, which must not change while this map is in use. If two
    // fields hold the same tag, emplace keeps the first.
    std::map<std::string, const ShownField*> by_tag;  // the copy's field of each tag
    for (const auto& shown : after) {
        if (shown.field.category == Category::TECHNICAL)
            ++counts.technical_after;
        else if (remaining.count(shown.field.key))
            ++counts.remaining_identifying;
        for (const auto& tag : shown.raw_tags) by_tag.emplace(tag, &shown);
    }
    for (auto& shown : shown_fields(result.before)) {
        if (shown.field.category == Category::TECHNICAL) {
            ++counts.technical_before;
            continue;
        }
        // The copy's field that holds one of the same tags.
        const ShownField* now = nullptr;
        // The first tag with a match decides; `!now` stops later tags from replacing it.
        for (const auto& tag : shown.raw_tags)
            if (auto it = by_tag.find(tag); !now && it != by_tag.end()) now = it->second;
        // Removed means that none of the field's tags is in the copy. A tag still there with
        // another value counts as kept, with the new value in `after`. `shown` is moved from here,
        // so later lines read change.before.
        FieldChange change{std::move(shown), now ? now->value : std::string(), now == nullptr};
        if (change.removed) {
            ++counts.removed;
            counts.removed_identifying += change.before.field.is_privacy_relevant();
        } else {
            ++counts.kept;
            // Each label is listed once, in the order first met, so kept_labels can be shorter
            // than the kept count.
            const std::string& label = change.before.field.label;
            if (std::find(counts.kept_labels.begin(), counts.kept_labels.end(), label) == counts.kept_labels.end())
                counts.kept_labels.push_back(label);
        }
        counts.changes.push_back(std::move(change));
    }
    return counts;
}

std::string technical_fields_note(int technical) {
    if (technical <= 0) return {};
    return "Além desses, " + std::to_string(technical) + (technical == 1 ? " dado técnico" : " dados técnicos") +
           " do próprio arquivo (tipo, tamanho, dimensões…).";
}

std::string technical_cleaning_note(int before, int after) {
    // Empty only if neither side has technical fields: 4 before and 0 after still gives a
    // sentence.
    if (before <= 0 && after <= 0) return {};
    return "Sem contar os dados técnicos do arquivo: " + std::to_string(before) + " no original, " +
           std::to_string(after) + " na cópia.";
}

}  // namespace skarvelin
