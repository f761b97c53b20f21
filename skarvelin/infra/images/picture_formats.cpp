#include "infra/images/picture_formats.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "infra/images/gif_blocks.hpp"
#include "infra/images/heif_items.hpp"
#include "infra/images/jpeg2000_boxes.hpp"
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

void gif_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    if (auto blocks = gif::read(b))
        for (const auto& block : *blocks)
            if (!gif::is_rendering(block)) kinds.insert(PictureKind::Other);
}

// Each image's EXIF is a TIFF structure of its own; XMP says anything.
void heif_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    if (auto items = heif::metadata_items(b)) {
        for (const auto& exif : items->exif) tiff_kinds(exif, kinds);
        if (!items->xmp.empty()) kinds.insert(PictureKind::Other);
    }
}

// A TIFF cleaning cannot rebuild keeps all it says, as kept (keeps_more):
// its kinds are those of one it can.
void rebuildable_tiff_kinds(std::string_view b, std::set<PictureKind>& kinds) {
    if (tiff::pixels_only(b).bytes) tiff_kinds(b, kinds);
}

StrippedPicture stripped_or(std::optional<std::string> bytes, StripRefusal refusal) {
    if (!bytes) return {std::nullopt, refusal};
    return {std::move(bytes), StripRefusal::NotAPicture};
}

StrippedPicture strip_tiff(std::string_view b) {
    tiff::PixelsOnly tiff = tiff::pixels_only(b);
    if (tiff.bytes) return {std::move(tiff.bytes), StripRefusal::NotAPicture};
    switch (tiff.refusal) {
        case tiff::PixelsRefusal::Truncated:
            return {std::nullopt, StripRefusal::Truncated};
        case tiff::PixelsRefusal::Unsupported:
            return {std::nullopt, StripRefusal::Unsupported};
        case tiff::PixelsRefusal::NotATiff:
            break;
    }
    return {std::nullopt, StripRefusal::NotAPicture};
}

StrippedPicture strip_gif(std::string_view b) {
    if (!gif::read(b)) return {std::nullopt, StripRefusal::Damaged};
    auto stripped = gif::without_metadata(b);
    return {stripped ? std::move(*stripped) : std::string(b), StripRefusal::NotAPicture};
}

// Cleaning rewrites a TIFF, a GIF and a WebP; one it cannot rewrite is
// not shown to hold nothing else.
bool tiff_keeps_more(std::string_view b) { return !tiff::pixels_only(b).bytes && tiff_carries_more_than_pixels(b); }

// HEIF and AVIF keep EXIF and XMP as items named in the metadata box; one
// whose boxes cannot be rewritten keeps them.
bool heif_keeps_more(std::string_view b) {
    auto items = heif::metadata_items(b);
    return !items || ((!items->exif.empty() || !items->xmp.empty()) && !heif::without_metadata(b));
}

bool jpeg_complete(std::string_view b) {
    return jpeg::walk(
        b, [](const jpeg::Segment&) {}, [](std::string_view) {});
}

}  // namespace

// clang-format off
const std::vector<PictureFormat>& PICTURE_FORMATS() {
    // name | sniffer | whole | kinds | strip | keeps more when not rewritten
    static const std::vector<PictureFormat> rows = {
        {"JPEG", jpeg::is_jpeg, jpeg_complete, jpeg_kinds, strip_jpeg, nullptr},
        {"PNG", png::is_png, [](std::string_view b) { return png::read(b).has_value(); }, png_kinds, strip_png, nullptr},
        {"GIF", gif::is_gif, [](std::string_view b) { return gif::read(b).has_value(); }, gif_kinds, strip_gif,
         [](std::string_view b) { return !gif::read(b); }},
        {"WebP", webp::is_webp, [](std::string_view b) { return webp::read(b).has_value(); }, webp_kinds,
         [](std::string_view b) { return stripped_or(webp::without_metadata(b), StripRefusal::Truncated); },
         [](std::string_view b) { return !webp::read(b); }},
        {"HEIF", heif::is_heif, [](std::string_view b) { return heif::metadata_items(b).has_value(); }, heif_kinds,
         [](std::string_view b) { return stripped_or(heif::without_metadata(b), StripRefusal::Truncated); },
         heif_keeps_more},
        {"TIFF", tiff::is_tiff,
         [](std::string_view b) { return tiff::pixels_only(b).refusal != tiff::PixelsRefusal::Truncated; },
         rebuildable_tiff_kinds, strip_tiff, tiff_keeps_more},
        // JPEG 2000 is read, never rewritten.
        {"JPEG 2000", jpeg2000::is_jpeg2000, [](std::string_view) { return true; }, nullptr, nullptr,
         jpeg2000::carries_more_than_pixels},
    };
    return rows;
}
// clang-format on

const PictureFormat* picture_format(std::string_view head) {
    for (const auto& row : PICTURE_FORMATS())
        if (row.sniff(head)) return &row;
    return nullptr;
}

}  // namespace skarvelin
