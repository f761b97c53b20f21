#pragma once

#include <set>
#include <string>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

namespace skarvelin::ooxml {

// Identifying data that Office packages keep outside their document
// properties, as raw tags of the group "Office" (for example
// "Office:CommentAuthor"), each with the distinct values found, in order.
RawTags inspect(const zip::Archive& package);

// Removes or neutralises what `inspect` finds, for the registry keys given:
// comment and tracked-change authors become "Autor" (their initials "A", their
// dates go) while the comments and changes stay; template and mail-merge
// links, workbook paths, document variables, printer settings, custom XML,
// signatures and revision records are removed with their relationships and
// content types. Revision-session ids (rsids) always go. External links and
// embedded objects are left for the caller to report.
void clean(zip::Archive& package, const std::set<std::string>& remove_keys);

// An Office package stored inside another (a chart's workbook): cleaned and
// inspected like a document of its own.
bool is_embedded_package(const std::string& name);

// Removes a part, its content-type override, every relationship that points
// at it (from any part) and its own relationships part.
void drop_part(zip::Archive& package, const std::string& part);

// The part a relationship of `rels_part` points at ("word/_rels/document.xml.rels"
// with "../customXml/item1.xml" gives "customXml/item1.xml").
std::string resolve_target(const std::string& rels_part, const std::string& target);

}  // namespace skarvelin::ooxml
