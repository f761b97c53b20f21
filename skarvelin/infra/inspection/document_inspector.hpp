#pragma once

#include "core/ports/content_inspector.hpp"
#include "core/ports/ooxml_port.hpp"
#include "core/ports/pdf_rewriter_port.hpp"

namespace skarvelin {

// Asks the adapter of each document format for what it finds beyond ExifTool.
class DocumentInspector : public ContentInspector {
public:
    DocumentInspector(const OoxmlPort& ooxml, const PdfRewriterPort& pdf) : ooxml_(ooxml), pdf_(pdf) {}
    RawTags inspect(const Path& path, Format format) const override;
    void screen(const Path& path) const override;

private:
    const OoxmlPort& ooxml_;
    const PdfRewriterPort& pdf_;
};

}  // namespace skarvelin
