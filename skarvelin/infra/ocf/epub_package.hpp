#pragma once

#include <set>
#include <string>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

// EPUB books: the package document's metadata rebuilt from what a reader
// needs, the text, navigation and styles left as they are.
namespace skarvelin::epub {

// Whether META-INF/encryption.xml encrypts anything beyond the fonts that
// publishers obfuscate (a book under DRM).
bool is_encrypted(const zip::Archive& package);

// What applications that made or sold the book left in it ("EPUB:VendorMeta":
// "calibre:timestamp = …", a store's receipt file), the paths, addresses and
// pictures' metadata found anywhere. The package document's own metadata is
// read by ExifTool, except in a book without its "mimetype" entry, which
// ExifTool takes for a bare ZIP: `with_package_metadata` then reports each
// Dublin Core entry as ExifTool would ("XML-dc:Creator"). Throws
// ProtectedOrCorruptError for malformed XML.
RawTags inspect(const zip::Archive& package, bool with_package_metadata = false);

// Each package document's metadata keeps only the book's one required
// identifier, its titles and languages, its rights unless the keys say
// otherwise, the cover, layout and media hints readers need, and a
// last-modified date made neutral; everything else (authors, contributors,
// publisher, dates, other identifiers, vendors' entries, links) goes. The
// navigation file loses its author; stores' receipt files go; pictures are
// cleaned. Throws ProtectedOrCorruptError when no package document is named.
void clean(zip::Archive& package, const std::set<std::string>& remove_keys);

}  // namespace skarvelin::epub
