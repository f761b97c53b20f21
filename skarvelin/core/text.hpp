#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8 helpers. Texts are counted in code points and compared by code point;
// byte-wise comparison of valid UTF-8 already orders by code point.
namespace skarvelin::text {

std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);
std::string to_utf8(char32_t code_point);

// Decodes bytes as UTF-8, turning every invalid sequence into U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

std::size_t length(std::string_view utf8);
// The first `count` code points.
std::string prefix(std::string_view utf8, std::size_t count);

bool is_space(char32_t c);
std::string trim(std::string_view utf8);
bool is_blank(std::string_view utf8);

std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);
std::string ascii_lower(std::string_view text);

bool ends_with(std::string_view text, std::string_view suffix);

std::string utf16be(std::string_view utf8);

// A number with a fixed count of decimals and always a point ("16.4"), and a
// number read from ASCII digits with a point: neither follows the process
// locale, which the desktop sets from the environment (a comma in pt_BR).
std::string fixed(double value, int decimals);
double parse_decimal(std::string_view ascii);

// ASCII letters only, whatever the locale (in Turkish "i" is not "I"'s lower case).
char ascii_other_case(char c);

// The text with every character that could steer a terminal or reorder what
// is shown made visible: C0 and C1 controls and DEL as "\x1b", line and
// paragraph separators and bidirectional or invisible format characters as
// "\u202e". Invalid bytes become U+FFFD. Printable text is unchanged.
std::string visible(std::string_view utf8);
// The text before its first C0 or C1 control character: a name read from a
// fixed-size binary field, where what follows is the field's other bytes.
std::string before_control(std::string_view utf8);

std::string join(const std::vector<std::string>& items, std::string_view separator = ", ");

}  // namespace skarvelin::text
