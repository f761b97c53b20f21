// The film handler's production path on arbitrary bytes: our own walk of the
// boxes and sample tables (movie and fragments) and our own rewrite. Every
// input is cleaned or refused with the system's errors; a cleaned film is
// one the handler cleans again to the same bytes; the stand-in ExifTool
// reads of a film whose last box runs to the end is looked for too.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "fuzz_input.hpp"
#include "infra/movie/movie_boxes.hpp"
#include "infra/movie/movie_handler.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile scratch(".mp4");
    static MovieHandler handler;
    static fuzz::ScratchFile stand_in(".stand-in.mp4");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (movie::open_ended_box(in, size)) {
        // The stand-in ExifTool reads has the film's length, box for box.
        std::ofstream out(stand_in.path(), std::ios::binary | std::ios::trunc);
        movie::write_reading_copy(in, size, out);
        out.close();
        if (out.good() && std::filesystem::file_size(stand_in.path()) != size) __builtin_trap();
    }
    try {
        handler.inspect(scratch.write(data, size));
    } catch (const SkarvelinError&) {}
    try {
        fuzz::strip_twice_alike(handler, scratch.write(data, size), Format::MP4);
    } catch (const SkarvelinError&) {}
    return 0;
}
