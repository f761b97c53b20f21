#pragma once

#include "core/ports/format_handler.hpp"

namespace skarvelin {

// Films and their audio-only cousins in the QuickTime family (MOV, MP4, M4V,
// M4A, 3GP), cleaned by our own rewrite, which moves no byte: user data, item
// lists, keys, XMP and vendor boxes become free boxes of zeros, the header
// dates the format requires become zero, and tracks of timed metadata (an
// action camera's GPS, a phone's sensors), which ExifTool cannot remove, are
// freed with their samples zeroed. Every sound and picture sample stays where
// and as it was, and the media data is copied in large blocks.
class MovieHandler : public FormatHandler {
public:
    // The cleaned film is written straight from the source: one read of the
    // media data, one write.
    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // The tracks of timed metadata ("Movie:TimedMetadata"), which ExifTool
    // reads only sample by sample; DamagedFileError for a film cut short or
    // whose sample tables point outside it.
    RawTags inspect(const Path& path) const override;
    // A film keeps metadata only where ExifTool reads it.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;
};

}  // namespace skarvelin
