#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skarvelin::testing {

// A file of the format of `extension`, made by ffmpeg with what a
// phone, a recorder or a music tagger leaves in it:
// - films (mp4, mov, 3gp) and m4a: an artist, a title, a comment naming a
//   user's folder and ffmpeg's place of filming, then, written by ExifTool,
//   QuickTime keys with GPS, the phone's make, model and software, a creation
//   date, XMP naming the author and header dates; m4a also a cover picture;
// - sound (mp3, flac, ogg, opus, wav, aiff): artist, title, album, comment
//   naming the folder, date, lyrics, genre, composer, copyright; a cover
//   picture in mp3 and flac; a broadcast chunk naming the recorder and its
//   serial in wav; an ID3 chunk beside AIFF's own text chunks.
// `seconds` long ("0.1" for the fuzzers' seeds).
std::string media_with_metadata(const std::string& extension, const std::string& seconds = "1");
// The mp4 above with a track of timed metadata, as action cameras record
// GPS: a GoPro "gpmd" track whose one sample, in a media data box of its
// own, holds coordinates, "Ana Souza" and the serial "SN-0042".
std::string film_with_timed_metadata();

// A one-second MP4 with one subtitle track (mov_text) showing `text`, as a
// drone writes its flight record or a person their captions.
std::string film_with_subtitles(const std::string& text);

// An MP3 encoded by the real LAME, as most MP3s people have are: the
// encoder's name and version in the first frame ("LAME3.100"), an ID3v2.3
// tag naming "Ana Souza" with a long comment, and an ID3v1 tag at the end.
std::string lame_mp3_with_tags();

// An audiobook (M4B) by ffmpeg: artist "Ana Souza", a title and two
// chapters, "Capítulo 1" and "Capítulo 2", in a chapter text track.
std::string audiobook_with_chapters();

// Boxes of the ISO media format, built by hand: a box around its payload, a
// full box (version 0 and `flags` before the payload), and a GoPro-style
// "gpmd" track of one sample at `sample_offset`, `sample_size` bytes long.
std::string be32(std::uint32_t v);
std::string box(const std::string& type, const std::string& payload);
std::string full_box(const std::string& type, const std::string& payload, std::uint32_t flags = 0);
std::string gpmd_track(std::uint32_t id, std::uint32_t sample_offset, std::uint32_t sample_size);
// Such a track around sample tables of one's own (stsc, stsz, stco…).
std::string gpmd_trak(std::uint32_t id, const std::string& tables);
// The same track as a fragmented film declares it: empty sample tables.
std::string gpmd_track_in_fragments(std::uint32_t id);
// A movie fragment of one track fragment for track `id`, whose one sample of
// `sample_size` bytes follows the fragment in a media data box.
std::string gpmd_fragment(std::uint32_t sequence, std::uint32_t id, std::uint32_t sample_size);

// A fragmented MP4 (ffmpeg's "-movflags frag_keyframe+empty_moov"), its
// movie box naming "Ana Souza", with a GoPro-style track whose one sample
// lives in a movie fragment of its own at the end and holds coordinates,
// "Ana Souza" and the serial "SN-0042".
std::string fragmented_film_with_timed_metadata();

// The values those files hide, each of which a cleaning must remove.
const std::vector<std::string>& HIDDEN_MEDIA_VALUES();

// What cleaning must leave identical: for films, every compressed audio and
// video packet of the streams that are not attached pictures (ffmpeg's
// framemd5); for sound, the decoded samples (ffmpeg's md5 of the PCM).
std::string media_fingerprint(const std::filesystem::path& file);

}  // namespace skarvelin::testing
