#pragma once

#include "core/ports/format_handler.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"

namespace skarvelin {

// Picture files: our lossless allow-list strips JPEG, PNG, GIF, WebP and
// TIFF, our item rewrite HEIF and AVIF (every image's EXIF and XMP items,
// nothing moved); ExifTool writes the tags an edit asks for, our picture code
// checks that they are whole.
class ImageHandler : public FormatHandler {
public:
    explicit ImageHandler(const ExifToolAdapter& exiftool) : exiftool_(exiftool) {}

    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // Each key is written to every exact tag the registry lists for it ("*:"
    // entries, which match any group, are left out).
    void write(const Path& path, const FieldWrites& fields) const override;
    // Nothing beyond what ExifTool reads; TruncatedImageError for a picture
    // that ends before its end marker, which ExifTool reads without a word.
    RawTags inspect(const Path& path) const override;
    // Pictures keep metadata only where ExifTool reads it: nothing more to search.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;

    // The registry's exact tags of each field, in request order.
    static FieldWrites exact_tags(const FieldWrites& fields);

private:
    const ExifToolAdapter& exiftool_;
};

}  // namespace skarvelin
