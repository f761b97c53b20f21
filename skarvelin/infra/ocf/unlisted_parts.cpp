/*
 * Finds the package entries that the caller's set of listed names does not cover, reports them as
 * tags and removes them when the registry key for them is among those to remove. Names are
 * compared exactly, so a manifest's references must first be resolved to entry names, which
 * manifest_path does.
 */
#include "infra/ocf/unlisted_parts.hpp"

#include <algorithm>

#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/packages/package_files.hpp"

namespace skarvelin::ocf {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits after
// it is copied as it stands.
std::string percent_decoded(const std::string& href) {
    std::string out;
    for (std::size_t i = 0; i < href.size(); ++i) {
        int high = i + 2 < href.size() ? hex_digit(href[i + 1]) : -1;
        int low = i + 2 < href.size() ? hex_digit(href[i + 2]) : -1;
        if (href[i] == '%' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += href[i];
        }
    }
    return out;
}

bool required_by_format(const std::string& name) { return name == "mimetype" || name.starts_with("META-INF/"); }

}  // namespace

std::string manifest_path(const std::string& base, const std::string& href) {
    // The fragment is cut before decoding, so an escaped "%23" stays in the name as "#".
    return packages::part_path(base, percent_decoded(href.substr(0, href.find('#'))));
}

std::vector<std::string> unlisted_parts(const zip::Archive& package, const std::set<std::string>& listed) {
    std::vector<std::string> kept, unlisted;
    for (const auto& name : package.names) {
        if (name.ends_with("/")) continue;
        (listed.count(name) || required_by_format(name) ? kept : unlisted).push_back(name);
    }
    // Folder entries wait until every kept file is known: "Pictures/" stays if "Pictures/a.png" is
    // kept, and counts as unlisted if nothing kept lies under it.
    for (const auto& name : package.names) {
        if (!name.ends_with("/") || listed.count(name) || required_by_format(name)) continue;
        bool holds_kept = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.starts_with(name); });
        if (!holds_kept) unlisted.push_back(name);
    }
    return unlisted;
}

RawTags unlisted_tags(const std::vector<std::string>& parts) {
    if (parts.empty()) return {};
    return text_tags({{UNLISTED_PART_TAG, parts}});
}

void remove_unlisted(zip::Archive& package, const std::vector<std::string>& parts,
                     const std::set<std::string>& remove_keys) {
    const MetadataCapability* cap = registry::lookup(UNLISTED_PART_TAG);
    // Without a registry entry for the tag, nothing is removed.
    if (!cap || !remove_keys.count(cap->key) || parts.empty()) return;
    for (const auto& part : parts) package.erase(part);
    std::erase_if(package.names,
                  [&](const std::string& n) { return std::find(parts.begin(), parts.end(), n) != parts.end(); });
}

}  // namespace skarvelin::ocf
