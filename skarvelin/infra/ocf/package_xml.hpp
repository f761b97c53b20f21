#pragma once

#include <string>

#include "infra/xml/xml_patch.hpp"
#include "infra/xml/xml_scan.hpp"

// A package's XML parts read and patched with the XML library's failures
// turned into the system's, naming the part.
namespace skarvelin::ocf {

// Throws ProtectedOrCorruptError for a part that is not well-formed XML.
void scan_part(const std::string& part, const std::string& bytes, const xml::ScanHandlers& handlers);
std::string patch_part(const std::string& part, const std::string& bytes, const xml::EditRule& rule);

}  // namespace skarvelin::ocf
