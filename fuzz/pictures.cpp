// The picture readers and the allow-list stripper on arbitrary bytes: every
// input is read or refused, and what the stripper gives back is a picture it
// reads again and has nothing left to take from.
#include <cstdint>
#include <string>

#include "infra/images/gif_blocks.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/images/tiff_directory.hpp"
#include "infra/images/tiff_pixels.hpp"
#include "infra/images/webp_chunks.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    picture_metadata_kinds(bytes);
    other_picture_with_metadata(bytes);
    picture_is_complete(bytes);
    tiff::orientation(bytes);
    if (auto stripped = picture_without_metadata(bytes)) {
        if (picture_without_metadata(*stripped)) __builtin_trap();  // stripping twice changes nothing more
        if (!picture_metadata_kinds(*stripped).empty()) __builtin_trap();
    }
    StrippedPicture whole = strip_to_rendering(bytes);
    if (whole.bytes && gif::read(bytes) && !gif::read(*whole.bytes)) __builtin_trap();
    if (whole.bytes && webp::read(bytes) && !webp::read(*whole.bytes)) __builtin_trap();
    // A rebuilt TIFF is one the rebuild reads through again, to the same bytes.
    if (whole.bytes && tiff::pixels_only(bytes).bytes && tiff::pixels_only(*whole.bytes).bytes != whole.bytes)
        __builtin_trap();
    return 0;
}
