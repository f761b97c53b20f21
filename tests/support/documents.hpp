#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "infra/packages/zip_archive.hpp"

namespace skarvelin::testing {

// An XMP packet with the given rdf:Description content.
std::string xmp_packet(const std::string& description_body);

// A one-page PDF whose information dictionary holds `info` entries (for example
// "/Author (Ana)") and whose catalog carries an XMP packet when one is given.
std::string simple_pdf(const std::string& info, const std::string& xmp = "");

// A DOCX holding identifying data in every place beyond its document
// properties that Skarvelin knows: comment, people and tracked-change authors,
// rsids, template and mail-merge paths, document variables, custom XML,
// printer settings, a signature, an embedded workbook with its own author and
// comment author, an OLE object and a link to a network share.
std::string docx_with_hidden_data();
// The values that fixture hides, each of which a cleaning must remove.
const std::vector<std::string>& HIDDEN_DOCX_VALUES();

// A small JPEG with a colour profile and, written by ExifTool, an author, a
// camera and serial number, GPS, dates, an orientation of 90° and XMP.
std::string jpeg_with_metadata();

// A small picture of the format of `extension` (webp, gif, tiff, heic, avif),
// drawn by ImageMagick, with what ExifTool then writes into it: an author, a
// camera serial number, GPS, a description naming a user's folder and XMP; a
// GIF (two frames, looping) gets a comment naming the folder and XMP; a TIFF
// has two pages. An svg is an Inkscape drawing with its editor's attributes,
// RDF naming the author, a comment and a link to a file in the user's folder.
std::string picture_with_metadata(const std::string& extension);
// The values that picture hides, each of which a cleaning must remove.
const std::vector<std::string>& HIDDEN_PICTURE_VALUES();

// A folder tree with every kind of entry the batch scanner distinguishes:
// documents to clean, hidden and system files, earlier output folders, a
// broken and a fake PDF, an unsupported file and a link to a sub-folder.
void build_batch_tree(const std::filesystem::path& root);

// An archive held in memory with these entries, in order, as the ZIP reader
// gives it.
zip::Archive archive_of(const std::vector<std::pair<std::string, std::string>>& entries);

// Every entry of an Office package and of the packages inside it, joined:
// what a byte search of the fully expanded document sees.
std::string expanded_package(const std::string& package_bytes);

}  // namespace skarvelin::testing
