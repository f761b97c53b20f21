/*
 * Cuts a JPEG into segments and scan data in file order, and sorts each segment by what a viewer
 * needs of it. The walk alternates between two states: reading marker segments, and running
 * through entropy-coded bytes after an SOS until the next real marker. All views handed out point
 * into the caller's bytes, which must outlive them.
 */
#include "infra/images/jpeg_segments.hpp"

#include "infra/images/tiff_directory.hpp"

namespace skarvelin::jpeg {

namespace {

unsigned byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool is_sofn(unsigned m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Markers a decoder needs, by number (application segments by their signature).
bool rendering_marker(unsigned m) {
    return is_sofn(m) || m == 0xC4 /* DHT */ || m == 0xCC /* DAC */ || m == 0xDB /* DQT */ || m == 0xDD /* DRI */ ||
           m == 0xDA /* SOS */ || (m >= 0xD0 && m <= 0xD7) /* RSTn */ || m == 0xDC /* DNL */ || m == 0xDF /* EXP */ ||
           m == 0xD9 /* EOI */;
}

constexpr std::string_view JFIF = std::string_view("JFIF\0", 5);
constexpr std::string_view ICC = std::string_view("ICC_PROFILE\0", 12);

}  // namespace

bool is_jpeg(std::string_view b) {
    return b.size() >= 3 && byte_at(b, 0) == 0xFF && byte_at(b, 1) == 0xD8 && byte_at(b, 2) == 0xFF;
}

// Callbacks run during the walk, so a false result can follow segments already handed out;
// strip_jpeg drops what it gathered then. Bytes after EOI are not looked at.
bool walk(std::string_view b, const std::function<void(const Segment&)>& on_segment,
          const std::function<void(std::string_view)>& on_data) {
    if (!is_jpeg(b)) return false;
    std::size_t pos = 2;
    bool in_scan = false;
    while (pos < b.size()) {
        if (in_scan) {
            std::size_t start = pos;
            while (pos + 1 < b.size()) {
                if (byte_at(b, pos) == 0xFF) {
                    unsigned next = byte_at(b, pos + 1);
                    // FF 00 is a stuffed data byte, D0 to D7 are restarts and FF FF is fill: all
                    // stay in the scan data.
                    if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
                }
                ++pos;
            }
            if (pos + 1 >= b.size()) return false;
            on_data(b.substr(start, pos - start));
            in_scan = false;
            continue;
        }
        if (byte_at(b, pos) != 0xFF) return false;
        std::size_t start = pos;
        while (pos < b.size() && byte_at(b, pos) == 0xFF) ++pos;
        if (pos >= b.size()) return false;
        unsigned marker = byte_at(b, pos++);
        if (marker == 0xD9) {
            on_segment(Segment{marker, {}, b.substr(start, pos - start)});
            return true;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            on_segment(Segment{marker, {}, b.substr(start, pos - start)});
            continue;
        }
        if (pos + 2 > b.size()) return false;
        std::size_t length = byte_at(b, pos) << 8 | byte_at(b, pos + 1);
        // The length counts its own two bytes: 16 means 14 bytes of payload, and under 2 is
        // impossible.
        if (length < 2 || pos + length > b.size()) return false;
        on_segment(Segment{marker, b.substr(pos + 2, length - 2), b.substr(start, pos + length - start)});
        pos += length;
        if (marker == 0xDA) in_scan = true;
    }
    return false;
}

Role role(const Segment& s) {
    if (rendering_marker(s.marker)) return Role::Rendering;
    if (s.marker == 0xE2 && s.payload.substr(0, ICC.size()) == ICC) return Role::Rendering;
    if (s.marker == 0xEE && s.payload.substr(0, 5) == "Adobe") return Role::Rendering;
    // 14 bytes are the fixed JFIF header: 5 of name, 2 of version, 1 of units, 4 of densities, 2
    // of thumbnail size. A shorter one falls through to Metadata.
    if (s.marker == 0xE0 && s.payload.substr(0, JFIF.size()) == JFIF && s.payload.size() >= 14) return Role::Jfif;
    if (s.marker == 0xE1 && tiff::orientation_only(s.payload)) return Role::Orientation;
    return Role::Metadata;
}

bool jfif_has_thumbnail(const Segment& s) { return role(s) == Role::Jfif && s.payload.size() > 14; }

}  // namespace skarvelin::jpeg
