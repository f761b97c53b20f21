/*
 * Recognises a sound file's format from its first bytes and supplies the TagLib routines that
 * strip or check it. A table ties each format to its sniffer, its way of rewriting and those two
 * functions, and the lookups at the end return references into it. Strip functions open the file,
 * refuse one that is unreadable or read-only, then remove the tags and save; check functions only
 * read. Failures leave as exceptions carrying `shown`, the name meant for the user.
 */
#include "infra/sound/sound_formats.hpp"

#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "core/errors.hpp"

namespace skarvelin::sound {

namespace {

bool readable(const TagLib::File& file, const std::string& shown) {
    if (!file.isValid()) throw DamagedFileError("Arquivo de som ilegível: " + shown);
    return true;
}

// TagLib falls back to read-only when it may not write, so a valid file can still be one that
// cannot be saved. Only stripping asks for this; a check needs no write permission.
void check_opened(const TagLib::File& file, const std::string& shown) {
    readable(file, shown);
    if (file.readOnly()) throw FileAccessError("Sem permissão de escrita: " + shown);
}

void check_saved(bool saved, const std::string& shown) {
    if (!saved) throw SanitizeFailedError("Falha ao gravar o arquivo de som: " + shown);
}

// Vorbis comments, in Ogg or FLAC, with the pictures they carry; the vendor
// string (the encoding library) is part of the comment header and stays.
void clear(TagLib::Ogg::XiphComment* comment) {
    // A FLAC file may have no comment block, in which case `xiphComment()` gives null.
    if (!comment) return;
    comment->removeAllFields();
    comment->removeAllPictures();
}

void strip_mp3(const char* name, const std::string& shown) {
    TagLib::MPEG::File file(name, false);
    check_opened(file, shown);
    // Tags with no sound after them are no MP3 a player could play.
    if (file.firstFrameOffset() < 0) throw DamagedFileError("MP3 sem quadros de som: " + shown);
    // For MPEG files `strip` writes to disk itself, so there is no `save()` here, and the frame
    // test has to come before it to leave a refused file untouched.
    check_saved(file.strip(TagLib::MPEG::File::AllTags), shown);
}

void check_mp3(const char* name, const std::string& shown) {
    TagLib::MPEG::File file(name, false);
    readable(file, shown);
    if (file.firstFrameOffset() < 0) throw DamagedFileError("MP3 sem quadros de som: " + shown);
}

void strip_flac(const char* name, const std::string& shown) {
    TagLib::FLAC::File file(name, false);
    check_opened(file, shown);
    file.strip(TagLib::FLAC::File::AllTags);
    clear(file.xiphComment());
    // FLAC keeps pictures in metadata blocks of their own, which clearing the comment does not
    // reach. These removals reach the file with `save()`.
    file.removePictures();
    check_saved(file.save(), shown);
}

// An Ogg stream's comment header, rewritten without its fields and pictures.
template <typename OggFile>
void strip_ogg(const char* name, const std::string& shown) {
    OggFile file(name, false);
    check_opened(file, shown);
    clear(file.tag());
    check_saved(file.save(), shown);
}

template <typename TagLibFile>
void check_file(const char* name, const std::string& shown) {
    readable(TagLibFile(name, false), shown);
}

// `substr` throws when the offset lies past the end, so it is capped: a 5-byte head asked for
// `WAVE` at 8 yields an empty view and false.
bool at(std::string_view head, std::size_t offset, std::string_view magic) {
    return head.substr(std::min(offset, head.size())).starts_with(magic);
}

}  // namespace

// Order matters: Opus and Vorbis both begin with `OggS`, so Opus is asked first and Ogg takes the
// rest, and MP3, which accepts anything, must stay last. Rows rewritten by chunks have null
// `strip` and `check`, so callers look at `rewrite` before calling either. The table is built once
// and lives until the program ends, which keeps the references handed out below valid.
const std::vector<SoundFormat>& SOUND_FORMATS() {
    // clang-format off
    // format | sniff | rewrite | strip | check | tag header first
    static const std::vector<SoundFormat> rows = {
        {Format::FLAC, [](std::string_view h) { return at(h, 0, "fLaC"); }, Rewrite::TagLib,
         strip_flac, check_file<TagLib::FLAC::File>, false},
        {Format::OPUS, [](std::string_view h) { return at(h, 0, "OggS") && h.find("OpusHead") != h.npos; },
         Rewrite::TagLib, strip_ogg<TagLib::Ogg::Opus::File>, check_file<TagLib::Ogg::Opus::File>, false},
        {Format::OGG, [](std::string_view h) { return at(h, 0, "OggS"); }, Rewrite::TagLib,
         strip_ogg<TagLib::Ogg::Vorbis::File>, check_file<TagLib::Ogg::Vorbis::File>, false},
        {Format::WAV, [](std::string_view h) { return at(h, 0, "RIFF") && at(h, 8, "WAVE"); }, Rewrite::Chunks,
         nullptr, nullptr, false},
        {Format::AIFF, [](std::string_view h) { return at(h, 0, "FORM"); }, Rewrite::Chunks, nullptr, nullptr, false},
        {Format::MP3, [](std::string_view) { return true; }, Rewrite::TagLib, strip_mp3, check_mp3, true},
    };
    // clang-format on
    return rows;
}

const SoundFormat& sound_format(Format format) {
    for (const auto& row : SOUND_FORMATS())
        if (row.format == format) return row;
    throw UnsupportedFormatError("Formato de som não suportado: " + std::string(label(format)));
}

const SoundFormat& sound_format_of(std::string_view head) {
    for (const auto& row : SOUND_FORMATS())
        if (row.sniff(head)) return row;
    // The MP3 row already matches in the loop, even for an empty head; this names the same row.
    return SOUND_FORMATS().back();
}

}  // namespace skarvelin::sound
