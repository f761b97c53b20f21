#pragma once

#include <string>
#include <vector>

namespace skarvelin::svg {

// The drawing with what an editor or a describer added and nothing that
// draws: kept are the elements of the SVG namespace with their attributes
// of no namespace, XLink and XML (ids, styles and references included), and
// whatever sits inside a foreignObject, as it is; dropped are metadata and
// RDF, the document's own title and description, every element and
// attribute of another namespace (Inkscape's, Sodipodi's, Sketch's,
// Illustrator's: export file names, document names, window geometry),
// comments, processing instructions and the document type. Throws
// xml::XmlError for a file that is not well-formed XML or tries to load an
// external entity.
std::string without_metadata(const std::string& bytes);

// The references to files on this machine or a network share that the
// drawing's elements hold (href and xlink:href: a linked picture, a used
// symbol from another file), in document order, each once; fragments inside
// the drawing, inline data and web addresses are not among them. They stay:
// removing them would change the drawing.
std::vector<std::string> local_references(const std::string& bytes);

}  // namespace skarvelin::svg
