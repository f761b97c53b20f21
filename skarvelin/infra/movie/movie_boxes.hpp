#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin::movie {

// What the top-level boxes of a QuickTime or ISO media file say of it: every
// box fits in the file and one of them is the movie box that indexes the
// samples (Whole), a box runs past the end (CutShort), or no movie box is
// there (NoMovie). ExifTool's writer rewrites such files without a word.
enum class Layout { Whole, CutShort, NoMovie };

// Where something lies in the file: its offset and size, header included.
struct Range {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool operator==(const Range&) const = default;
};

// One box at the top level: where it lies and its first bytes (up to 32:
// the header and what tells a vendor box apart).
struct TopBox {
    Range range;
    std::string head;
};

// The top-level boxes of `in`, a file of `size` bytes, read in one pass over
// their headers only; `boxes` holds those read before a fault, all of them
// when the layout is Whole.
struct TopLevel {
    Layout layout = Layout::NoMovie;
    std::vector<TopBox> boxes;
    std::optional<Range> movie;  // the movie box of a Whole file
};
TopLevel read_top_level(std::istream& in, std::uint64_t size);

// The box at the top level written with size 0 ("to the end of the file"),
// if there is one other than the media data: some readers stop there.
std::optional<Range> open_ended_box(std::istream& in, std::uint64_t size);

// Writes to `out` a stand-in of the file for such readers: the same boxes at
// the same offsets, the open-ended one with its size written out, and the
// media data's contents left as a hole (they are read for no tag).
void write_reading_copy(std::istream& in, std::uint64_t size, std::ostream& out);

// A track that holds timed metadata rather than sound or pictures: GoPro's
// GPS and sensor stream (gpmd), Google's camera motion (camm), Apple's
// metadata boxes (mebx), any track whose handler is "meta". Where its box lies
// within the movie box, and where each of its samples lies in the file.
struct TimedTrack {
    std::uint32_t id = 0;
    std::string format;  // the sample entry's four characters
    Range box;           // relative to the start of the movie box
    // Where its samples lie in the file, samples that follow each other
    // joined into one range, and how many there are.
    std::vector<Range> samples;
    std::uint64_t sample_count = 0;
};

// The first bytes of a sample, read from the file; empty when unreadable.
using SampleReader = std::function<std::string(const Range&)>;

// True when a subtitle sample is a drone's flight record rather than words to
// show: DJI writes the camera settings and the position of every frame as a
// subtitle track ("GPS (-43.2, -22.9, 19)", "[latitude: -22.9]").
bool is_flight_record(std::string_view sample);

// The timed-metadata tracks of a movie box held in memory; with `read`, also
// the subtitle tracks whose first sample is a flight record. Throws
// std::runtime_error when a track's tables contradict each other or point
// outside a file of `file_size` bytes.
std::vector<TimedTrack> timed_metadata_tracks(std::string_view moov, std::uint64_t file_size,
                                              const SampleReader& read = {});

// A stretch of the movie box to write over, relative to its start: with
// zeros, after `header` (the box's own header, renamed "free") if any.
struct Patch {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string header;
    bool operator==(const Patch&) const = default;
};

// What cleaning writes over in a movie box held in memory, none of which
// moves a byte: every metadata box of the movie and of its tracks (user data,
// metadata with its keys and item lists, vendor and XMP boxes, but not a 360°
// film's spherical description) becomes a free box of the same size with
// zeros inside; what free boxes held is zeroed; the creation and modification
// dates of the movie, track and media headers, which the format requires,
// become zero. Throws std::runtime_error as timed_metadata_tracks does.
std::vector<Patch> metadata_patches(std::string_view moov);

// Every track's sample tables, checked against a file of `file_size` bytes:
// each chunk of samples lies in the file (a film whose offsets leave it does
// not play, whatever its boxes say). Tracks whose data lies in other files
// are passed over. Throws std::runtime_error as timed_metadata_tracks does.
void check_sample_tables(std::string_view moov, std::uint64_t file_size);

// Whether a track's samples are encrypted: a film bought from a store
// (iTunes' "drms"/"drmi", whose protection boxes name the buyer) or under
// common encryption ("encv"/"enca"). Such a film cannot be rewritten by
// anyone but its seller. Throws std::runtime_error as the readers above.
bool is_protected(std::string_view moov);

// Fragmented films (phones in some modes, live recordings, what
// "-movflags frag_keyframe" writes) keep their samples in movie fragments:
// a "moof" box per stretch of time, whose track fragments ("traf") list
// runs of samples ("trun") in the media data that follows. The default
// sample size of each track's fragments, from the movie box's "trex".
std::map<std::uint32_t, std::uint32_t> fragment_sample_sizes(std::string_view moov);

// What one movie fragment held in memory (`offset`: where it lies in a file
// of `file_size` bytes) holds of the tracks `removed`: where each of their
// samples lies in the file, and what cleaning writes over in the fragment
// (relative to its start): their track fragments become free boxes, and so
// does every metadata box inside it. Throws std::runtime_error when a table
// runs past its box or a sample past the file.
struct Fragment {
    std::map<std::uint32_t, std::vector<Range>> samples;  // joined as a track's are
    std::map<std::uint32_t, std::uint64_t> counts;
    std::vector<Patch> patches;
};
Fragment read_fragment(std::string_view moof, std::uint64_t offset, std::uint64_t file_size,
                       const std::set<std::uint32_t>& removed, const std::map<std::uint32_t, std::uint32_t>& sizes);

// The index of fragments ("mfra") lists each track's fragments by time: the
// lists of the tracks `removed` become free boxes.
std::vector<Patch> fragment_index_patches(std::string_view mfra, const std::set<std::uint32_t>& removed);

// The same for a box at the top level of the file, given its header bytes:
// a metadata, XMP or vendor box becomes a free box of zeros, a free box is
// zeroed, any other box is left (nullopt).
std::optional<Patch> top_level_patch(std::string_view header, std::uint64_t offset, std::uint64_t length);

}  // namespace skarvelin::movie
