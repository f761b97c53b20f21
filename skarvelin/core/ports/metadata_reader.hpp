#pragma once

#include <optional>
#include <string>

#include "core/models.hpp"

namespace skarvelin {

// Reads a file's metadata. The real implementation is ExifToolAdapter.
class MetadataReader {
public:
    virtual ~MetadataReader() = default;
    // Every tag found, raw tag ("Group:Tag") to value; "File:MIMEType" carries
    // the MIME type, and bookkeeping entries ("SourceFile", "System:…") may appear.
    // Throws FileAccessError (not a readable regular file), ExifToolError (the
    // reader cannot run, times out, gives no or unreadable output) or
    // ProtectedOrCorruptError (the reader reports an error for the file).
    virtual RawTags read(const Path& path) const = 0;
    // The type the reader recognises from the content ("PDF", "JPEG", …), or
    // absent when it cannot tell. Throws FileAccessError or ExifToolError only.
    virtual std::optional<std::string> file_type(const Path& path) const = 0;
};

}  // namespace skarvelin
