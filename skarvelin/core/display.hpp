#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models.hpp"

namespace skarvelin {

inline constexpr std::size_t MAX_DISPLAY = 500;

// The one-line, trimmed, at most 500-character text shown for a value.
std::string display(const RawValue& value);
// A real number as its shortest round-trip text (positional from 0.0001 up,
// exponent form below with at least two exponent digits).
std::string format_real(double value);
// The label of an unknown tag: "XMP-xmp:CreatorTool" -> "Creator Tool".
std::string humanize_tag(std::string_view raw_tag);
// A value found inside a document with the place it was found:
// "ana@empresa.com (em word/people.xml)". `unlocated` gives the value back.
std::string located(std::string_view value, std::string_view where);
std::string_view unlocated(std::string_view item);
// The place of such an item ("word/people.xml"), empty when it names none.
std::string_view place_of(std::string_view item);
// Two degree/minute/second coordinates as decimal degrees, or absent.
std::optional<std::string> format_gps(const std::optional<std::string>& value);

}  // namespace skarvelin
