#pragma once

#include <string>

namespace skarvelin::testing {

// An XMP packet with the given rdf:Description content.
std::string xmp_packet(const std::string& description_body);

// A one-page PDF whose information dictionary holds `info` entries (for example
// "/Author (Ana)") and whose catalog carries an XMP packet when one is given.
std::string simple_pdf(const std::string& info, const std::string& xmp = "");

}  // namespace skarvelin::testing
