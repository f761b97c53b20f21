#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/models.hpp"

// The one table that decides what is shown, removed or edited.
namespace skarvelin::registry {

const std::vector<MetadataCapability>& REGISTRY();
const std::set<std::string, std::less<>>& IGNORED_TAGS();

bool is_ignored(std::string_view raw_tag);
// A tag in one of the groups ExifTool reads films and sound in ("Keys:Make",
// "ID3v2_3:Artist", "Vorbis:Artist", "QuickTime:CreateDate"…).
bool is_media_tag(std::string_view raw_tag);
const MetadataCapability* lookup(std::string_view raw_tag);
// The same for a tag read from a file of the format: a few tags mean another
// key in some formats.
const MetadataCapability* lookup(std::string_view raw_tag, Format fmt);
const MetadataCapability* capability(std::string_view key);
// The label of a field read from `raw_tag`: a technical key that gathers
// several facts (counts, colour, dimensions, the package's structure) names
// each by what it is ("Palavras", "Bits por amostra"); any other field takes
// its key's label.
std::string field_label(const MetadataCapability& cap, std::string_view raw_tag);
FieldPolicy policy(std::string_view key, Format fmt);
std::set<std::string> removable_keys(Format fmt);
// Capabilities that are shown (and keep a result partial) but never removed,
// as removing them would change the document's content.
const std::set<std::string, std::less<>>& SHOWN_ONLY_KEYS();
// Removed where they are metadata; where they are part of the content they
// stay, and a copy that keeps them is partial, not failed.
const std::set<std::string, std::less<>>& KEPT_AS_CONTENT_KEYS();

}  // namespace skarvelin::registry
