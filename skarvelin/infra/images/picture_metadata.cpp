#include "infra/images/picture_metadata.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/registry.hpp"
#include "infra/formats/byte_order.hpp"
#include "infra/images/gif_blocks.hpp"
#include "infra/images/heif_items.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/jpeg_segments.hpp"
#include "infra/images/png_chunks.hpp"
#include "infra/images/tiff_directory.hpp"
#include "infra/images/tiff_pixels.hpp"
#include "infra/images/webp_chunks.hpp"

namespace skarvelin {

namespace {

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

// What an EXIF block says, by kind; cleaning removes the whole block, so
// whatever else it holds (resolution, a thumbnail) counts as other.
void exif_kinds(std::string_view tiff_bytes, std::set<PictureKind>& kinds) {
    tiff::Reader reader(tiff_bytes);
    if (!reader.valid()) {
        kinds.insert(PictureKind::Other);
        return;
    }
    bool anything = false;
    bool whole = tiff::walk(reader, [&](std::uint32_t, tiff::Via via, const std::vector<tiff::Reader::Entry>& entries) {
        anything = true;
        if (via == 0x8825) kinds.insert(PictureKind::Location);
        for (const auto& e : entries)
            for (const auto& [tag, kind] : EXIF_TAGS)
                if (e.tag == tag) kinds.insert(kind);
    });
    if ((anything && kinds.empty()) || !whole) kinds.insert(PictureKind::Other);
}

void jpeg_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    jpeg::walk(
        b,
        [&](const jpeg::Segment& s) {
            if (jpeg::jfif_has_thumbnail(s)) kinds.insert(PictureKind::Other);
            if (jpeg::role(s) != jpeg::Role::Metadata) return;
            if (s.marker == 0xE1 && s.payload.substr(0, tiff::EXIF_HEADER.size()) == tiff::EXIF_HEADER)
                exif_kinds(s.payload.substr(tiff::EXIF_HEADER.size()), kinds);
            else
                kinds.insert(PictureKind::Other);
        },
        [](std::string_view) {});
}

// PNG text chunks name their keyword first, up to a NUL; any other chunk the
// stripper drops (a damaged ancillary one included) is other metadata.
void png_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    auto chunks = png::read(b);
    if (!chunks) return;
    for (const auto& c : *chunks) {
        if (c.type == "eXIf") {
            std::string block = std::string(tiff::EXIF_HEADER) + std::string(c.data);
            if (!tiff::orientation_only(block)) exif_kinds(c.data, kinds);
        } else if (c.type == "tIME") {
            kinds.insert(PictureKind::Dates);
        } else if (c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt") {
            std::string_view keyword = c.data.substr(0, c.data.find('\0'));
            kinds.insert(keyword == "Author" || keyword == "Copyright" ? PictureKind::Author : PictureKind::Other);
        } else if (!c.critical && (!png::is_rendering(c.type) || !c.crc_ok)) {
            kinds.insert(PictureKind::Other);
        }
    }
}

// kind | raw tag
constexpr std::pair<PictureKind, const char*> KIND_NAMES[] = {
    {PictureKind::Location, "Picture:Location"}, {PictureKind::Author, "Picture:Author"},
    {PictureKind::Camera, "Picture:Camera"},     {PictureKind::Dates, "Picture:Dates"},
    {PictureKind::Other, "Picture:Other"},
};

bool is_tiff(std::string_view b) {
    return b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4));
}

// Every directory of a TIFF file (each page, and each sub-image a page
// points at) holds only tags that describe pixels.
bool tiff_carries_more_than_pixels(std::string_view b) {
    tiff::Reader reader(b);
    if (!reader.valid()) return true;
    bool more = false;
    bool whole = tiff::walk(reader, [&](std::uint32_t, tiff::Via, const std::vector<tiff::Reader::Entry>& entries) {
        for (const auto& e : entries)
            if (!tiff::describes_pixels(e.tag)) more = true;
    });
    // Directories left unread are not shown to describe pixels only.
    return more || !whole;
}

// What a TIFF says beyond its pixels: the photo's tags by kind, a GPS
// directory as location, anything else the rewrite drops as other.
void tiff_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    tiff::Reader reader(b);
    bool whole = tiff::walk(reader, [&](std::uint32_t, tiff::Via via, const std::vector<tiff::Reader::Entry>& entries) {
        if (via == 0x8825) {
            kinds.insert(PictureKind::Location);
            return;
        }
        for (const auto& e : entries) {
            auto named = std::find_if(std::begin(EXIF_TAGS), std::end(EXIF_TAGS),
                                      [&](const auto& t) { return t.first == e.tag; });
            if (named != std::end(EXIF_TAGS))
                kinds.insert(named->second);
            else if (via != tiff::PAGE || !tiff::describes_pixels(e.tag))
                kinds.insert(PictureKind::Other);
        }
    });
    if (!whole) kinds.insert(PictureKind::Other);
}

void webp_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    auto chunks = webp::read(b);
    if (!chunks) return;
    for (const auto& c : *chunks) {
        if (webp::is_rendering(c.type)) continue;
        std::string_view tiff_bytes = c.payload;
        if (tiff_bytes.starts_with(tiff::EXIF_HEADER)) tiff_bytes.remove_prefix(tiff::EXIF_HEADER.size());
        if (c.type != "EXIF")
            kinds.insert(PictureKind::Other);
        else if (!tiff::orientation_only(std::string(tiff::EXIF_HEADER) + std::string(tiff_bytes)))
            exif_kinds(tiff_bytes, kinds);
    }
}

// JPEG 2000: a JP2 file's top-level boxes beyond those that draw it (XML,
// UUID, info boxes), or comments in a bare codestream's main header.
bool jpeg2000_carries_more_than_pixels(std::string_view b) {
    static constexpr std::string_view RENDERING[] = {"jP  ", "ftyp", "jp2h", "jp2c", "jp2i"};
    if (b.starts_with(std::string_view("\xFF\x4F\xFF\x51", 4))) {
        std::size_t tiles = b.find(std::string_view("\xFF\x90", 2));
        return b.substr(0, tiles).find(std::string_view("\xFF\x64", 2)) != std::string_view::npos;
    }
    for (std::size_t at = 0; at < b.size();) {
        if (at + 8 > b.size()) return true;
        std::uint64_t size = byte_order::big(b, at, 4);
        std::string_view type = b.substr(at + 4, 4);
        if (std::find(std::begin(RENDERING), std::end(RENDERING), type) == std::end(RENDERING)) return true;
        if (size == 0) return false;  // the last box runs to the end
        if (size < 8) return true;    // a 64-bit length or a broken one: not read through
        at += size;
    }
    return false;
}

bool is_jpeg2000(std::string_view b) {
    return b.starts_with(std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
           b.starts_with(std::string_view("\xFF\x4F\xFF\x51", 4));
}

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
    if (jpeg::is_jpeg(bytes))
        return jpeg::walk(
            bytes, [](const jpeg::Segment&) {}, [](std::string_view) {});
    if (png::is_png(bytes)) return png::read(bytes).has_value();
    if (bytes.starts_with("GIF8")) return gif::read(bytes).has_value();
    if (webp::is_webp(bytes)) return webp::read(bytes).has_value();
    if (is_tiff(bytes)) return tiff::pixels_only(bytes).refusal != tiff::PixelsRefusal::Truncated;
    if (heif::is_heif(bytes)) return heif::metadata_items(bytes).has_value();
    return true;
}

bool might_be_picture(std::string_view b) {
    return b.starts_with("\xFF\xD8") || png::is_png(b) || is_tiff(b) || b.starts_with("GIF8") || webp::is_webp(b) ||
           heif::is_heif(b) || is_jpeg2000(b);
}

bool other_picture_with_metadata(const std::string& bytes) {
    std::string_view b(bytes);
    // Cleaning rewrites a TIFF, a GIF and a WebP; one it cannot rewrite is
    // not shown to hold nothing else.
    if (is_tiff(b)) return !tiff::pixels_only(b).bytes && tiff_carries_more_than_pixels(b);
    if (b.starts_with("GIF8")) return !gif::read(b);
    if (webp::is_webp(b)) return !webp::read(b);
    // HEIF and AVIF keep EXIF and XMP as items named in the metadata box;
    // one whose boxes cannot be rewritten keeps them.
    if (heif::is_heif(b)) {
        auto items = heif::metadata_items(b);
        return !items || ((!items->exif.empty() || !items->xmp.empty()) && !heif::without_metadata(b));
    }
    if (is_jpeg2000(b)) return jpeg2000_carries_more_than_pixels(b);
    // A BMP has no place for anything but its header, colours and pixels;
    // anything else is no picture this reads.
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

std::set<PictureKind> picture_metadata_kinds(const std::string& bytes) {
    std::set<PictureKind> kinds;
    if (auto blocks = gif::read(bytes)) {
        for (const auto& block : *blocks)
            if (!gif::is_rendering(block)) kinds.insert(PictureKind::Other);
    } else if (png::is_png(bytes)) {
        png_kinds(bytes, kinds);
    } else if (jpeg::is_jpeg(bytes)) {
        jpeg_kinds(bytes, kinds);
    } else if (webp::is_webp(bytes)) {
        webp_kinds(bytes, kinds);
    } else if (heif::is_heif(bytes)) {
        // Each image's EXIF is a TIFF structure of its own; XMP says anything.
        if (auto items = heif::metadata_items(bytes)) {
            for (const auto& exif : items->exif) tiff_kinds(exif, kinds);
            if (!items->xmp.empty()) kinds.insert(PictureKind::Other);
        }
    } else if (is_tiff(bytes) && tiff::pixels_only(bytes).bytes) {
        // One cleaning cannot rebuild keeps all it says, as kept (other_picture_with_metadata).
        tiff_kinds(bytes, kinds);
    }
    return kinds;
}

std::optional<std::string> picture_without_metadata(const std::string& bytes) {
    StrippedPicture stripped = strip_to_rendering(bytes);
    if (!stripped.bytes || *stripped.bytes == bytes) return std::nullopt;
    return stripped.bytes;
}

}  // namespace skarvelin
