#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models.hpp"

// The sound formats of this family, one row each: a new format TagLib reads
// is its row here and its row among the formats.
namespace skarvelin::sound {

// How a format's tags leave the copy.
enum class Rewrite {
    TagLib,  // TagLib removes them where they lie
    Chunks,  // the chunks the sound needs are copied into a new file (WAV, AIFF)
};

struct SoundFormat {
    Format format;
    // Told from the file's first 64 bytes.
    bool (*sniff)(std::string_view head);
    Rewrite rewrite;
    // For TagLib's formats: `strip` removes every tag from the file at `name`
    // and saves it; `check` refuses (DamagedFileError) a file TagLib cannot
    // read, as the analysis must refuse what the cleaning would.
    void (*strip)(const char* name, const std::string& shown);
    void (*check)(const char* name, const std::string& shown);
    // The copy must begin with a tag header: an MP3 whose first bytes are not
    // a frame is found to hold no sound otherwise.
    bool tag_header_first;
};

// In the order their sniffers are asked; the last, MP3, takes any file the
// others do not (an MP3 may begin with a tag, a frame or a few stray bytes).
const std::vector<SoundFormat>& SOUND_FORMATS();

// The row of `format`; throws UnsupportedFormatError for a format of no row.
const SoundFormat& sound_format(Format format);
// The row whose sniffer takes these first bytes.
const SoundFormat& sound_format_of(std::string_view head);

}  // namespace skarvelin::sound
