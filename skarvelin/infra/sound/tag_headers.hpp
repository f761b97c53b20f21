#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "core/models.hpp"

namespace skarvelin::sound {

// Whether a stream of frames (MP3, FLAC, Ogg Vorbis, Opus) ends inside the
// part that holds its tags: an ID3v2 tag longer than the file, a FLAC
// metadata block past the end, an Ogg stream cut before its comment header
// is whole. TagLib opens such a file and saves it with the tag's remains
// still in the bytes it did not understand. A stream cut among its audio
// frames is a shorter recording, not this. Only the headers are read: the
// walk stops where the tags end, whatever the file's length.
// Returns why the file is damaged, or nothing when its tags are whole.
std::optional<std::string> cut_inside_tags(std::istream& in, std::uint64_t size, Format format);

}  // namespace skarvelin::sound
