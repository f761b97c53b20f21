#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Numbers as file formats store them: `width` bytes (1 to 8) at `at`, the
// most significant first (big-endian: ISO media, PNG, AIFF, JPEG) or last
// (little-endian: RIFF, ZIP, most TIFFs). Each reader checks that the bytes
// are there before it asks, by its own rule (an error, a zero, a refusal).
namespace skarvelin::byte_order {

inline std::uint64_t big(std::string_view b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

inline std::uint64_t little(std::string_view b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace skarvelin::byte_order
