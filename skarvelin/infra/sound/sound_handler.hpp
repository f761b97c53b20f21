#pragma once

#include "core/ports/format_handler.hpp"

namespace skarvelin {

// Sound files with tagging systems of their own (MP3, FLAC, Ogg Vorbis, Opus,
// WAV, AIFF), cleaned through TagLib, the library made for these tags: ID3v1,
// ID3v2 with its pictures and private frames, APE, Vorbis comments and FLAC
// pictures go; in WAV and AIFF every chunk but those that make the sound
// (format, samples, cue points, loops) goes. Audio frames are not rewritten.
class SoundHandler : public FormatHandler {
public:
    SoundHandler();

    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // Nothing beyond what ExifTool reads.
    RawTags inspect(const Path& path) const override;
    // A sound file keeps metadata only where ExifTool reads it.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;

private:
    static void strip_in_place(const Path& path, Format format, const std::string& shown);
};

}  // namespace skarvelin
