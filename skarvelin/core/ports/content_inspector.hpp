#pragma once

#include "core/models.hpp"

namespace skarvelin {

// Reads what a document keeps beyond the tags ExifTool reports: Office
// comment and revision authors, template paths, external links, embedded
// objects; PDF annotation authors, object-level metadata, attachments. The
// real implementation is DocumentInspector (our ZIP/XML code and qpdf).
class ContentInspector {
public:
    virtual ~ContentInspector() = default;
    // Raw tags in groups of their own ("Office:…", "PDF-Doc:…"), empty for a
    // format with nothing more to read. Throws ProtectedOrCorruptError when the
    // document cannot be read.
    virtual RawTags inspect(const Path& path, Format format) const = 0;
    // Runs before any other tool reads the file: throws ProtectedOrCorruptError
    // for a container beyond what can be read safely (an archive of a hundred
    // thousand entries makes ExifTool alone take a gigabyte and minutes).
    virtual void screen(const Path& path) const { (void)path; }
};

}  // namespace skarvelin
