#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <string>

namespace skarvelin {

// Up to `n` bytes of `in` at `at`; fewer where the file ends. Readers of
// formats check what they got, never what they asked for.
inline std::string read_at(std::istream& in, std::uint64_t at, std::size_t n) {
    std::string bytes(n, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace skarvelin
