#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin::movie {

// What the top-level boxes of a QuickTime or ISO media file say of it: every
// box fits in the file and one of them is the movie box that indexes the
// samples (Whole), a box runs past the end (CutShort), or no movie box is
// there (NoMovie). ExifTool's writer rewrites such files without a word.
enum class Layout { Whole, CutShort, NoMovie };

// Reads only the box headers of `in`, a file of `size` bytes.
Layout top_level_layout(std::istream& in, std::uint64_t size);

// Where a whole file's movie box lies: its offset and size, header included.
struct Range {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool operator==(const Range&) const = default;
};
std::optional<Range> movie_box(std::istream& in, std::uint64_t size);

// A track that holds timed metadata rather than sound or pictures: GoPro's
// GPS and sensor stream (gpmd), Google's camera motion (camm), Apple's
// metadata boxes (mebx), any track whose handler is "meta". Where its box lies
// within the movie box, and where each of its samples lies in the file.
struct TimedTrack {
    std::uint32_t id = 0;
    std::string format;  // the sample entry's four characters
    Range box;           // relative to the start of the movie box
    std::vector<Range> samples;
};

// The timed-metadata tracks of a movie box held in memory. Throws
// std::runtime_error when a track's tables contradict each other or point
// outside a file of `file_size` bytes.
std::vector<TimedTrack> timed_metadata_tracks(std::string_view moov, std::uint64_t file_size);

}  // namespace skarvelin::movie
