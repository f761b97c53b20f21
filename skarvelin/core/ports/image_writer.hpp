#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models.hpp"

namespace skarvelin {

// Raw tag to new text, or absent to delete the tag; kept in request order.
using TagWrites = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Changes a JPEG or PNG file in place. The real implementation is ExifToolAdapter.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // Removes all metadata, keeping the ICC profile and the orientation when asked.
    // Throws FileAccessError (not writable) or ExifToolError (write not confirmed).
    virtual void strip_all(const Path& path, bool keep_icc = true, bool keep_orientation = true) const = 0;
    // Writes or deletes each tag; an empty list does nothing. Throws
    // InvalidValueError (bad tag name, control characters), FileAccessError or ExifToolError.
    virtual void write_tags(const Path& path, const TagWrites& tags) const = 0;
};

}  // namespace skarvelin
