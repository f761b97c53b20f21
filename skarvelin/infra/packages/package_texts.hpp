#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models.hpp"
#include "core/ports/format_handler.hpp"
#include "infra/packages/zip_archive.hpp"
#include "infra/xml/xml_tree.hpp"

namespace skarvelin::packages {

// Parts whose text is what the person wrote (the body, headers, notes,
// slides, cells, comments, charts): their attribute values are metadata like
// any other, their text is content and is left alone.
bool is_content_part(const std::string& name);

// One text of a package as a reader of its parts meets it.
struct PackageText {
    const std::string& part;              // "word/settings.xml", or "word/embeddings/a.xlsx › xl/workbook.xml"
    const std::string& value;             // an attribute value, an element's text, or a non-XML part's bytes
    const std::string& element;           // the element's local name; empty for a non-XML part
    const std::string& attribute;         // the attribute's local name; empty for text
    bool content;                         // the part is content (is_content_part)
    const std::vector<xml::QName>* path;  // the open elements, outermost first; null for a non-XML part
};

// Opens the part `name` (its `bytes`, in a package `depth` levels down) as
// a package of its own to follow, or gives nothing; each family says which
// packages inside it follows (Office: its embedded workbooks and documents).
using OpenNested =
    std::function<std::optional<zip::Archive>(const std::string& name, const std::string& bytes, int depth)>;

// Visits every attribute value of every XML part, the text of every XML part
// that is not content (of every part with `content_text`), and the bytes of
// every other part, following the packages inside that `open_nested` opens,
// reading each part as a stream. Relationship
// targets inside the package and the content-type list are left out (they
// name parts, not places). Throws
// ProtectedOrCorruptError for a part that is not well-formed XML.
void visit_texts(const zip::Archive& package, const std::function<void(const PackageText&)>& visit,
                 bool content_text = false, const OpenNested& open_nested = nullptr);

// File-system places, user folders and e-mail addresses kept anywhere but in
// the document's own text, as "Office:HiddenPath" and "Office:Email", each
// value with the part it was found in. Values in `known` (what a more precise
// finding already reports) are left out.
RawTags hidden_places(const zip::Archive& package, const std::vector<std::string>& known,
                      const OpenNested& open_nested = nullptr);

// Where a reader of the package can still find each needle, as a whole word
// ("Ana" is not found in "Analise"), in every attribute and text of its XML
// parts, each with the part and, where the place is the document's own
// content or formatting, the words that say which (text_places). Binary parts
// are left out: pictures are checked by their own findings, and objects that
// cleaning cannot open are reported as they are. Needles and texts that are
// names Office itself defines are passed over.
std::vector<FoundText> find_texts(const zip::Archive& package, const std::vector<std::string>& needles,
                                  const OpenNested& open_nested = nullptr);

}  // namespace skarvelin::packages
