/*
 * Turns raw metadata values into the short one-line text that is shown, and tag names and GPS
 * positions into readable forms. Lists and maps recurse: the visitor calls display for each
 * element, and display calls the visitor. The last three functions add a place to a value as a
 * suffix and take the two apart again, so they must agree on its exact form.
 */
#include "core/display.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

std::string integral_real(double d) {
    if (d == 0) return "0";  // negative zero too
    return text::fixed(d, 0);
}

std::string plain_text(const RawValue& value);

// Nested elements go through display, so each is put on one line, trimmed and cut before it is
// joined, and the joined text is then cut again. A list of a and b gives "a, b"; a map gives "x:
// 1; y: 2".
struct PlainVisitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(double d) const {
        // Whole numbers lose their fraction, 3.0 becoming "3". The finite test comes first because
        // infinity equals its own truncation.
        if (std::isfinite(d) && d == std::trunc(d)) return integral_real(d);
        return format_real(d);
    }
    std::string operator()(const RawList& list) const {
        std::string out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += ", ";
            out += display(list[i]);
        }
        return out;
    }
    std::string operator()(const RawMap& map) const {
        std::string out;
        for (std::size_t i = 0; i < map.size(); ++i) {
            if (i) out += "; ";
            out += map[i].first + ": " + display(map[i].second);
        }
        return out;
    }
};

std::string plain_text(const RawValue& value) { return std::visit(PlainVisitor{}, value.v); }

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Groups are degrees, minutes, seconds and hemisphere letter. Minutes and seconds may be missing,
// so their groups must be tested before use.
const Regex& gps_re() {
    static const Regex re(R"((\d+(?:\.\d+)?)\s*deg\s*(\d+(?:\.\d+)?)?'?\s*(\d+(?:\.\d+)?)?"?\s*([NSEW]))",
                          Regex::Options{true});
    return re;
}

// Matched numbers may hold any Unicode decimal digit; strtod needs ASCII.
double to_number(const std::string& digits) {
    static const Regex one_digit(R"(^\d$)");
    std::string ascii;
    for (char32_t c : text::to_u32(digits)) {
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            continue;
        }
        // Decimal digits come in runs of ten starting at the digit zero.
        char32_t start = c;
        while (start > 0 && one_digit.search(text::to_utf8(start - 1))) --start;
        // Walking back finds the zero of the run: U+0663 reaches U+0660 and gives 3. Some runs
        // touch, as the mathematical digits from U+1D7CE do, so the walk may pass several zeros;
        // the remainder corrects that, U+1D7D9 being 11 away and giving 1.
        ascii += static_cast<char>('0' + (c - start) % 10);
    }
    return text::parse_decimal(ascii);
}

}  // namespace

// Writes the shortest digits that read back as the same double, always with a fraction or an
// exponent. The digits come from the scientific form and the decimal point is then placed by hand.
std::string format_real(double d) {
    if (!std::isfinite(d)) return std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci looks like "-1.2345e-05": split sign, digits and exponent.
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    auto e = sci.find('e');
    int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    std::string out;
    if (std::fabs(d) >= 0.0001) {
        // 0.05 has digits "5" and point -1, giving "0." + "0" + "5". 1200 has digits "12" and
        // point 4, so two zeros and ".0" follow. 1234.5 has point 4 inside "12345" and is split
        // there.
        int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, point) + "." + digits.substr(point);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        // The exponent has at least two digits: 0.00001234 gives "1.234e-05".
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return negative ? "-" + out : out;
}

std::string display(const RawValue& value) {
    std::string s = plain_text(value);
    std::string one_line;
    one_line.reserve(s.size());
    // Replacing single bytes cannot damage UTF-8, where CR and LF never occur inside a longer
    // character. It precedes the trim so that line breaks at the ends vanish too.
    for (char c : s) one_line += (c == '\r' || c == '\n') ? ' ' : c;
    std::string trimmed = text::trim(one_line);
    // One place is kept for the ellipsis, so the result never exceeds MAX_DISPLAY.
    if (text::length(trimmed) > MAX_DISPLAY) return text::prefix(trimmed, MAX_DISPLAY - 1) + "…";
    return trimmed;
}

// Splits only where a capital follows a lower-case letter or digit: "CreateDate" becomes "Create
// Date", while "GPSLatitude" stays whole because its capitals run together.
std::string humanize_tag(std::string_view raw_tag) {
    const std::string name = bare(raw_tag);
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && is_ascii_upper(name[i]) && is_ascii_lower_or_digit(name[i - 1])) out += ' ';
        out += name[i];
    }
    return out;
}

// Needs two coordinates and ignores further ones; a missing value reads as empty text and gives
// nothing. South and west turn negative: 48 deg 51' 30" N, 2 deg 21' 0" W gives "48.858333,
// -2.350000".
std::optional<std::string> format_gps(const std::optional<std::string>& value) {
    std::string subject = value.value_or("");
    auto matches = gps_re().find_all(subject);
    if (matches.size() < 2) return std::nullopt;
    std::string out;
    for (int i = 0; i < 2; ++i) {
        const auto& g = matches[i].groups;
        double degrees = to_number(*g[0]);
        double minutes = g[1] ? to_number(*g[1]) : 0.0;
        double seconds = g[2] ? to_number(*g[2]) : 0.0;
        double decimal = degrees + minutes / 60 + seconds / 3600;
        char ref = (*g[3])[0];
        if (ref == 'S' || ref == 's' || ref == 'W' || ref == 'w') decimal = -decimal;
        if (i) out += ", ";
        out += text::fixed(decimal, 6);
    }
    return out;
}

namespace {
constexpr std::string_view PLACE_OPEN = " (em ";
}

std::string located(std::string_view value, std::string_view where) {
    return std::string(value) + std::string(PLACE_OPEN) + std::string(where) + ")";
}

// Searches from the end, so a value that itself holds the opening text keeps it. The result is a
// view into item and must not outlive its text.
std::string_view unlocated(std::string_view item) {
    auto at = item.rfind(PLACE_OPEN);
    if (at == std::string_view::npos || !item.ends_with(')')) return item;
    return item.substr(0, at);
}

// Equal sizes mean that no place was cut off. For "Ana (em capa)" the value takes 3 characters and
// the opening 5, so the place starts at 8 and the final 1 drops the parenthesis.
std::string_view place_of(std::string_view item) {
    std::string_view value = unlocated(item);
    if (value.size() == item.size()) return {};
    return item.substr(value.size() + PLACE_OPEN.size(), item.size() - value.size() - PLACE_OPEN.size() - 1);
}

}  // namespace skarvelin
