#pragma once

#include <set>
#include <string>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

// OpenDocument packages (ODT, ODS, ODP, ODG and their templates): what they
// keep about their makers outside the text, found and removed in memory.
namespace skarvelin::odf {

// Whether the manifest says a part is encrypted (a password-protected document).
bool is_encrypted(const zip::Archive& package);

// Comment and tracked-change authors, printers, signatures and links to
// files, as raw tags of the group "Office" (the analysis reads meta.xml
// through ExifTool), with the paths, addresses and pictures' metadata found
// anywhere, and what stays as content. Throws ProtectedOrCorruptError for a
// part that is not well-formed XML.
RawTags inspect(const zip::Archive& package);

// Removes what `inspect` finds, for the registry keys given: every meta.xml
// (the document's and its objects') keeps only its statistics and language;
// settings lose printers, data sources and window positions; comments lose
// their authors and dates, tracked changes name "Autor"; the first page's
// picture and signatures go, with their manifest entries; pictures are cleaned.
void clean(zip::Archive& package, const std::set<std::string>& remove_keys);

}  // namespace skarvelin::odf
