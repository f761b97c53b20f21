// The sound handler's production path (TagLib, behind our own chunk check)
// and the film handler's box check and track tables on arbitrary bytes: every input is
// cleaned or refused with the system's errors, and a cleaned file is one the
// handler cleans again to the same bytes.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "fuzz_input.hpp"
#include "infra/movie/movie_boxes.hpp"
#include "infra/sound/sound_handler.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile scratch(".som");
    static SoundHandler handler;
    std::istringstream boxes(std::string(reinterpret_cast<const char*>(data), size));
    movie::read_top_level(boxes, size);
    try {
        std::string_view moov(reinterpret_cast<const char*>(data), size);
        // Samples are read from the input itself, as far as it goes.
        auto read = [&](const movie::Range& r) {
            if (r.offset >= moov.size()) return std::string();
            return std::string(moov.substr(static_cast<std::size_t>(r.offset),
                                           static_cast<std::size_t>(std::min<std::uint64_t>(r.size, 1024))));
        };
        movie::timed_metadata_tracks(moov, 1u << 20, read);
        movie::metadata_patches(moov);
    } catch (const std::runtime_error&) {}
    // The same bytes as a movie fragment and as an index of fragments.
    try {
        std::string_view box(reinterpret_cast<const char*>(data), size);
        movie::read_fragment(box, 0, 1u << 20, {1, 2, 9}, {{1, 16}});
    } catch (const std::runtime_error&) {}
    try {
        movie::fragment_index_patches(std::string_view(reinterpret_cast<const char*>(data), size), {1, 9});
    } catch (const std::runtime_error&) {}
    for (Format format : {Format::MP3, Format::FLAC, Format::OGG, Format::OPUS, Format::WAV, Format::AIFF}) {
        try {
            fuzz::strip_twice_alike(handler, scratch.write(data, size), format);
        } catch (const SkarvelinError&) {}
    }
    return 0;
}
