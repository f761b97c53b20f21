/*
 * Makes sound and film files at test time, full of personal metadata, and reduces files to
 * fingerprints of their picture and sound. The makers run ffmpeg, lame and other tools in a
 * TempDir and read the result back into memory before that folder is removed. For timed metadata
 * no tool writes the track: nested ISO media boxes are put together as strings, from the innermost
 * outwards so that each size is known, and spliced into ffmpeg's film. The fingerprint ignores
 * tags, covers and metadata tracks, so a file can be compared before and after cleaning.
 */
#include "support/media.hpp"

#include <stdexcept>

#include "infra/exiftool/child_process.hpp"
#include "support/fixtures.hpp"

namespace skarvelin::testing {

namespace fs = std::filesystem;

namespace {

// Takes the extension without its dot and in lower case. "m4a" counts because it shares the
// container, so code that needs moving pictures has to exclude it; "m4b" does not count.
bool is_film(const std::string& extension) {
    return extension == "mp4" || extension == "mov" || extension == "3gp" || extension == "m4a";
}

// Turns a non-zero exit into an exception carrying the tool's error output, so a broken fixture
// stops the test at once. `argv` must not be empty.
std::string run_or_throw(const std::vector<std::string>& argv) {
    ChildResult r = run_child(argv, {}, 120);
    if (r.status != 0) throw std::runtime_error(argv.front() + ": " + r.err);
    return r.out;
}

void make_cover(const fs::path& path) { run_or_throw({"convert", "-size", "8x8", "xc:#336699", path.string()}); }

}  // namespace

// The strings must match what make_media writes. No file holds them all: "Gravador-H4n" goes only
// into wav files, for instance, and "iPhone 12" only into those that is_film accepts.
const std::vector<std::string>& HIDDEN_MEDIA_VALUES() {
    static const std::vector<std::string> values = {"Ana Souza", "/home/ana/gravacoes_da_ana", "Gravador-H4n",
                                                    "SN-0042", "iPhone 12"};
    return values;
}

// Big-endian, as box fields are: 0x10000 gives the bytes 00 01 00 00. The braces build the string
// from four characters, so zero bytes are kept.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The size counts its own eight bytes of header, so an empty payload gives 8. It is a 32-bit
// field, which payload and header together must fit.
std::string box(const std::string& type, const std::string& payload) {
    return be32(static_cast<std::uint32_t>(payload.size() + 8)) + type + payload;
}

// Version and flags share one word, the version in its top byte. Flags below 0x1000000 therefore
// leave the version at 0, which the field widths used here depend on.
std::string full_box(const std::string& type, const std::string& payload, std::uint32_t flags) {
    return box(type, be32(flags) + payload);
}

// Builds what plain and fragmented tracks have in common; `tables` is the run of sample table
// boxes that follows the sample description.
std::string gpmd_trak(std::uint32_t id, const std::string& tables) {
    // The identity matrix. Its last column has 30 fractional bits and the others 16, so 0x10000
    // and 0x40000000 both mean 1.
    std::string matrix =
        be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x10000) + be32(0) + be32(0) + be32(0) + be32(0x40000000);
    // Flags 3 mark the track as enabled and used in the movie. Width and height are 0, as nothing
    // is shown.
    std::string tkhd = full_box("tkhd",
                                be32(0) + be32(0) + be32(id) + be32(0) + be32(1000) + std::string(8, '\0') +
                                    std::string(8, '\0') + matrix + be32(0) + be32(0),
                                3);
    // 1000 units at 1000 per second: one second. 0x55c4 packs the language "und" in five bits a
    // letter (21, 14, 4). The explicit length keeps the two zero bytes.
    std::string mdhd = full_box("mdhd", be32(0) + be32(0) + be32(1000) + be32(1000) + std::string("\x55\xc4\0\0", 4));
    std::string hdlr = full_box("hdlr", be32(0) + "meta" + std::string(12, '\0') + std::string("GoPro MET\0", 10));
    // Flag 1 on the "url " entry says that the samples are in this same file, so no location
    // follows.
    std::string dinf = box("dinf", full_box("dref", be32(1) + full_box("url ", "", 1)));
    // One description: six reserved bytes, then index 1, which points to the single entry of the
    // data reference box above.
    std::string stsd = full_box("stsd", be32(1) + box("gpmd", std::string(6, '\0') + std::string("\0\1", 2)));
    std::string minf = box("minf", full_box("nmhd", "") + dinf + box("stbl", stsd + tables));
    return box("trak", tkhd + box("mdia", mdhd + hdlr + minf));
}

// The tables are required but have no entries, since the samples are announced by fragments. The
// sample size box has two zeros: no common size, and no samples.
std::string gpmd_track_in_fragments(std::uint32_t id) {
    return gpmd_trak(id, full_box("stts", be32(0)) + full_box("stsc", be32(0)) + full_box("stsz", be32(0) + be32(0)) +
                             full_box("stco", be32(0)));
}

// The caller must put the sample's data box directly after the result, because the offset written
// here counts on it.
std::string gpmd_fragment(std::uint32_t sequence, std::uint32_t id, std::uint32_t sample_size) {
    auto moof = [&](std::uint32_t data_offset) {
        // Default base is the fragment; a run of one sample with its offset and size.
        std::string traf = box("traf", full_box("tfhd", be32(id), 0x020000) + full_box("tfdt", be32(0)) +
                                           full_box("trun", be32(1) + be32(data_offset) + be32(sample_size), 0x000201));
        return box("moof", full_box("mfhd", be32(sequence)) + traf);
    };
    // The offset has a fixed width, so a first build with 0 has the final size. That is 88 bytes,
    // and the data box's header adds 8: the sample starts 96 bytes from the start of the fragment.
    std::string probe = moof(0);
    return moof(static_cast<std::uint32_t>(probe.size() + 8));
}

// One sample in one chunk, lasting 1000 units. `sample_offset` counts from the start of the file,
// so whatever later moves the sample must correct it too.
std::string gpmd_track(std::uint32_t id, std::uint32_t sample_offset, std::uint32_t sample_size) {
    return gpmd_trak(id, full_box("stts", be32(1) + be32(1) + be32(1000)) +
                             full_box("stsc", be32(1) + be32(1) + be32(1) + be32(1)) +
                             full_box("stsz", be32(0) + be32(1) + be32(sample_size)) +
                             full_box("stco", be32(1) + be32(sample_offset)));
}

namespace {

// The movie box must come last, so that a track added to it moves no sample.
std::string with_gpmd_track(const std::string& film) {
    std::size_t at = 0, last = 0;
    while (at + 8 <= film.size()) {
        std::uint32_t size = std::uint32_t(std::uint8_t(film[at])) << 24 | std::uint8_t(film[at + 1]) << 16 |
                             std::uint8_t(film[at + 2]) << 8 | std::uint8_t(film[at + 3]);
        // Sizes 0 and 1 have special meanings in the format (up to the end of the file, 64-bit
        // size) that this walk does not handle; 0 would also keep it from advancing.
        if (size < 8) throw std::runtime_error("fixture: unexpected box size");
        last = at;
        at += size;
    }
    // `at` equals the file size only when the boxes fill the file exactly; a box cut short would
    // take it past the end.
    if (film.compare(last + 4, 4, "moov") != 0 || at != film.size())
        throw std::runtime_error("fixture: the movie box is not last");
    std::string sample = "DEVC DVNM Ana Souza GPS5 -22.9000 -43.2000 CASN SN-0042";
    // Measures the track, 374 bytes whatever the offset and size. With a film of 10000 bytes the
    // sample then starts at 10000 + 374 + 8 = 10382. The ID 9 must not be in use in the film.
    std::string probe = gpmd_track(9, 0, 0);
    std::uint32_t offset = static_cast<std::uint32_t>(film.size() + probe.size() + 8);
    std::string track = gpmd_track(9, offset, static_cast<std::uint32_t>(sample.size()));
    std::string moov = film.substr(last);
    // The track becomes the movie box's last child, so only the outer size changes.
    moov.replace(0, 4, be32(static_cast<std::uint32_t>(moov.size() + track.size())));
    return film.substr(0, last) + moov + track + box("mdat", sample);
}

// `seconds` is pasted as text into ffmpeg's source descriptions. `timed_track` suits only the
// extensions whose files are made of boxes.
std::string make_media(const std::string& extension, const std::string& seconds, bool timed_track) {
    TempDir dir;
    fs::path out = dir / ("midia." + extension);
    fs::path cover = dir / "capa.jpg";
    std::vector<std::string> ff = {"ffmpeg", "-v", "error", "-y"};
    const bool film = is_film(extension) && extension != "m4a";
    if (film) ff.insert(ff.end(), {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10:duration=" + seconds});
    ff.insert(ff.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds});
    const bool with_cover = extension == "mp3" || extension == "flac" || extension == "m4a";
    // Here the sound is input 0 and the cover input 1, as no film source was added before them.
    // The JPEG is copied as it is and marked as an attached picture.
    if (with_cover) {
        make_cover(cover);
        ff.insert(ff.end(), {"-i", cover.string(), "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v",
                             "attached_pic"});
    }
    if (film) ff.insert(ff.end(), {"-c:v", "mpeg4", "-c:a", "aac", "-ar", "8000", "-ac", "1"});
    if (extension == "m4a") ff.insert(ff.end(), {"-c:a", "aac"});
    // Each argument reaches ffmpeg without a shell, so spaces need no quotes.
    for (const char* tag : {"artist=Ana Souza", "title=Aniversário", "comment=/home/ana/gravacoes_da_ana",
                            "copyright=Ana Souza 2024", "date=2024-05-01"})
        ff.insert(ff.end(), {"-metadata", tag});
    if (film) ff.insert(ff.end(), {"-metadata", "location=-22.9000-043.2000/"});
    if (!is_film(extension))
        for (const char* tag : {"album=Álbum da Ana", "lyrics=la la la", "genre=Samba", "composer=Ana Souza"})
            ff.insert(ff.end(), {"-metadata", tag});
    // Puts tags at both ends of the file: ID3v2.3 in front and ID3v1 in the last 128 bytes.
    if (extension == "mp3") ff.insert(ff.end(), {"-id3v2_version", "3", "-write_id3v1", "1"});
    if (extension == "wav")
        ff.insert(ff.end(), {"-write_bext", "1", "-metadata", "originator=Gravador-H4n", "-metadata",
                             "originator_reference=SN-0042", "-metadata", "description=Ana Souza"});
    // The AIFF writer leaves out the ID3 tag unless asked.
    if (extension == "aiff") ff.insert(ff.end(), {"-write_id3v2", "1"});
    ff.push_back(out.string());
    run_or_throw(ff);
    // Must come before ExifTool edits the file: the splice needs the movie box where ffmpeg left
    // it, at the end.
    if (timed_track) write_file(out, with_gpmd_track(read_file(out)));
    if (is_film(extension)) {
        // The QuickTime dates are in UTC, so 13:00 is the same moment as 10:00 at -03:00. "--"
        // ends the options, leaving the path to be read as a file name.
        std::vector<std::string> tags = {"-Keys:GPSCoordinates=-22.9, -43.2, 10",
                                         "-Keys:Make=Apple",
                                         "-Keys:Model=iPhone 12",
                                         "-Keys:Software=16.1",
                                         "-Keys:CreationDate=2024:05:01 10:00:00-03:00",
                                         "-QuickTime:CreateDate=2024:05:01 13:00:00",
                                         "-QuickTime:TrackCreateDate=2024:05:01 13:00:00",
                                         "-QuickTime:MediaCreateDate=2024:05:01 13:00:00",
                                         "-XMP-dc:Creator=Ana Souza",
                                         "-overwrite_original",
                                         "--",
                                         out.string()};
        ChildResult r = exiftool(tags);
        if (r.status != 0) throw std::runtime_error("exiftool: " + r.err);
    }
    return read_file(out);
}

}  // namespace

std::string film_with_timed_metadata() { return make_media("mp4", "1", true); }

std::string fragmented_film_with_timed_metadata() {
    TempDir dir;
    fs::path out = dir / "fragmentado.mp4";
    // With these flags the movie box holds no samples and offsets count from each fragment's own
    // start. The movie box can therefore grow without breaking ffmpeg's fragments.
    run_or_throw({"ffmpeg",    "-v",
                  "error",     "-y",
                  "-f",        "lavfi",
                  "-i",        "testsrc=size=176x144:rate=10:duration=1",
                  "-f",        "lavfi",
                  "-i",        "sine=duration=1",
                  "-c:v",      "mpeg4",
                  "-c:a",      "aac",
                  "-metadata", "artist=Ana Souza",
                  "-movflags", "frag_keyframe+empty_moov+default_base_moof",
                  out.string()});
    std::string film = read_file(out);
    auto size_at = [&](const std::string& bytes, std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint8_t(bytes[at + 1]) << 16 |
               std::uint8_t(bytes[at + 2]) << 8 | std::uint8_t(bytes[at + 3]);
    };
    std::string rebuilt;
    // Goes up by one for each fragment, so it ends as the number for the added one: 4 after three
    // fragments.
    std::uint32_t sequence = 1;
    for (std::size_t at = 0; at + 8 <= film.size();) {
        std::uint32_t size = size_at(film, at);
        if (size < 8) throw std::runtime_error("fixture: unexpected box size");
        std::string type = film.substr(at + 4, 4);
        std::string bytes = film.substr(at, size);
        // Advanced before the `continue` below, or a skipped box would be read again for ever.
        at += size;
        // The index of fragments gives absolute offsets, which the larger movie box would move.
        if (type == "mfra") continue;
        if (type == "moof") ++sequence;
        if (type == "moov") {
            // The track, and its fragment defaults in the movie extends box.
            std::string extended;
            std::string children;
            for (std::size_t in = 8; in + 8 <= bytes.size();) {
                std::uint32_t child = size_at(bytes, in);
                std::string part = bytes.substr(in, child);
                // The old header is dropped and box() writes one with the new size. The added
                // entry names track 9 and sample description 1; its default size is 0 because the
                // fragment states the sample's size itself.
                if (part.compare(4, 4, "mvex") == 0)
                    part =
                        box("mvex", part.substr(8) + full_box("trex", be32(9) + be32(1) + be32(0) + be32(0) + be32(0)));
                children += part;
                in += child;
            }
            bytes = box("moov", children + gpmd_track_in_fragments(9));
        }
        rebuilt += bytes;
    }
    std::string sample = "DEVC DVNM Ana Souza GPS5 -22.9000 -43.2000 CASN SN-0042";
    // Nothing may come between these two boxes: the fragment's offset points just past the header
    // of the data box.
    return rebuilt + gpmd_fragment(sequence, 9, static_cast<std::uint32_t>(sample.size())) + box("mdat", sample);
}

// Times are in thousandths of a second, so the chapters meet at 0.5 s of a one-second sound. Both
// "1" values choose the text file, the second input, as the source of tags and chapters.
std::string audiobook_with_chapters() {
    TempDir dir;
    fs::path chapters = dir / "capitulos.txt";
    fs::path book = dir / "livro.m4b";
    write_file(chapters,
               ";FFMETADATA1\nartist=Ana Souza\ntitle=Livro da Ana\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Capítulo 1\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Capítulo 2\n");
    run_or_throw({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-i", chapters.string(),
                  "-map_metadata", "1", "-map_chapters", "1", "-c:a", "aac", book.string()});
    return read_file(book);
}

std::string lame_mp3_with_tags() {
    TempDir dir;
    fs::path wav = dir / "som.wav";
    fs::path mp3 = dir / "som.mp3";
    run_or_throw({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", wav.string()});
    // The 200 dots make the comment far longer than the 30 bytes ID3v1 has for it, so only the
    // ID3v2 tag can hold it whole.
    run_or_throw({"lame", "--quiet", "--add-id3v2", "--ta", "Ana Souza", "--tt", "Aniversário", "--tl", "Álbum da Ana",
                  "--tc", "gravado no estúdio da Ana em /home/ana/gravacoes" + std::string(200, '.'), wav.string(),
                  mp3.string()});
    return read_file(mp3);
}

// `text` becomes one cue lasting the whole second of film. It must hold no blank line, which would
// end the cue early.
std::string film_with_subtitles(const std::string& text) {
    TempDir dir;
    fs::path srt = dir / "legenda.srt", out = dir / "legendado.mp4";
    write_file(srt, "1\n00:00:00,000 --> 00:00:01,000\n" + text + "\n\n");
    run_or_throw({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=10:duration=1", "-i",
                  srt.string(), "-c:v", "mpeg4", "-c:s", "mov_text", out.string()});
    return read_file(out);
}

std::string media_with_metadata(const std::string& extension, const std::string& seconds) {
    return make_media(extension, seconds, false);
}

// Film containers give a line for each stored packet, other files one hash of the decoded sound.
// Subtitle and data tracks are not covered, so their loss does not show.
std::string media_fingerprint(const fs::path& file) {
    std::string ext = file.extension().string();
    // substr(1) drops the dot and would throw on an empty string, hence the test.
    if (is_film(ext.empty() ? ext : ext.substr(1))) {
        // Cover pictures are video streams to ffmpeg: only the streams that
        // are not attached pictures are compared.
        std::string streams =
            run_or_throw({"ffprobe", "-v", "error", "-show_entries",
                          "stream=index,codec_type:stream_disposition=attached_pic", "-of", "csv=p=0", file.string()});
        std::vector<std::string> ff = {"ffmpeg", "-v", "error", "-i", file.string()};
        std::size_t start = 0;
        while (start < streams.size()) {
            // Without a final newline `end` is npos; substr then stops at the end of the text and
            // the next `start` ends the loop.
            std::size_t end = streams.find('\n', start);
            std::string line = streams.substr(start, end - start);
            start = end == std::string::npos ? streams.size() : end + 1;
            // In "0,video,0" the commas are at 1 and 7, giving stream 0, type "video" and no
            // attached picture. If the second comma is missing, the type runs to the end of the
            // line.
            auto first = line.find(','), second = line.find(',', first + 1);
            if (first == std::string::npos) continue;
            std::string type = line.substr(first + 1, second - first - 1);
            bool picture = second != std::string::npos && line.substr(second + 1) == "1";
            if ((type == "video" || type == "audio") && !picture)
                ff.insert(ff.end(), {"-map", "0:" + line.substr(0, first)});
        }
        // Copying hashes the packets as stored, without decoding. Output streams are numbered
        // afresh, so dropping another track does not change these lines.
        ff.insert(ff.end(), {"-c", "copy", "-f", "framemd5", "-"});
        std::string frames = run_or_throw(ff), kept;
        start = 0;
        while (start < frames.size()) {
            std::size_t end = frames.find('\n', start);
            std::string line = frames.substr(start, end - start);
            start = end == std::string::npos ? frames.size() : end + 1;
            // Lines with "#" are the listing's header, not packets.
            if (!line.empty() && line[0] != '#') kept += line + "\n";
        }
        // Two empty listings would compare as equal, so having no packets is an error.
        if (kept.empty()) throw std::runtime_error("ffmpeg found no packets in " + file.string());
        return kept;
    }
    return run_or_throw({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a", "-f", "md5", "-"});
}

}  // namespace skarvelin::testing
