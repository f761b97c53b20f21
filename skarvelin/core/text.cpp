/*
 * Decodes UTF-8 into code points, works on those and encodes the result again. The local decoder
 * next sits under to_u32, length and prefix, so they agree on what one character is, a broken byte
 * counting as one. Functions that pass through to_u32 replace broken bytes with U+FFFD, while
 * prefix, ascii_lower, ends_with and join work on the bytes and keep them as they are. The number
 * helpers rest on to_chars and from_chars, which ignore the locale. No state is kept between
 * calls.
 */
#include "core/text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace skarvelin::text {

namespace {

// Returns the code point at `i` and advances; invalid bytes give U+FFFD and
// advance by one byte.
char32_t next(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // Smallest code point that needs this length. It exposes overlong forms: C0 AF decodes to
    // 0x2F, below 0x80, and is refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Must come before the loop, which reads up to len bytes. A text ending in E2 82 gives two
    // U+FFFD, one a byte.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            // Advances past the lead byte alone, so the byte that broke the sequence is read
            // afresh: C3 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        // Six bits a byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

}  // namespace

std::u32string to_u32(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(next(s, i));
    return out;
}

// Expects a code point up to U+10FFFF that is not a surrogate, as next returns; nothing is checked
// here. U+00E9 becomes C3 A9.
std::string to_utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) out += to_utf8(c);
    return out;
}

std::string sanitize_utf8(std::string_view bytes) { return to_utf8(to_u32(bytes)); }

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        next(s, i);
        ++n;
    }
    return n;
}

// Cuts between code points, never inside a valid one; a text shorter than count comes back whole.
std::string prefix(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < s.size(); ++n) next(s, i);
    return std::string(s.substr(0, i));
}

bool is_space(char32_t c) {
    // Unicode White_Space property.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view s) {
    std::u32string u = to_u32(s);
    // The range kept is [b, e). In a text of spaces alone b reaches e, the second loop does not
    // run and the result is empty.
    std::size_t b = 0, e = u.size();
    while (b < e && is_space(u[b])) ++b;
    while (e > b && is_space(u[e - 1])) --e;
    return to_utf8(std::u32string_view(u).substr(b, e - b));
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

std::string to_upper(std::string_view s) {
    std::u32string u = to_u32(s);
    // ICU's simple case mapping: the same in every locale and on every system.
    for (auto& c : u) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    return to_utf8(u);
}

std::string to_lower(std::string_view s) {
    std::u32string u = to_u32(s);
    // One code point maps to one, so the count of code points stays the same, though the bytes may
    // grow or shrink.
    for (auto& c : u) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return to_utf8(u);
}

// Bytes from 0x80 up are left alone, so multi-byte characters stay intact and "É" is not lowered.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ends_with(std::string_view text, std::string_view s) {
    return text.size() >= s.size() && text.substr(text.size() - s.size()) == s;
}

// High byte first, with no byte order mark. The result is bytes in a std::string and may hold
// zeros, so its size matters, not a terminator.
std::string utf16be(std::string_view utf8) {
    std::string out;
    for (char32_t c : to_u32(utf8)) {
        auto put = [&](char16_t unit) {
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        };
        if (c >= 0x10000) {
            // Surrogate pair: U+1F600 leaves v = 0xF600, whose upper ten bits give D83D and lower
            // ten DE00.
            char32_t v = c - 0x10000;
            put(static_cast<char16_t>(0xD800 + (v >> 10)));
            put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

namespace {

// U+200C and U+200D are not listed, so visible leaves these joiners in place.
bool is_hidden_format(char32_t c) {
    return c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

std::string before_control(std::string_view utf8) {
    std::u32string code_points = to_u32(sanitize_utf8(utf8));
    // Tab, line feed and DEL end the text too. The test is on code points: a stray byte 85 is
    // already U+FFFD here and does not stop it.
    auto end = std::find_if(code_points.begin(), code_points.end(),
                            [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
    return to_utf8(std::u32string_view(code_points.data(), static_cast<std::size_t>(end - code_points.begin())));
}

std::string visible(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : to_u32(sanitize_utf8(utf8))) {
        // The longest escape is six characters and the terminator, since the hidden characters all
        // lie below U+10000.
        char buf[12];
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            out += buf;
        } else if (is_hidden_format(c)) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += to_utf8(c);
        }
    }
    return out;
}

std::string fixed(double value, int decimals) {
    // Room for the 309 integer digits of the largest double, its sign, the point and some 200
    // decimals; what does not fit returns "nan".
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "nan";
    return std::string(buf, res.ptr);
}

double parse_decimal(std::string_view ascii) {
    double value = 0;
    const char* begin = ascii.data();
    // from_chars takes a minus but no plus sign, so the plus is skipped by hand.
    if (!ascii.empty() && ascii.front() == '+') ++begin;
    // Stops at the first character that is no part of the number: "16.4 mm" gives 16.4 and "16,4"
    // gives 16. Without a number, or out of range, value stays 0, so callers cannot tell that from
    // a real zero.
    std::from_chars(begin, ascii.data() + ascii.size(), value);
    return value;
}

char ascii_other_case(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

}  // namespace skarvelin::text
