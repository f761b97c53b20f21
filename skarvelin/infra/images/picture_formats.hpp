#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "infra/images/image_stripper.hpp"
#include "infra/images/picture_metadata.hpp"

namespace skarvelin {

// One picture format as the picture family knows it. A new format is a row
// here and a reader beside it (its sniffer with it); the analysis, the
// completeness check, the cleaning and the pictures inside documents all
// look it up here.
struct PictureFormat {
    std::string_view name;
    // Whether a file's first bytes are this format's (its reader's sniffer).
    bool (*sniff)(std::string_view head);
    // False for a picture cut short.
    bool (*complete)(std::string_view bytes);
    // The kinds of metadata it carries that cleaning removes; null where
    // cleaning does not rewrite the format.
    void (*kinds)(std::string_view bytes, std::set<PictureKind>& into);
    // The picture without its metadata (image_stripper.hpp); null where
    // cleaning does not rewrite the format.
    StrippedPicture (*strip)(std::string_view bytes);
    // Whether a file that cleaning does not rewrite is not shown to carry
    // nothing but pixels; null where every file of the format is rewritten.
    bool (*keeps_more)(std::string_view bytes);
};

// The rows, in the order their sniffers are tried.
const std::vector<PictureFormat>& PICTURE_FORMATS();

// The row whose sniffer knows these first bytes, if any.
const PictureFormat* picture_format(std::string_view head);

}  // namespace skarvelin
