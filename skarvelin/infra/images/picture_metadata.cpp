#include "infra/images/picture_metadata.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/registry.hpp"
#include "infra/images/gif_blocks.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/png_chunks.hpp"

namespace skarvelin {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::string_view EXIF_HEADER = std::string_view("Exif\0\0", 6);

bool is_jpeg(const std::string& b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}
bool is_png(const std::string& b) { return b.compare(0, PNG_SIGNATURE.size(), PNG_SIGNATURE) == 0; }

unsigned byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Reads a TIFF structure (the body of an EXIF block) without trusting any
// offset: every read is bounds-checked and each directory is read once.
class Tiff {
public:
    explicit Tiff(std::string_view data) : d_(data) {
        if (d_.size() < 8) return;
        if (d_.substr(0, 2) == "II")
            little_ = true;
        else if (d_.substr(0, 2) != "MM")
            return;
        if (u16(2) != 42) return;
        valid_ = true;
    }
    bool valid() const { return valid_; }
    std::uint32_t first_ifd() const { return u32(4); }

    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;  // value: the inline value or the offset
        std::size_t at;              // where the entry starts
    };
    std::vector<Entry> entries(std::uint32_t offset) const {
        std::vector<Entry> out;
        if (!valid_ || offset + 2 > d_.size()) return out;
        std::uint16_t n = u16(offset);
        for (std::uint16_t i = 0; i < n && i < 512; ++i) {
            std::size_t at = offset + 2 + 12u * i;
            if (at + 12 > d_.size()) break;
            out.push_back({u16(at), u16(at + 2), u32(at + 4), u32(at + 8), at});
        }
        return out;
    }
    std::uint16_t u16(std::size_t at) const {
        if (at + 2 > d_.size()) return 0;
        return little_ ? static_cast<std::uint16_t>(byte_at(d_, at) | byte_at(d_, at + 1) << 8)
                       : static_cast<std::uint16_t>(byte_at(d_, at) << 8 | byte_at(d_, at + 1));
    }
    std::uint32_t u32(std::size_t at) const {
        if (at + 4 > d_.size()) return 0;
        return little_ ? (std::uint32_t(u16(at + 2)) << 16 | u16(at)) : (std::uint32_t(u16(at)) << 16 | u16(at + 2));
    }

private:
    std::string_view d_;
    bool little_ = false;
    bool valid_ = false;
};

// clang-format off
// tag | kind: the IFD0 and Exif directory tags that say who, where, with what.
constexpr std::pair<std::uint16_t, PictureKind> EXIF_TAGS[] = {
    {0x013B, PictureKind::Author}, {0x8298, PictureKind::Author}, {0x9C9D, PictureKind::Author},
    {0xA430, PictureKind::Author}, {0x010F, PictureKind::Camera}, {0x0110, PictureKind::Camera},
    {0xA431, PictureKind::Camera}, {0xA435, PictureKind::Camera}, {0x927C, PictureKind::Camera},
    {0xA433, PictureKind::Camera}, {0xA434, PictureKind::Camera}, {0x0132, PictureKind::Dates},
    {0x9003, PictureKind::Dates},  {0x9004, PictureKind::Dates},  {0x0131, PictureKind::Other},
    {0x010E, PictureKind::Other},  {0x9286, PictureKind::Other},  {0x9C9C, PictureKind::Other},
    {0x9C9E, PictureKind::Other},  {0x9C9F, PictureKind::Other},  {0x9C9B, PictureKind::Other},
    {0xA420, PictureKind::Other},
};
// clang-format on

void exif_kinds(std::string_view tiff_bytes, std::set<PictureKind>& kinds) {
    Tiff tiff(tiff_bytes);
    if (!tiff.valid()) {
        kinds.insert(PictureKind::Other);
        return;
    }
    std::vector<std::uint32_t> directories = {tiff.first_ifd()};
    std::set<std::uint32_t> seen;
    bool anything = false;
    while (!directories.empty()) {
        std::uint32_t ifd = directories.back();
        directories.pop_back();
        if (!seen.insert(ifd).second) continue;
        for (const auto& e : tiff.entries(ifd)) {
            anything = true;
            if (e.tag == 0x8825 && !tiff.entries(e.value).empty()) kinds.insert(PictureKind::Location);
            if (e.tag == 0x8769) directories.push_back(e.value);
            for (const auto& [tag, kind] : EXIF_TAGS)
                if (e.tag == tag) kinds.insert(kind);
        }
    }
    // Whatever else the block holds (resolution, a thumbnail) is removed too.
    if (anything && kinds.empty()) kinds.insert(PictureKind::Other);
}

// A minimal EXIF block that holds only the orientation, big-endian.
std::string orientation_exif(int orientation) {
    std::string b(EXIF_HEADER);
    b += std::string("MM\0\x2A\0\0\0\x08", 8);
    b += std::string("\0\x01", 2);                    // one entry
    b += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, 1
    b += static_cast<char>(0);
    b += static_cast<char>(orientation);
    b += std::string("\0\0", 2);
    b += std::string("\0\0\0\0", 4);  // no next directory
    return b;
}

// One JPEG segment (or stand-alone marker) as found in the file.
struct Segment {
    unsigned marker;
    std::string_view payload;  // after the length field; empty for stand-alone markers
    std::string_view whole;    // marker, length and payload
};

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// An EXIF block holding nothing but the orientation, as cleaning writes it.
bool orientation_only(std::string_view payload) {
    if (!starts(payload, EXIF_HEADER)) return false;
    Tiff tiff(payload.substr(EXIF_HEADER.size()));
    auto entries = tiff.entries(tiff.first_ifd());
    return tiff.valid() && entries.size() == 1 && entries.front().tag == 0x0112 &&
           tiff.u32(tiff.first_ifd() + 2 + 12) == 0;
}

// Metadata segments: EXIF/XMP (APP1), IPTC (APP13), comments, every other
// application segment except the colour ones.
bool is_metadata_segment(const Segment& s) {
    if (s.marker == 0xFE) return true;
    if (s.marker == 0xE1 && orientation_only(s.payload)) return false;
    if (s.marker < 0xE0 || s.marker > 0xEF) return false;
    if (s.marker == 0xE0) return !starts(s.payload, std::string_view("JFIF\0", 5));
    if (s.marker == 0xE2) return !starts(s.payload, std::string_view("ICC_PROFILE\0", 12));
    if (s.marker == 0xEE) return !starts(s.payload, "Adobe");
    return true;
}

// Walks a JPEG: segments up to and between scans, entropy-coded data copied
// through. Calls `on_segment` for each segment and `on_data` for scan data;
// false when the structure is broken or ends before EOI.
template <typename OnSegment, typename OnData>
bool walk_jpeg(const std::string& b, OnSegment&& on_segment, OnData&& on_data) {
    std::size_t pos = 2;
    bool in_scan = false;
    while (pos < b.size()) {
        if (in_scan) {
            std::size_t start = pos;
            while (pos + 1 < b.size()) {
                if (byte_at(b, pos) == 0xFF) {
                    unsigned next = byte_at(b, pos + 1);
                    if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
                }
                ++pos;
            }
            if (pos + 1 >= b.size()) return false;
            on_data(std::string_view(b).substr(start, pos - start));
            in_scan = false;
            continue;
        }
        if (byte_at(b, pos) != 0xFF) return false;
        std::size_t start = pos;
        while (pos < b.size() && byte_at(b, pos) == 0xFF) ++pos;
        if (pos >= b.size()) return false;
        unsigned marker = byte_at(b, pos++);
        if (marker == 0xD9) {
            on_segment(Segment{marker, {}, std::string_view(b).substr(start, pos - start)});
            return true;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            on_segment(Segment{marker, {}, std::string_view(b).substr(start, pos - start)});
            continue;
        }
        if (pos + 2 > b.size()) return false;
        std::size_t length = byte_at(b, pos) << 8 | byte_at(b, pos + 1);
        if (length < 2 || pos + length > b.size()) return false;
        on_segment(Segment{marker, std::string_view(b).substr(pos + 2, length - 2),
                           std::string_view(b).substr(start, pos + length - start)});
        pos += length;
        if (marker == 0xDA) in_scan = true;
    }
    return false;
}

// PNG text chunks: the keyword comes first, up to a NUL.
void png_kinds(const std::string& b, std::set<PictureKind>& kinds) {
    for (std::size_t at = PNG_SIGNATURE.size(); at + 12 <= b.size();) {
        std::uint64_t length = (std::uint64_t(byte_at(b, at)) << 24) | (byte_at(b, at + 1) << 16) |
                               (byte_at(b, at + 2) << 8) | byte_at(b, at + 3);
        if (length > b.size() - at - 12) return;
        std::string_view type(b.data() + at + 4, 4);
        std::string_view data(b.data() + at + 8, static_cast<std::size_t>(length));
        if (type == "eXIf") exif_kinds(data, kinds);
        if (type == "tIME") kinds.insert(PictureKind::Dates);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            std::string_view keyword = data.substr(0, data.find('\0'));
            kinds.insert(keyword == "Author" || keyword == "Copyright" ? PictureKind::Author : PictureKind::Other);
        }
        at += static_cast<std::size_t>(length) + 12;
    }
    // Any other chunk the filter would drop counts as other metadata.
    if (kinds.empty()) {
        auto filtered = png_without_extra_chunks(b);
        if (filtered && filtered->size() != b.size()) kinds.insert(PictureKind::Other);
    }
}

}  // namespace

namespace {

// kind | raw tag | registry key
constexpr std::pair<PictureKind, const char*> KIND_NAMES[] = {
    {PictureKind::Location, "Picture:Location"}, {PictureKind::Author, "Picture:Author"},
    {PictureKind::Camera, "Picture:Camera"},     {PictureKind::Dates, "Picture:Dates"},
    {PictureKind::Other, "Picture:Other"},
};

}  // namespace

const char* picture_tag(PictureKind kind) {
    for (const auto& [k, tag] : KIND_NAMES)
        if (k == kind) return tag;
    return "Picture:Other";
}

const char* picture_key(PictureKind kind) {
    const MetadataCapability* cap = registry::lookup(picture_tag(kind));
    return cap ? cap->key.c_str() : "";
}

bool picture_is_complete(const std::string& bytes) {
    if (is_jpeg(bytes))
        return walk_jpeg(
            bytes, [](const Segment&) {}, [](std::string_view) {});
    if (is_png(bytes)) return png_without_extra_chunks(bytes).has_value();
    return true;
}

namespace {

// HEIF and AVIF brands; a video's ("isom", "mp42", "qt  ") is not among them.
constexpr std::string_view HEIF_BRANDS[] = {"heic", "heix", "heim", "heis", "mif1", "msf1", "avif"};

bool heif_brand(std::string_view b) {
    return b.size() >= 12 && b.substr(4, 4) == "ftyp" &&
           std::find(std::begin(HEIF_BRANDS), std::end(HEIF_BRANDS), b.substr(8, 4)) != std::end(HEIF_BRANDS);
}

}  // namespace

bool might_be_picture(std::string_view b) {
    return b.starts_with("\xFF\xD8") || b.starts_with(PNG_SIGNATURE) || b.starts_with(std::string_view("II*\0", 4)) ||
           b.starts_with(std::string_view("MM\0*", 4)) || b.starts_with("GIF8") ||
           (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") || heif_brand(b);
}

namespace {

// clang-format off
// The TIFF tags that describe the pixels: dimensions, samples, compression,
// photometric interpretation, strips or tiles, planar configuration, colour
// map and tables, resolution, extra samples, sample format, predictor, the
// JPEG and YCbCr tables, the colour profile and sub-images. Any other tag is
// something the picture says about itself.
constexpr std::uint16_t TIFF_PIXEL_TAGS[] = {
    254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 273, 274, 277, 278, 279, 280, 281, 282, 283, 284,
    290, 291, 292, 293, 296, 301, 317, 318, 319, 320, 321, 322, 323, 324, 325, 330, 332, 334, 336, 338, 339,
    340, 341, 342, 347, 512, 513, 514, 515, 517, 518, 519, 520, 521, 529, 530, 531, 532, 0x8773,
};
// clang-format on

// Every directory of a TIFF file (each page, and each sub-image a page
// points at) holds only tags that describe pixels.
bool tiff_carries_more_than_pixels(std::string_view b) {
    Tiff tiff(b);
    if (!tiff.valid()) return true;
    std::vector<std::uint32_t> directories = {tiff.first_ifd()};
    std::set<std::uint32_t> seen;
    while (!directories.empty()) {
        std::uint32_t ifd = directories.back();
        directories.pop_back();
        if (ifd == 0 || !seen.insert(ifd).second) continue;
        auto entries = tiff.entries(ifd);
        for (const auto& e : entries) {
            if (std::find(std::begin(TIFF_PIXEL_TAGS), std::end(TIFF_PIXEL_TAGS), e.tag) == std::end(TIFF_PIXEL_TAGS))
                return true;
            if (e.tag == 330) {  // SubIFDs: one offset inline, several behind one
                if (e.count == 1)
                    directories.push_back(e.value);
                else
                    for (std::uint32_t i = 0; i < e.count && i < 64; ++i) directories.push_back(tiff.u32(e.value + 4 * i));
            }
        }
        directories.push_back(tiff.u32(ifd + 2 + 12 * entries.size()));  // the next page
    }
    return false;
}

// A WebP's chunks beyond what draws it: EXIF, XMP and anything unknown.
bool webp_carries_more_than_pixels(std::string_view b) {
    static constexpr std::string_view RENDERING[] = {"VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "ANMF", "ICCP"};
    for (std::size_t at = 12; at < b.size();) {
        if (at + 8 > b.size()) return true;
        std::string_view type = b.substr(at, 4);
        std::size_t size = byte_at(b, at + 4) | byte_at(b, at + 5) << 8 | byte_at(b, at + 6) << 16 |
                           static_cast<std::size_t>(byte_at(b, at + 7)) << 24;
        if (std::find(std::begin(RENDERING), std::end(RENDERING), type) == std::end(RENDERING)) return true;
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace

bool other_picture_with_metadata(const std::string& bytes) {
    std::string_view b(bytes);
    if (b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4)))
        return tiff_carries_more_than_pixels(b);
    // Cleaning drops a GIF's comments and foreign extensions; one it cannot
    // read through is not shown to hold nothing else.
    if (b.starts_with("GIF8")) return !gif::read(b);
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return webp_carries_more_than_pixels(b);
    // HEIF and AVIF keep EXIF and XMP as items named in the metadata box.
    if (b.size() > 12 && heif_brand(b))
        return b.find("Exif") != std::string_view::npos || b.find("application/rdf+xml") != std::string_view::npos;
    // A BMP has no place for anything but its header, colours and pixels.
    return false;
}

void PictureFindings::add(const std::string& name, const std::string& bytes) {
    if (other_picture_with_metadata(bytes)) unstripped_.push_back(name);
    for (PictureKind kind : picture_metadata_kinds(bytes)) {
        auto it = std::find_if(found_.begin(), found_.end(), [&](const auto& f) { return f.first == kind; });
        if (it == found_.end()) it = found_.insert(found_.end(), {kind, {}});
        it->second.push_back(name);
    }
}

void PictureFindings::append_to(std::vector<std::pair<std::string, std::vector<std::string>>>& tags) const {
    for (PictureKind kind : ALL_PICTURE_KINDS)
        for (const auto& [k, names] : found_)
            if (k == kind) tags.emplace_back(picture_tag(kind), names);
    if (!unstripped_.empty()) tags.emplace_back("Picture:Unstripped", unstripped_);
}

std::optional<int> exif_orientation(const std::string& tiff_bytes) {
    Tiff tiff(tiff_bytes);
    if (!tiff.valid()) return std::nullopt;
    for (const auto& e : tiff.entries(tiff.first_ifd()))
        if (e.tag == 0x0112 && e.type == 3 && e.count == 1) {
            int value = tiff.u16(e.at + 8);
            if (value >= 1 && value <= 8) return value;
        }
    return std::nullopt;
}

std::set<PictureKind> picture_metadata_kinds(const std::string& bytes) {
    std::set<PictureKind> kinds;
    if (auto blocks = gif::read(bytes)) {
        for (const auto& block : *blocks)
            if (!gif::is_rendering(block)) kinds.insert(PictureKind::Other);
    } else if (is_png(bytes)) {
        png_kinds(bytes, kinds);
    } else if (is_jpeg(bytes)) {
        walk_jpeg(
            bytes,
            [&](const Segment& s) {
                if (!is_metadata_segment(s)) return;
                if (s.marker == 0xE1 && starts(s.payload, EXIF_HEADER)) {
                    exif_kinds(s.payload.substr(EXIF_HEADER.size()), kinds);
                } else {
                    kinds.insert(PictureKind::Other);
                }
            },
            [](std::string_view) {});
    }
    return kinds;
}

std::optional<std::string> picture_without_metadata(const std::string& bytes) {
    StrippedPicture stripped = strip_to_rendering(bytes);
    if (!stripped.bytes || *stripped.bytes == bytes) return std::nullopt;
    return stripped.bytes;
}

namespace {

bool is_sofn(unsigned m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// JPEG segments a decoder needs, by marker (application segments by their
// signature, below).
bool rendering_marker(unsigned m) {
    return is_sofn(m) || m == 0xC4 /* DHT */ || m == 0xCC /* DAC */ || m == 0xDB /* DQT */ || m == 0xDD /* DRI */ ||
           m == 0xDA /* SOS */ || (m >= 0xD0 && m <= 0xD7) /* RSTn */ || m == 0xDC /* DNL */ || m == 0xDF /* EXP */ ||
           m == 0xD9 /* EOI */;
}

std::string segment(unsigned marker, std::string_view payload) {
    std::string out{'\xFF', static_cast<char>(marker)};
    out += static_cast<char>((payload.size() + 2) >> 8);
    out += static_cast<char>((payload.size() + 2) & 0xFF);
    out.append(payload);
    return out;
}

StrippedPicture strip_jpeg(const std::string& bytes) {
    std::optional<int> orientation;
    std::string jfif, body;
    bool ok = walk_jpeg(
        bytes,
        [&](const Segment& s) {
            if (s.marker == 0xE1 && starts(s.payload, EXIF_HEADER) && !orientation)
                orientation = exif_orientation(std::string(s.payload.substr(EXIF_HEADER.size())));
            if (s.marker == 0xE0 && starts(s.payload, std::string_view("JFIF\0", 5)) && s.payload.size() >= 14 &&
                jfif.empty()) {
                // The header up to the densities, without a thumbnail.
                std::string head(s.payload.substr(0, 12));
                head += std::string("\0\0", 2);
                jfif = segment(0xE0, head);
                return;
            }
            bool keep = rendering_marker(s.marker) ||
                        (s.marker == 0xE2 && starts(s.payload, std::string_view("ICC_PROFILE\0", 12))) ||
                        (s.marker == 0xEE && starts(s.payload, "Adobe"));
            if (keep) body.append(s.whole);
        },
        [&](std::string_view data) { body.append(data); });
    if (!ok) return {std::nullopt, StripRefusal::Truncated};
    std::string out = "\xFF\xD8" + jfif;
    if (orientation && *orientation != 1) out += segment(0xE1, orientation_exif(*orientation));
    return {out + body, StripRefusal::NotAPicture};
}

std::uint32_t be32_at(std::string_view b, std::size_t at) {
    return (std::uint32_t(byte_at(b, at)) << 24) | (std::uint32_t(byte_at(b, at + 1)) << 16) |
           (std::uint32_t(byte_at(b, at + 2)) << 8) | std::uint32_t(byte_at(b, at + 3));
}

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((data.size() >> shift) & 0xFF);
    std::string body = std::string(type) + std::string(data);
    out += body;
    std::uint32_t crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
}

StrippedPicture strip_png(const std::string& bytes) {
    static const std::set<std::string_view> KEPT = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM",
                                                    "sRGB", "iCCP", "sBIT", "cICP", "mDCv", "cLLi", "pHYs",
                                                    "bKGD", "hIST", "acTL", "fcTL", "fdAT"};
    std::string_view b(bytes);
    std::string out(PNG_SIGNATURE);
    std::optional<int> orientation;
    bool orientation_written = false;
    for (std::size_t at = PNG_SIGNATURE.size();;) {
        if (at + 12 > b.size()) return {std::nullopt, StripRefusal::Truncated};
        std::uint64_t length = be32_at(b, at);
        if (length > b.size() - at - 12) return {std::nullopt, StripRefusal::Truncated};
        std::string_view type = b.substr(at + 4, 4);
        std::string_view data = b.substr(at + 8, static_cast<std::size_t>(length));
        std::uint32_t crc = be32_at(b, at + 8 + static_cast<std::size_t>(length));
        std::uint32_t computed = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(b.data() + at + 4), static_cast<uInt>(length + 4)));
        bool critical = (static_cast<unsigned char>(type[0]) & 0x20) == 0;
        // Decoders drop an ancillary chunk whose checksum fails, and so does
        // this; a damaged critical chunk damages the picture.
        bool damaged = crc != computed;
        if (damaged && critical) return {std::nullopt, StripRefusal::Damaged};
        if (critical && !KEPT.count(type)) return {std::nullopt, StripRefusal::UnknownCriticalChunk};
        if (type == "eXIf" && !orientation) orientation = exif_orientation(std::string(data));
        // The orientation goes before the pixels, where readers look for it.
        if ((type == "IDAT" || type == "fdAT") && !orientation_written) {
            orientation_written = true;
            if (orientation && *orientation != 1)
                out += png_chunk("eXIf", std::string_view(orientation_exif(*orientation)).substr(EXIF_HEADER.size()));
        }
        if (KEPT.count(type) && !damaged) out.append(b.substr(at, static_cast<std::size_t>(length) + 12));
        at += static_cast<std::size_t>(length) + 12;
        if (type == "IEND") return {out, StripRefusal::NotAPicture};
    }
}

}  // namespace

StrippedPicture strip_to_rendering(const std::string& bytes) {
    if (is_jpeg(bytes)) return strip_jpeg(bytes);
    if (is_png(bytes)) return strip_png(bytes);
    if (std::string_view(bytes).starts_with("GIF8")) {
        if (!gif::read(bytes)) return {std::nullopt, StripRefusal::Damaged};
        auto stripped = gif::without_metadata(bytes);
        return {stripped ? std::move(*stripped) : bytes, StripRefusal::NotAPicture};
    }
    return {std::nullopt, StripRefusal::NotAPicture};
}

}  // namespace skarvelin
