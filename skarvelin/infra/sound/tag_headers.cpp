#include "infra/sound/tag_headers.hpp"

#include <string_view>

#include "infra/formats/byte_order.hpp"
#include "infra/formats/read_at.hpp"

namespace skarvelin::sound {

namespace {

unsigned byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Where the ID3v2 tags at the start of the file end (several may follow each
// other), or nothing when one runs past the end.
std::optional<std::uint64_t> after_id3v2(std::istream& in, std::uint64_t size) {
    std::uint64_t at = 0;
    for (;;) {
        std::string head = read_at(in, at, 10);
        if (head.size() < 10 || !head.starts_with("ID3")) return at;
        // The length is four 7-bit bytes, the header and a footer not counted.
        std::uint64_t length = std::uint64_t(byte(head, 6) & 0x7F) << 21 | (byte(head, 7) & 0x7F) << 14 |
                               (byte(head, 8) & 0x7F) << 7 | (byte(head, 9) & 0x7F);
        length += 10 + (byte(head, 5) & 0x10 ? 10 : 0);
        if (length > size - at) return std::nullopt;
        at += length;
    }
}

std::optional<std::string> flac_blocks(std::istream& in, std::uint64_t at, std::uint64_t size) {
    if (read_at(in, at, 4) != "fLaC") return std::nullopt;  // no FLAC: TagLib says it is unreadable
    at += 4;
    for (;;) {
        std::string head = read_at(in, at, 4);
        if (head.size() < 4) return "bloco de metadados FLAC cortado";
        std::uint64_t length = byte_order::big(head, 1, 3);
        if (length > size - at - 4) return "bloco de metadados FLAC além do fim";
        at += 4 + length;
        if (byte(head, 0) & 0x80) return std::nullopt;  // the last block
    }
}

// An Ogg stream's first packets are its headers: identification and
// comments (Vorbis adds its codebooks). They must end within the file.
std::optional<std::string> ogg_headers(std::istream& in, std::uint64_t size) {
    constexpr std::size_t PAGE_HEADER = 27;
    std::uint64_t at = 0;
    std::optional<std::string> serial;
    int needed = 2, done = 0;
    while (done < needed) {
        std::string head = read_at(in, at, PAGE_HEADER);
        if (head.size() < PAGE_HEADER) return "cabeçalhos Ogg cortados";
        if (!head.starts_with("OggS")) return "página Ogg ilegível";
        const std::size_t segments = byte(head, 26);
        std::string table = read_at(in, at + PAGE_HEADER, segments);
        if (table.size() < segments) return "página Ogg cortada";
        std::uint64_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += byte(table, i);
        const std::uint64_t length = PAGE_HEADER + segments + body;
        if (length > size - at) return "página Ogg cortada";
        // Only the first logical stream counts: it is the one the file's
        // type names; other streams' pages are passed over.
        std::string page_serial = head.substr(14, 4);
        if (!serial) {
            serial = page_serial;
            if (read_at(in, at + PAGE_HEADER + segments, 7) == std::string_view("\x01vorbis", 7)) needed = 3;
        }
        if (page_serial == *serial)
            for (std::size_t i = 0; i < segments; ++i) done += byte(table, i) < 255;
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> cut_inside_tags(std::istream& in, std::uint64_t size, Format format) {
    switch (format) {
        case Format::MP3: {
            if (!after_id3v2(in, size)) return "etiqueta ID3v2 além do fim";
            return std::nullopt;
        }
        case Format::FLAC: {
            auto start = after_id3v2(in, size);
            if (!start) return "etiqueta ID3v2 além do fim";
            return flac_blocks(in, *start, size);
        }
        case Format::OGG:
        case Format::OPUS:
            return ogg_headers(in, size);
        default:
            return std::nullopt;
    }
}

}  // namespace skarvelin::sound
