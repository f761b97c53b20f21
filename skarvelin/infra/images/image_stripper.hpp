#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skarvelin {

// Why a picture could not be reduced to what rendering needs.
enum class StripRefusal { NotAPicture, Truncated, Damaged, UnknownCriticalChunk, Unsupported };

struct StrippedPicture {
    std::optional<std::string> bytes;  // absent when refused
    StripRefusal refusal = StripRefusal::NotAPicture;
};

// A JPEG, PNG, GIF, WebP or TIFF rebuilt from an allow-list of what rendering needs, never a
// list of what is known to be metadata; the compressed pixels are copied
// byte for byte.
// JPEG: SOI, APP0 JFIF (its thumbnail dropped), every APP2 ICC_PROFILE chunk
// in order, APP14 Adobe, the tables (DQT, DHT, DAC, DRI), every SOFn, each
// SOS with its entropy-coded data and RSTn, DNL, EXP, EOI; nothing after EOI.
// PNG: IHDR, PLTE, IDAT, IEND, tRNS, gAMA, cHRM, sRGB, iCCP, sBIT, cICP, mDCv,
// cLLi, pHYs, bKGD, hIST and APNG's acTL, fcTL, fdAT, every CRC checked (an
// ancillary chunk that fails it is dropped, as decoders drop it; a critical
// one refuses the file); a file with a critical chunk it does not know is
// refused, not guessed at.
// GIF: the header and colour tables, images, graphic control, plain text and
// the looping and colour-profile application extensions, byte for byte.
// WebP: the bitstreams, alpha, animation frames, the extended header (its
// EXIF and XMP flags cleared) and the colour profile.
// TIFF: every page, each directory holding only the tags that describe its
// pixels (tiff_pixels.hpp).
// An orientation other than 1 is kept, written alone in a minimal EXIF block.
StrippedPicture strip_to_rendering(const std::string& bytes);

// The two strips that are this file's own, for the format rows; the other
// formats' are their readers' (gif_blocks, webp_chunks, heif_items,
// tiff_pixels).
StrippedPicture strip_jpeg(std::string_view bytes);
StrippedPicture strip_png(std::string_view bytes);

}  // namespace skarvelin
