/*
 * Finds the EXIF and XMP items of a HEIF or AVIF file and can remove them without changing the
 * file's length. The metadata box is located first and those items listed; reading then follows
 * their extents to the bytes, while removal rebuilds the tables that mention them, zeroes their
 * data and fills the freed space with a free box. Because the length stays the same, file offsets
 * kept for the remaining items still hold. Parsing works on views into the caller's buffer, and a
 * malformed box raises an exception that metadata_items and without_metadata turn into an absent
 * result.
 */
#include "infra/images/heif_items.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "infra/formats/byte_order.hpp"

namespace skarvelin::heif {

namespace {

// HEIF and AVIF brands; a video's ("isom", "mp42", "qt  ") is not among them.
constexpr std::string_view BRANDS[] = {"heic", "heix", "heim", "heis", "mif1", "msf1", "avif", "avis"};

// Derives from runtime_error so that the handlers in metadata_items and without_metadata catch it
// together with the undefined extent error.
struct Truncated : std::runtime_error {
    Truncated() : std::runtime_error("caixa truncada") {}
};

std::uint64_t read_be(std::string_view data, std::size_t at, std::size_t bytes) {
    // Testing the position first keeps the subtraction from wrapping. A width of 0 passes and
    // reads as 0, which the location list relies on for fields it leaves out.
    if (at > data.size() || data.size() - at < bytes) throw Truncated();
    return byte_order::big(data, at, static_cast<int>(bytes));
}

void put_be(std::string& out, std::uint64_t v, std::size_t bytes) {
    // Counts down to put the most significant byte first: 0x0102 in 4 bytes becomes 00 00 01 02.
    for (std::size_t i = bytes; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The offsets mean something only with the same view that was given to children, so contents must
// get that parent again.
struct Box {
    std::string_view type;
    std::size_t start = 0, payload = 0, end = 0;  // within the parent
};

// Lists the boxes lying side by side in the parent from `from` on, without going into them. Tables
// with fields before their first box pass the size of those fields.
std::vector<Box> children(std::string_view parent, std::size_t from = 0) {
    std::vector<Box> boxes;
    for (std::size_t at = from; at < parent.size();) {
        if (parent.size() - at < 8) throw Truncated();
        std::uint64_t length = read_be(parent, at, 4);
        std::size_t header = 8;
        // A length of 1 means that the real one follows the type in 8 bytes, making the header 16;
        // a length of 0 means the box runs to the parent's end.
        if (length == 1)
            length = read_be(parent, at + 8, 8), header = 16;
        else if (length == 0)
            length = parent.size() - at;
        // The length counts the header too, so anything shorter is malformed. This also guarantees
        // that the loop moves on by at least 8 bytes each time.
        if (length < header || length > parent.size() - at) throw Truncated();
        boxes.push_back({parent.substr(at + 4, 4), at, at + header, at + static_cast<std::size_t>(length)});
        at += static_cast<std::size_t>(length);
    }
    return boxes;
}

std::string_view contents(std::string_view parent, const Box& b) { return parent.substr(b.payload, b.end - b.payload); }

std::string box(std::string_view type, const std::string& payload) {
    std::string out;
    // The stored length includes the 8 header bytes: a payload of 10 writes 18.
    put_be(out, payload.size() + 8, 4);
    out += type;
    return out + payload;
}

// A null-terminated string inside a box, and where the next field starts.
std::string_view c_string(std::string_view data, std::size_t& at) {
    auto end = data.find('\0', at);
    // find also reports npos when `at` is already past the end, so a missing string and an
    // unterminated one both land here.
    if (end == std::string_view::npos) throw Truncated();
    std::string_view s = data.substr(at, end - at);
    at = end + 1;
    return s;
}

// The items of the metadata box that hold EXIF or XMP, by id, with their type.
std::vector<std::pair<std::uint32_t, bool>> metadata_item_ids(std::string_view iinf) {
    std::vector<std::pair<std::uint32_t, bool>> ids;  // id, is EXIF
    // Four bytes of version and flags, then an entry count of 2 bytes in version 0 and 4
    // otherwise. The count itself is not used; the boxes are walked to the end.
    const std::size_t first = read_be(iinf, 0, 1) == 0 ? 6 : 8;
    for (const Box& infe : children(iinf, first)) {
        if (infe.type != "infe") continue;
        std::string_view e = contents(iinf, infe);
        const auto version = read_be(e, 0, 1);
        // Entries before version 2 carry no four-character item type, so they can't be recognised
        // here and stay in the file.
        if (version < 2) continue;
        std::size_t at = 4;
        const std::size_t id_bytes = version == 2 ? 2 : 4;
        auto id = static_cast<std::uint32_t>(read_be(e, at, id_bytes));
        // Steps over the id and the 2-byte protection index. In version 2 the id is at 4 and the
        // type at 8.
        at += id_bytes + 2;
        if (e.size() < at + 4) throw Truncated();
        std::string_view type = e.substr(at, 4);
        at += 4;
        c_string(e, at);  // the item's name
        if (type == "Exif") ids.emplace_back(id, true);
        if (type == "mime" && c_string(e, at).find("rdf+xml") != std::string_view::npos) ids.emplace_back(id, false);
    }
    return ids;
}

// Where an item's data lies, from the location list: in the file
// (construction method 0) or in the metadata box's own data (1).
struct Extent {
    // The offset already includes the item's base offset. It counts from the start of the file, or
    // from the start of the idat payload when in_idat is set.
    std::uint64_t offset = 0, length = 0;
    bool in_idat = false;
};

// Only removed items have their extents listed, one pair for each extent, so an id can appear
// several times.
struct Locations {
    std::string rebuilt;  // the location list's payload without the items removed
    std::vector<std::pair<std::uint32_t, Extent>> extents;
};

// Serves both callers in one pass: metadata_items needs only the extents, without_metadata also
// the shortened list. Entries vary in size, so even those that stay must be walked to find the
// next one.
Locations read_locations(std::string_view iloc, const std::set<std::uint32_t>& removed) {
    Locations out;
    const auto version = read_be(iloc, 0, 1);
    const auto sizes = read_be(iloc, 4, 1), more = read_be(iloc, 5, 1);
    // The two bytes hold four field widths, one per nibble: sizes of 0x44 means 4-byte offsets and
    // 4-byte lengths. The index width counts only from version 1 on.
    const std::size_t offset_size = sizes >> 4, length_size = sizes & 15, base_size = more >> 4;
    const std::size_t index_size = version >= 1 ? (more & 15) : 0;
    std::size_t at = 6;
    // Version 2 widens the item ids along with the item count, so this width serves for both.
    const std::size_t count_bytes = version < 2 ? 2 : 4;
    const std::uint64_t count = read_be(iloc, at, count_bytes);
    at += count_bytes;
    std::string kept;
    std::uint64_t kept_count = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = at;
        auto id = static_cast<std::uint32_t>(read_be(iloc, at, count_bytes));
        at += count_bytes;
        std::uint64_t method = 0;
        if (version >= 1) method = read_be(iloc, at, 2) & 15, at += 2;
        at += 2;  // data reference index
        const std::uint64_t base = read_be(iloc, at, base_size);
        at += base_size;
        const std::uint64_t extents = read_be(iloc, at, 2);
        at += 2;
        for (std::uint64_t e = 0; e < extents; ++e) {
            at += index_size;
            std::uint64_t offset = read_be(iloc, at, offset_size);
            at += offset_size;
            std::uint64_t length = read_be(iloc, at, length_size);
            at += length_size;
            // Only items to be removed must have a definite extent; the others are copied whatever
            // their method. Throwing makes the caller give up rather than leave data behind or
            // zero the wrong bytes.
            if (removed.count(id)) {
                // An extent "to the end of the file", or one built from other items, cannot be told apart.
                if (length == 0 || method == 2) throw std::runtime_error("extensão de item indefinida");
                out.extents.push_back({id, {base + offset, length, method == 1}});
            }
        }
        if (!removed.count(id)) {
            // The entry is copied as it stands, which works because the field widths in the first
            // 6 bytes are carried over unchanged.
            kept.append(iloc.substr(entry, at - entry));
            ++kept_count;
        }
    }
    out.rebuilt = std::string(iloc.substr(0, 6));
    put_be(out.rebuilt, kept_count, count_bytes);
    out.rebuilt += kept;
    return out;
}

std::string rebuilt_item_info(std::string_view iinf, const std::set<std::uint32_t>& removed) {
    const auto version = read_be(iinf, 0, 1);
    const std::size_t first = version == 0 ? 6 : 8;
    std::string entries;
    std::uint64_t count = 0;
    for (const Box& infe : children(iinf, first)) {
        std::string_view e = contents(iinf, infe);
        // The version decides where the id ends, so it is read before the id: 2 bytes in version
        // 2, 4 in later ones. Older entries are kept, matching metadata_item_ids, which never
        // selects them.
        if (infe.type == "infe" && read_be(e, 0, 1) >= 2 &&
            removed.count(static_cast<std::uint32_t>(read_be(e, 4, read_be(e, 0, 1) == 2 ? 2 : 4))))
            continue;
        entries.append(iinf.substr(infe.start, infe.end - infe.start));
        ++count;
    }
    std::string out(iinf.substr(0, 4));
    // Writes the count in its original width, 2 or 4 bytes, since the version copied just before
    // tells readers which to expect.
    put_be(out, count, first - 4);
    return out + entries;
}

// References from a removed item go; a removed item is taken out of the
// targets of the others, and a reference left with none goes.
std::string rebuilt_references(std::string_view iref, const std::set<std::uint32_t>& removed) {
    // The version in the first byte sets the width of source and target ids alike; the target
    // count is 2 bytes in both cases.
    const std::size_t id_bytes = read_be(iref, 0, 1) == 0 ? 2 : 4;
    std::string out(iref.substr(0, 4));
    for (const Box& ref : children(iref, 4)) {
        std::string_view r = contents(iref, ref);
        auto from = static_cast<std::uint32_t>(read_be(r, 0, id_bytes));
        const std::uint64_t count = read_be(r, id_bytes, 2);
        if (removed.count(from)) continue;
        std::string targets;
        std::uint64_t kept = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            auto to = read_be(r, id_bytes + 2 + i * id_bytes, id_bytes);
            if (removed.count(static_cast<std::uint32_t>(to))) continue;
            put_be(targets, to, id_bytes);
            ++kept;
        }
        if (!kept) continue;
        std::string payload(r.substr(0, id_bytes));
        put_be(payload, kept, 2);
        out += box(ref.type, payload + targets);
    }
    return out;
}

std::string rebuilt_associations(std::string_view ipma, const std::set<std::uint32_t>& removed) {
    const auto version = read_be(ipma, 0, 1);
    // The lowest flag bit tells whether an association takes 2 bytes or 1.
    const bool wide = read_be(ipma, 3, 1) & 1;
    const std::size_t id_bytes = version < 1 ? 2 : 4;
    const std::uint64_t count = read_be(ipma, 4, 4);
    std::size_t at = 8;
    std::string kept;
    std::uint64_t kept_count = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = at;
        auto id = static_cast<std::uint32_t>(read_be(ipma, at, id_bytes));
        at += id_bytes;
        const std::uint64_t associations = read_be(ipma, at, 1);
        // With 2-byte ids, wide associations and a count of 3, an entry takes 2 + 1 + 6 = 9 bytes.
        // The check below is needed because the associations are skipped, not read.
        at += 1 + associations * (wide ? 2 : 1);
        if (at > ipma.size()) throw Truncated();
        if (removed.count(id)) continue;
        kept.append(ipma.substr(entry, at - entry));
        ++kept_count;
    }
    std::string out(ipma.substr(0, 4));
    put_be(out, kept_count, 4);
    return out + kept;
}

// Holds views into the file passed to parse, so that buffer must outlive it.
struct Parsed {
    Box meta;               // within the file
    std::string_view body;  // the metadata box's payload after its version and flags
    std::vector<std::pair<std::uint32_t, bool>> items;
};

std::optional<Parsed> parse(std::string_view file) {
    if (!is_heif(file)) return std::nullopt;
    for (const Box& b : children(file)) {
        if (b.type != "meta") continue;
        // The metadata box starts with 4 bytes of version and flags before its child boxes; min
        // keeps substr in range when the payload is shorter.
        Parsed p{b, contents(file, b).substr(std::min<std::size_t>(4, b.end - b.payload)), {}};
        for (const Box& c : children(p.body))
            if (c.type == "iinf") p.items = metadata_item_ids(contents(p.body, c));
        // Only the first top-level metadata box counts. The result is absent when there is none,
        // but present with an empty item list when the box names no EXIF or XMP.
        return p;
    }
    return std::nullopt;
}

}  // namespace

// Looks at the major brand alone, at bytes 8 to 11; the compatible brands after it are not
// consulted.
bool is_heif(std::string_view b) {
    return b.size() >= 12 && b.substr(4, 4) == "ftyp" &&
           std::find(std::begin(BRANDS), std::end(BRANDS), b.substr(8, 4)) != std::end(BRANDS);
}

std::optional<MetadataItems> metadata_items(std::string_view file) {
    try {
        auto parsed = parse(file);
        if (!parsed) return std::nullopt;
        std::set<std::uint32_t> ids;
        for (const auto& [id, exif] : parsed->items) ids.insert(id);
        MetadataItems found;
        std::string_view idat;
        std::optional<Locations> locations;
        // The data box may come before or after the location list, so extents are resolved only
        // once both have been seen.
        for (const Box& c : children(parsed->body)) {
            if (c.type == "idat") idat = contents(parsed->body, c);
            if (c.type == "iloc") locations = read_locations(contents(parsed->body, c), ids);
        }
        // Without a location list the result is empty rather than absent: the file was readable
        // but nothing could be located.
        if (!locations) return found;
        for (const auto& [id, exif] : parsed->items) {
            std::string data;
            for (const auto& [owner, e] : locations->extents) {
                if (owner != id) continue;
                std::string_view from = e.in_idat ? idat : file;
                // Comparing the length with what remains after the offset avoids a sum that could
                // overflow. One extent out of range discards the whole result.
                if (e.offset > from.size() || e.length > from.size() - e.offset) return std::nullopt;
                data.append(from.substr(e.offset, e.length));
            }
            if (!exif) {
                found.xmp.push_back(std::move(data));
                continue;
            }
            // A four-byte offset to the TIFF header, past "Exif\0\0" where a writer put it.
            std::uint64_t skip = read_be(data, 0, 4);
            // read_be has thrown for fewer than 4 bytes, so the subtraction can't wrap. A stored
            // offset of 6 makes the TIFF data start at byte 10.
            if (skip > data.size() - 4) return std::nullopt;
            found.exif.push_back(data.substr(4 + skip));
        }
        return found;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::optional<std::string> without_metadata(std::string_view file) {
    try {
        auto parsed = parse(file);
        if (!parsed) return std::nullopt;
        std::set<std::uint32_t> removed;
        for (const auto& [id, exif] : parsed->items) removed.insert(id);
        std::string out(file);
        // With nothing to remove the caller gets an unchanged copy, not an absent result.
        if (removed.empty()) return out;

        std::string body;
        std::vector<Extent> zeroed;
        std::size_t idat_at = 0;  // where the new idat's payload starts in the new body
        std::string_view idat;
        for (const Box& c : children(parsed->body)) {
            std::string_view payload = contents(parsed->body, c);
            if (c.type == "iinf") {
                body += box("iinf", rebuilt_item_info(payload, removed));
            } else if (c.type == "iloc") {
                Locations l = read_locations(payload, removed);
                for (const auto& [id, e] : l.extents) zeroed.push_back(e);
                body += box("iloc", l.rebuilt);
            } else if (c.type == "iref") {
                body += box("iref", rebuilt_references(payload, removed));
            } else if (c.type == "iprp") {
                std::string properties;
                // Only the association table is rebuilt. The properties themselves stay in place,
                // even ones no item uses any longer, because associations refer to them by
                // position.
                for (const Box& p : children(payload))
                    properties += p.type == "ipma" ? box("ipma", rebuilt_associations(contents(payload, p), removed))
                                                   : std::string(payload.substr(p.start, p.end - p.start));
                body += box("iprp", properties);
            } else {
                // Taken before the box is appended, so body.size() is where it will start; adding
                // its own header length, 8 or 16, gives the payload. The box is copied whole,
                // which keeps the other items' offsets into it valid.
                if (c.type == "idat") idat_at = body.size() + (c.payload - c.start), idat = payload;
                body.append(parsed->body.substr(c.start, c.end - c.start));
            }
        }
        std::string meta = box("meta", std::string(file.substr(parsed->meta.payload, 4)) + body);
        const std::size_t old_size = parsed->meta.end - parsed->meta.start;
        // The space left over must hold at least the 8-byte header of a free box. An old size of
        // 400 and a new one of 340 leave 60: a header and 52 zero bytes.
        if (meta.size() > old_size || old_size - meta.size() < 8) return std::nullopt;
        // Dropping the table entries only hides the items; their bytes are overwritten here. Data
        // in idat is cleared in the new box, because the old one is replaced below.
        for (const auto& e : zeroed) {
            if (e.in_idat) {
                if (e.offset > idat.size() || e.length > idat.size() - e.offset) return std::nullopt;
                // The metadata box's data, rewritten in the new box: 8 for its header, 4 for version and flags.
                std::fill_n(meta.begin() + static_cast<std::ptrdiff_t>(12 + idat_at + e.offset), e.length, '\0');
            } else {
                if (e.offset > out.size() || e.length > out.size() - e.offset) return std::nullopt;
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(e.offset), e.length, '\0');
            }
        }
        std::string gap = box("free", std::string(old_size - meta.size() - 8, '\0'));
        // Both sides of the replacement have the same size, so nothing after the metadata box
        // moves and the offsets in the rebuilt location list need no correction.
        out.replace(parsed->meta.start, old_size, meta + gap);
        return out;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace skarvelin::heif
