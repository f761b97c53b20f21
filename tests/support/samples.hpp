#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/models.hpp"

namespace skarvelin::testing {

// One file of a format of the rows, carrying metadata its policy removes.
struct FormatSample {
    Format format;
    std::string name;                   // "foto.jpg": the name it is written under
    std::function<std::string()> make;  // made at test time by the real tools
    // A stream of frames (MP3, FLAC, Ogg): cut in half it is a shorter
    // recording every player plays, not a damaged file.
    bool frames = false;
};

// One sample of every format, in the order of the rows: the contract test,
// the window's flows and the benchmarks each run them all. A format added
// to the rows adds its sample here.
const std::vector<FormatSample>& EVERY_FORMAT_SAMPLE();

// How a test names a sample it runs: by its file name.
inline void PrintTo(const FormatSample& s, std::ostream* os) { *os << s.name; }

}  // namespace skarvelin::testing
