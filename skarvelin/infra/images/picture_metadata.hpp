#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skarvelin {

// What a picture stored inside a document carries about itself.
enum class PictureKind { Location, Author, Camera, Dates, Other };

// The kinds of metadata of a JPEG, PNG, GIF, WebP or TIFF held in memory (empty for
// anything else, or for a picture with none): location from a GPS directory; author
// and rights; camera make, model, serial numbers and maker notes; dates; and
// anything else cleaning removes (XMP, IPTC, comments, software, text chunks).
std::set<PictureKind> picture_metadata_kinds(const std::string& bytes);

// The picture without that metadata, losslessly: whole segments or chunks are
// dropped, the compressed pixel data is copied byte for byte; the colour
// profile, the JFIF and Adobe colour headers, the PNG rendering chunks and the
// EXIF orientation (re-written alone) stay; a GIF loses its comments and
// foreign extensions; a WebP its EXIF and XMP chunks; a TIFF every tag that
// does not describe its pixels. Absent when the bytes are not a well-formed
// picture of those kinds, or when nothing would change.
std::optional<std::string> picture_without_metadata(const std::string& bytes);

// Raw tags naming the pictures of a document that carry metadata, one tag per
// kind ("Picture:Location", "Picture:Author", …), each with the pictures' names.
// `pictures` yields (name, bytes) pairs.
class PictureFindings {
public:
    void add(const std::string& name, const std::string& bytes);
    // Appended to `tags` in a fixed order of kinds.
    void append_to(std::vector<std::pair<std::string, std::vector<std::string>>>& tags) const;

private:
    std::vector<std::pair<PictureKind, std::vector<std::string>>> found_;
    std::vector<std::string> unstripped_;  // "Picture:Unstripped"
};

// A picture that cleaning does not rewrite and that is not shown to carry
// nothing but pixels: a TIFF it cannot rebuild with any tag beyond those that
// describe the pixels, a WebP or GIF that cannot be read through, a HEIF/AVIF
// with EXIF or XMP items, a JPEG 2000 file with XML or UUID boxes. Reported
// as kept.
bool other_picture_with_metadata(const std::string& bytes);

// Whether the first bytes of a file are those of a picture format the
// cleaner reads: JPEG, PNG, TIFF, GIF, WebP, HEIF, AVIF or JPEG 2000.
bool might_be_picture(std::string_view head);

// The raw tag of a kind: "Picture:Location", "Picture:Author", "Picture:Camera",
// "Picture:Dates", "Picture:Other".
const char* picture_tag(PictureKind kind);

// The registry key that removes a kind: "embedded_image_location", …
const char* picture_key(PictureKind kind);
inline constexpr PictureKind ALL_PICTURE_KINDS[] = {PictureKind::Location, PictureKind::Author, PictureKind::Camera,
                                                    PictureKind::Dates, PictureKind::Other};

// False for a picture cut short: a JPEG without its end-of-image marker, a
// PNG without its IEND chunk, a GIF without its trailer, a WebP shorter than
// its container says, a TIFF whose strips or values run past its end; true
// for anything else.
bool picture_is_complete(const std::string& bytes);

}  // namespace skarvelin
