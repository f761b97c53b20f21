#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

// Entries that a package's manifest does not list: a version-control folder
// (".svn/", ".git/"), a desktop's index files (".DS_Store", "__MACOSX/",
// "Thumbs.db"), an editor's backups. No reader opens them, and they can hold
// anything, an older copy of the document included.
namespace skarvelin::ocf {

// The raw tag under which they are reported, one value per entry.
constexpr const char* UNLISTED_PART_TAG = "Package:UnlistedPart";

// Where a manifest's reference points inside the package: `href` taken from
// the folder `base` ("OEBPS/", or "" at the top), without its fragment,
// percent-decoded, with "." and ".." resolved.
std::string manifest_path(const std::string& base, const std::string& href);

// The entries of `package` that are neither in `listed` nor what the format
// itself requires ("mimetype" and META-INF/), in package order; a folder
// entry only when nothing kept lies under it.
std::vector<std::string> unlisted_parts(const zip::Archive& package, const std::set<std::string>& listed);

// The finding of those entries, for a handler's inspect.
RawTags unlisted_tags(const std::vector<std::string>& parts);

// Takes the entries out of the package, when the keys remove what the tag
// stands for.
void remove_unlisted(zip::Archive& package, const std::vector<std::string>& parts,
                     const std::set<std::string>& remove_keys);

}  // namespace skarvelin::ocf
