#pragma once

#include "core/models.hpp"
#include "core/ports/ooxml_port.hpp"

namespace skarvelin {

// Changes a PDF in place by rewriting it whole, so removed objects leave its
// bytes. The real implementation is PdfRewriter (qpdf).
class PdfRewriterPort {
public:
    virtual ~PdfRewriterPort() = default;
    // Removes the information dictionary and the XMP and piece information of
    // the catalog and of every page. Throws ProtectedOrCorruptError for a
    // damaged, encrypted or password-protected document.
    virtual void strip_all(const Path& path) const = 0;
    // Sets or removes author, title, subject, keywords, creator_tool, producer
    // in the information dictionary and the XMP packet. Throws InvalidValueError
    // for any other key, ProtectedOrCorruptError as strip_all.
    virtual void write_info(const Path& path, const KeyValues& values) const = 0;
};

}  // namespace skarvelin
