#pragma once

#include "core/ports/format_handler.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"

namespace skarvelin {

// Films and their audio-only cousins in the QuickTime family (MOV, MP4, M4V,
// M4A, 3GP): ExifTool's QuickTime writer removes the item lists, keys, user
// data, XMP and vendor boxes and rewrites the box offsets, leaving every
// audio and video sample as it was; the header dates the format requires are
// set to zero. Tracks of timed metadata (an action camera's GPS, a phone's
// sensors) are removed by our own code, which ExifTool cannot do.
class MovieHandler : public FormatHandler {
public:
    explicit MovieHandler(const ExifToolAdapter& exiftool) : exiftool_(exiftool) {}

    void strip(const Path& path, Format format) const override;
    // Nothing is written into a film: the registry marks its fields removable only.
    void write(const Path& path, const FieldWrites& fields) const override;
    // The tracks of timed metadata ("Movie:TimedMetadata"), which ExifTool
    // reads only sample by sample; DamagedFileError for a film cut short or
    // whose sample tables point outside it.
    RawTags inspect(const Path& path) const override;
    // A film keeps metadata only where ExifTool reads it.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;

private:
    const ExifToolAdapter& exiftool_;
};

}  // namespace skarvelin
