#pragma once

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
// The values those files hide, each of which a cleaning must remove.
const std::vector<std::string>& HIDDEN_MEDIA_VALUES();

// What cleaning must leave identical: for films, every compressed audio and
// video packet of the streams that are not attached pictures (ffmpeg's
// framemd5); for sound, the decoded samples (ffmpeg's md5 of the PCM).
std::string media_fingerprint(const std::filesystem::path& file);

}  // namespace skarvelin::testing
