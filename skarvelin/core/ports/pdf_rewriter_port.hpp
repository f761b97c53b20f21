#pragma once

#include <string>
#include <vector>

#include "core/models.hpp"
#include "core/ports/ooxml_port.hpp"

namespace skarvelin {

// Changes a PDF in place by rewriting it whole, so removed objects leave its
// bytes. The real implementation is PdfRewriter (qpdf).
class PdfRewriterPort {
public:
    virtual ~PdfRewriterPort() = default;
    // Removes the information dictionary (emptied, wherever it is stored), the
    // XMP and piece information of every object, producer keys naming source
    // files, and the authors and dates of markup annotations. Throws ProtectedOrCorruptError for a
    // damaged, encrypted or password-protected document.
    virtual void strip_all(const Path& path) const = 0;
    // Sets or removes author, title, subject, keywords, creator_tool, producer
    // in the information dictionary and the XMP packet. Throws InvalidValueError
    // for any other key, ProtectedOrCorruptError as strip_all.
    virtual void write_info(const Path& path, const KeyValues& values) const = 0;
    // What the document keeps beyond its information dictionary and catalog
    // XMP, as raw tags of the group "PDF-Doc": annotation authors, object-level
    // metadata, source file names of figures, attachments. Throws
    // ProtectedOrCorruptError as strip_all.
    virtual RawTags inspect(const Path& path) const = 0;
    // Those of the needles that a reader of the document can still find: in
    // its raw bytes (UTF-8 or UTF-16BE), in any string object once decoded
    // (PDFDocEncoding, UTF-16, hex, inside object streams), or in the decoded
    // data of a metadata stream. Throws ProtectedOrCorruptError when the
    // document cannot be read back cleanly.
    virtual std::vector<std::string> find_texts(const Path& path, const std::vector<std::string>& needles) const = 0;
};

}  // namespace skarvelin
