#include "infra/movie/movie_boxes.hpp"

#include <string_view>

namespace skarvelin::movie {

namespace {

std::uint64_t big_endian(const unsigned char* b, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
}

}  // namespace

Layout top_level_layout(std::istream& in, std::uint64_t size) {
    bool movie = false;
    std::uint64_t at = 0;
    // Fewer bytes than a box header at the end are padding some writers leave.
    while (size - at >= 8) {
        unsigned char head[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(head), 8)) return Layout::CutShort;
        std::uint64_t length = big_endian(head, 4);
        std::uint64_t header = 8;
        if (length == 1) {
            if (size - at < 16 || !in.read(reinterpret_cast<char*>(head + 8), 8)) return Layout::CutShort;
            length = big_endian(head + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;  // the last box runs to the end of the file
        }
        if (length < header) return Layout::CutShort;
        if (length > size - at) return Layout::CutShort;
        movie = movie || std::string_view(reinterpret_cast<const char*>(head + 4), 4) == "moov";
        at += length;
    }
    return movie ? Layout::Whole : Layout::NoMovie;
}

}  // namespace skarvelin::movie
