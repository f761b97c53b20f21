/*
 * Checks that SoundHandler removes tags from recordings, keeps their samples and refuses damaged
 * files. Small helpers assemble WAV and AIFF files chunk by chunk, so a test controls exactly what
 * is in them; other formats come from shared samples. strip works in place and strip_into writes
 * to a second path, and after a refusal the input must be unchanged and no copy left. inspect has
 * to refuse the same files, and the last test ties the format rows to the samples.
 */
#include "infra/sound/sound_handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "infra/sound/sound_formats.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/samples.hpp"

namespace skarvelin {
namespace {

namespace fs = std::filesystem;

// RIFF stores sizes little-endian and AIFF big-endian: 8000 is 0x1F40, so le32 gives 40 1F 00 00
// and be32 gives 00 00 1F 40.
std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string chunk(const std::string& id, const std::string& data, bool big_endian = false) {
    std::string out = id + (big_endian ? be32(data.size()) : le32(data.size())) + data;
    // Chunks start at even offsets, and the padding byte is not counted in the size: "Ana" has
    // size 3 but takes 8 + 3 + 1 = 12 bytes.
    if (data.size() % 2) out += '\0';
    return out;
}

std::string wav(const std::vector<std::string>& chunks) {
    std::string body = "WAVE";
    for (const auto& c : chunks) body += c;
    // The outer size covers "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
    // itself.
    return "RIFF" + le32(body.size()) + body;
}

// 8 kHz mono 16-bit PCM.
std::string wav_format() {
    // The second number is the byte rate: 8000 samples of two bytes each.
    return chunk("fmt ",
                 std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4));
}

std::vector<std::string> chunk_ids(const std::string& riff) {
    std::vector<std::string> ids;
    // Starts behind "RIFF", the size and "WAVE", and stops when fewer than eight bytes are left
    // for a header. Chunks nested in a LIST are not listed.
    for (std::size_t at = 12; at + 8 <= riff.size();) {
        // Going through uint8_t keeps bytes from 0x80 up from turning negative, and the top byte
        // is widened first so that its shift stays unsigned.
        std::uint32_t size = std::uint8_t(riff[at + 4]) | std::uint8_t(riff[at + 5]) << 8 |
                             std::uint8_t(riff[at + 6]) << 16 | std::uint32_t(std::uint8_t(riff[at + 7])) << 24;
        ids.push_back(riff.substr(at, 4));
        at += 8 + size + (size & 1);
    }
    return ids;
}

// Every chunk but those that make the sound goes, whatever its name; a LIST
// of wave data stays, a LIST of tags does not.
TEST(SoundHandler, AWavKeepsOnlyTheChunksOfItsSound) {
    testing::TempDir dir;
    fs::path file = dir / "som.wav";
    std::string samples(64, '\x11');
    testing::write_file(
        file,
        wav({chunk("bext", "Gravador-H4n SN-0042"), wav_format(), chunk("LIST", "INFOIART" + le32(10) + "Ana Souza"),
             chunk("iXML", "<BWFXML><PROJECT>Ana</PROJECT></BWFXML>"), chunk("JUNK", "sobras"), chunk("cue ", le32(0)),
             chunk("data", samples), chunk("_PMX", "<x:xmpmeta/>"), chunk("LIST", "wavl" + chunk("data", "xx"))}));
    SoundHandler().strip(file, Format::WAV);
    std::string after = testing::read_file(file);
    EXPECT_EQ(chunk_ids(after), (std::vector<std::string>{"fmt ", "cue ", "data", "LIST"}));
    for (const char* gone : {"Ana", "SN-0042", "sobras", "xmpmeta", "INFO"})
        EXPECT_EQ(after.find(gone), std::string::npos) << gone;
    EXPECT_NE(after.find(samples), std::string::npos);
    // Removing chunks shortens the file, so the size at offset 4 has to be rewritten to match.
    EXPECT_EQ(after.substr(4, 4), le32(after.size() - 8));
}

// However many chunks hide before the samples, each goes; an AIFF keeps
// its own sound chunks the same way.
TEST(SoundHandler, EveryChunkGoesHoweverManyThereAre) {
    testing::TempDir dir;
    std::string samples(64, '\x11');
    std::vector<std::string> chunks = {wav_format()};
    // Each LIST takes 24 bytes with header and padding, so some 48000 bytes of tags lie between
    // the format and the samples.
    for (int i = 0; i < 2000; ++i) chunks.push_back(chunk("LIST", "INFOIART" + le32(4) + "Ana"));
    chunks.push_back(chunk("data", samples));
    testing::write_file(dir / "som.wav", wav(chunks));
    SoundHandler().strip(dir / "som.wav", Format::WAV);
    std::string after = testing::read_file(dir / "som.wav");
    EXPECT_EQ(chunk_ids(after), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_EQ(after.substr(4, 4), le32(after.size() - 8));

    // These 18 bytes declare one channel and 32 frames of 16 bits, which fits the 64 bytes of
    // samples.
    std::string comm = chunk("COMM", std::string("\0\1\0\0\0\x20\0\x10\x40\x0b\xfa", 11) + std::string(7, '\0'), true);
    // Tags stand on both sides of the sound, so stopping at SSND would leave AUTH behind. The
    // eight zero bytes in SSND are its offset and block size, ahead of the samples.
    std::string body = "AIFF" + comm + chunk("ANNO", "Ana Souza", true) + chunk("NAME", "Ana", true) +
                       chunk("SSND", std::string(8, '\0') + samples, true) + chunk("AUTH", "Ana Souza", true);
    testing::write_file(dir / "som.aiff", "FORM" + be32(body.size()) + body);
    SoundHandler().strip(dir / "som.aiff", Format::AIFF);
    std::string aiff = testing::read_file(dir / "som.aiff");
    EXPECT_EQ(aiff.find("Ana"), std::string::npos);
    EXPECT_NE(aiff.find(samples), std::string::npos);
    EXPECT_EQ(aiff.substr(4, 4), be32(aiff.size() - 8));
    EXPECT_EQ(aiff.substr(12, 4), "COMM");
}

TEST(SoundHandler, DamagedRecordingsAreRefused) {
    std::string samples(64, '\x11');
    std::string whole = wav({wav_format(), chunk("data", samples)});
    std::string aiff_body = "AIFF" + chunk("COMM", std::string(18, '\0'), true) + chunk("NAME", "Ana", true);
    struct Case {
        const char* name;
        Format format;
        // The first case leaves 54 of the 64 bytes that its data chunk declares. The last is an
        // ID3 header for an empty tag with no audio after it.
        std::string bytes;
    } cases[] = {
        {"samples cut short", Format::WAV, whole.substr(0, whole.size() - 10)},
        {"no samples", Format::WAV, wav({wav_format()})},
        {"no format", Format::WAV, wav({chunk("data", samples)})},
        {"not RIFF", Format::WAV, "RIFX" + whole.substr(4)},
        {"AIFF without its sound", Format::AIFF, "FORM" + be32(aiff_body.size()) + aiff_body},
        {"MP3 of tags only", Format::MP3, std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        // The name has no extension, so inspect, which is given no format, has only the bytes to
        // go by.
        fs::path file = dir / "som";
        testing::write_file(file, c.bytes);
        EXPECT_THROW(SoundHandler().strip(file, c.format), DamagedFileError);
        // The analysis refuses what the cleaning refuses.
        EXPECT_THROW(SoundHandler().inspect(file), DamagedFileError);
        // strip works in place, so a refusal must come before anything is written.
        EXPECT_EQ(testing::read_file(file), c.bytes);
    }
    testing::TempDir dir;
    testing::write_file(dir / "som.wav", whole);
    // The undamaged file passes, which shows that the refusals above come from the damage and not
    // from how the helpers build a WAV.
    EXPECT_NO_THROW(SoundHandler().inspect(dir / "som.wav"));
}

// A stream cut inside its tags keeps, past what TagLib could read, the bytes
// of the tag: it is damaged, for the analysis as for the cleaning. Cut among
// its audio frames it is a shorter recording.
TEST(SoundHandler, AStreamCutInsideItsTagsIsDamaged) {
    struct Case {
        const char* extension;
        Format format;
    } cases[] = {{"mp3", Format::MP3}, {"flac", Format::FLAC}, {"ogg", Format::OGG}, {"opus", Format::OPUS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        std::string whole = testing::media_with_metadata(c.extension);
        std::size_t name = whole.find("Ana Souza");
        ASSERT_NE(name, std::string::npos);
        testing::TempDir dir;
        fs::path cut = dir / (std::string("cortado.") + c.extension);
        // Cuts right after the nine characters of the name, which puts the end of the file inside
        // the tag.
        std::string bytes = whole.substr(0, name + 9);
        testing::write_file(cut, bytes);
        EXPECT_THROW(SoundHandler().inspect(cut), DamagedFileError);
        EXPECT_THROW(SoundHandler().strip_into(cut, dir / "copia", c.format), DamagedFileError);
        // A refused copy must leave no target file, not even a partial one.
        EXPECT_FALSE(fs::exists(dir / "copia"));
        EXPECT_EQ(testing::read_file(cut), bytes);

        fs::path shorter = dir / (std::string("curto.") + c.extension);
        // Drops the last quarter, which falls among the audio.
        testing::write_file(shorter, whole.substr(0, whole.size() - whole.size() / 4));
        EXPECT_NO_THROW(SoundHandler().inspect(shorter));
        EXPECT_NO_THROW(SoundHandler().strip_into(shorter, dir / "copia", c.format));
    }
    // Headers that count more than the file holds.
    std::string flac = std::string("fLaC") + std::string("\x04\x00\x03\xE8", 4) + std::string(10, 'x');
    std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x27\x10", 10) + std::string(100, '\0');
    for (const auto& [format, bytes] : {std::pair{Format::FLAC, flac}, std::pair{Format::MP3, id3}}) {
        testing::TempDir dir;
        testing::write_file(dir / "som", bytes);
        EXPECT_THROW(SoundHandler().inspect(dir / "som"), DamagedFileError);
        EXPECT_THROW(SoundHandler().strip(dir / "som", format), DamagedFileError);
    }
}

// Every sound format of the rows has its row here, and its sample is told
// by its own sniffer, not by the MP3 row that takes what no other does.
TEST(SoundFormats, EverySoundFormatHasARowThatKnowsItsSample) {
    std::size_t sound_formats = 0, samples = 0;
    // The comparison adds one for each row written by the sound writer.
    for (Format f : all_formats()) sound_formats += format_row(f).writer == Writer::Sound;
    for (const auto& sample : testing::EVERY_FORMAT_SAMPLE()) {
        if (format_row(sample.format).writer != Writer::Sound) continue;
        SCOPED_TRACE(sample.name);
        ++samples;
        EXPECT_EQ(sound::sound_format(sample.format).format, sample.format);
        // The first 64 bytes have to be enough to recognise the format.
        EXPECT_EQ(sound::sound_format_of(sample.make().substr(0, 64)).format, sample.format);
    }
    // The loop checks only formats that have a sample, so equal counts catch a sound format
    // without one.
    EXPECT_EQ(samples, sound_formats);
    EXPECT_THROW(sound::sound_format(Format::PDF), UnsupportedFormatError);
}

}  // namespace
}  // namespace skarvelin
