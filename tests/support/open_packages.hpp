#pragma once

#include <string>
#include <vector>

// OpenDocument files and EPUB books as their applications lay them out,
// zipped by Info-ZIP (a ZIP writer that is not ours), with identifying data in
// every place Skarvelin knows for them.
namespace skarvelin::testing {

// A document of the kind of `extension` (odt, ods, odp, odg, or a template
// such as ott): meta.xml with both authors, dates, editing time and cycles,
// generator, template, printer and a user-defined field; settings naming a
// printer and a data source in the user's folder, with window positions; a
// comment by a reviewer and (text and sheets) a tracked change by another; a
// photo with an author, a serial number and GPS; the first page's picture; a
// signature unless `signed_document` is false; a LibreOffice lock file the
// manifest does not list.
std::string opendocument_with_metadata(const std::string& extension, bool signed_document = true);

// An EPUB 3 book as calibre leaves it: two authors' roles, a contributor,
// a publisher, dates, a second identifier, calibre's entries, the author in
// its table of contents, a store receipt naming the buyer, a cover photo
// with metadata, a version-control folder holding an older package document.
std::string epub_with_metadata();

// The values those packages hide, each of which a cleaning must remove.
const std::vector<std::string>& HIDDEN_PACKAGE_VALUES();
// The texts that are the document's or the book's own, which stay.
const std::vector<std::string>& PACKAGE_TEXTS();

// A package zipped by Info-ZIP from these entries, in order, "mimetype" stored.
std::string zipped(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace skarvelin::testing
