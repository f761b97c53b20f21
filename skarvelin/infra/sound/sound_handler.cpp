#include "infra/sound/sound_handler.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>
#include <taglib/tdebuglistener.h>

#include "core/errors.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/byte_order.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/platform/os.hpp"
#include "infra/sound/sound_formats.hpp"
#include "infra/sound/tag_headers.hpp"

namespace skarvelin {

namespace {

// TagLib writes its complaints about a file to standard error; what matters
// reaches the user as the error the handler throws.
class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// One chunk of a RIFF (WAV) or IFF (AIFF) file: its four-character id and
// where it lies, header included, padding byte excluded.
struct Chunk {
    std::string id;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // of the data
};

struct ChunkFile {
    std::string kind;  // "WAVE", "AIFF" or "AIFC"
    std::vector<Chunk> chunks;
};

// A WAV or AIFF file whose chunks do not each fit in the file, or that lacks
// the format or the samples, is cut short or damaged: TagLib would still
// open it and the copy would be called clean. Only the chunk headers are read.
ChunkFile read_chunks(const Path& path, Format format, const std::string& shown) {
    const bool aiff = format == Format::AIFF;
    std::ifstream in(path, std::ios::binary);
    auto read_u32 = [&](std::uint64_t at, char* id) -> std::optional<std::uint64_t> {
        char b[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(b, 8)) return std::nullopt;
        std::copy(b, b + 4, id);
        std::string_view header(b, 8);
        return aiff ? byte_order::big(header, 4, 4) : byte_order::little(header, 4, 4);
    };
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) throw FileAccessError("Falha ao ler " + shown);
    char id[4];
    char kind[4] = {};
    auto riff = read_u32(0, id);
    if (riff && std::string_view(id, 4) == "RF64")
        throw UnsupportedFormatError("WAV de 64 bits (RF64) ainda não é suportado: " + shown);
    if (!riff || std::string_view(id, 4) != (aiff ? "FORM" : "RIFF") || !in.read(kind, 4))
        throw DamagedFileError("Arquivo de som ilegível: " + shown);
    ChunkFile file{std::string(kind, 4), {}};
    const std::string_view needed[2] = {aiff ? "COMM" : "fmt ", aiff ? "SSND" : "data"};
    bool found[2] = {false, false};
    for (std::uint64_t at = 12; at + 8 <= size;) {
        auto length = read_u32(at, id);
        if (!length) break;
        if (at + 8 + *length > size) throw DamagedFileError("Arquivo de som termina antes do fim: " + shown);
        for (int i = 0; i < 2; ++i) found[i] = found[i] || std::string_view(id, 4) == needed[i];
        file.chunks.push_back({std::string(id, 4), at, *length});
        at += 8 + *length + (*length & 1);
    }
    if (!found[0] || !found[1]) throw DamagedFileError("Arquivo de som sem formato ou sem amostras: " + shown);
    return file;
}

// Format, samples, compressed length, cue points, sampler loops and the play list.
constexpr std::array<std::string_view, 7> WAV_CHUNKS{"fmt ", "data", "fact", "cue ", "smpl", "inst", "plst"};
// Common, sound data, AIFF-C version, markers and instrument loops.
constexpr std::array<std::string_view, 5> AIFF_CHUNKS{"COMM", "SSND", "FVER", "MARK", "INST"};

// WAV and AIFF hold their tags as chunks beside the sound: the chunks the
// sound needs are copied once, in order, into the new file, and every other
// goes, so that a chunk nobody here knows cannot carry a name into the copy.
// One pass, whatever the number of chunks: removing them one at a time
// moves the rest of the file each time. A LIST of wave data holds sound.
void write_kept_chunks(const Path& source, ReplacementFile& out, Format format, const std::string& shown) {
    const bool aiff = format == Format::AIFF;
    ChunkFile file = read_chunks(source, format, shown);
    std::ifstream in(source, std::ios::binary);
    auto kept = [&](const Chunk& c) {
        if (aiff) return std::find(AIFF_CHUNKS.begin(), AIFF_CHUNKS.end(), c.id) != AIFF_CHUNKS.end();
        if (std::find(WAV_CHUNKS.begin(), WAV_CHUNKS.end(), c.id) != WAV_CHUNKS.end()) return true;
        if (c.id != "LIST" || c.length < 4) return false;
        char list_type[4];
        in.seekg(static_cast<std::streamoff>(c.offset + 8));
        return in.read(list_type, 4) && std::string_view(list_type, 4) == "wavl";
    };
    std::vector<Chunk> chunks;
    std::uint64_t body = 4;
    for (const auto& c : file.chunks)
        if (kept(c)) {
            chunks.push_back(c);
            body += 8 + c.length + (c.length & 1);
        }
    if (body > 0xFFFFFFFFu) throw UnsupportedFormatError("Arquivo de som grande demais para o formato: " + shown);
    auto u32 = [&](std::uint64_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i) b[aiff ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
        return std::string(reinterpret_cast<char*>(b), 4);
    };
    out.write((aiff ? "FORM" : "RIFF") + u32(body) + file.kind);
    for (const auto& c : chunks) {
        const std::uint64_t length = 8 + c.length + (c.length & 1);
        // The padding byte of the last chunk may be missing at the end of the file.
        std::uint64_t got = copy_range(in, c.offset, length, out);
        if (got < length) out.write(std::string(static_cast<std::size_t>(length - got), '\0'));
    }
}

// A stream cut inside its tags is damaged, whatever TagLib makes of it:
// saving would keep what it could not read.
void check_tags_whole(const Path& path, Format format, const std::string& shown) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || !in) throw FileAccessError("Falha ao ler " + shown);
    if (auto why = sound::cut_inside_tags(in, size, format))
        throw DamagedFileError("Arquivo de som termina dentro das etiquetas (" + *why + "): " + shown);
}

// An ID3v2.4 header announcing a tag of no frames and no padding.
constexpr std::string_view EMPTY_ID3V2{"ID3\x04\0\0\0\0\0\0", 10};

bool starts_with_tag_header(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[3] = {};
    return in.read(head, 3) && std::string_view(head, 3) == "ID3";
}

void append_file(ReplacementFile& out, const Path& from) {
    std::ifstream in(from, std::ios::binary);
    copy_range(in, 0, std::nullopt, out);
    if (in.bad() || !in.eof()) throw FileAccessError("Falha ao ler " + from.filename().string());
}

}  // namespace

SoundHandler::SoundHandler() {
    static QuietListener listener;
    TagLib::setDebugListener(&listener);
}

// TagLib edits a file where it lies; it is given a copy of the source beside
// the target, which then replaces the target whole, so that nothing else
// sharing it sees a half-edited file. Made straight from the original, the
// copy is the only one.
bool SoundHandler::strip_into(const Path& source, const Path& target, Format format) const {
    try {
        const auto mode = os::file_mode(source).mode;
        const sound::SoundFormat& row = sound::sound_format(format);
        ReplacementFile copy(target, mode);
        if (row.rewrite == sound::Rewrite::Chunks) {
            write_kept_chunks(source, copy, format, source.filename().string());
            copy.commit();
            return true;
        }
        check_tags_whole(source, format, source.filename().string());
        append_file(copy, source);
        strip_in_place(copy.path(), format, source.filename().string());
        if (row.tag_header_first && !starts_with_tag_header(copy.path())) {
            // ExifTool, and some players, find no sound in an MP3 whose first
            // bytes are not a frame they sync on unless a tag header comes
            // first: the copy starts with an empty one, which names nothing.
            ReplacementFile framed(target, mode);
            framed.write(EMPTY_ID3V2);
            append_file(framed, copy.path());
            framed.commit();
            return true;
        }
        copy.commit();
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar o arquivo de som: ") + e.code().message(),
                                  std::current_exception());
    }
}

void SoundHandler::strip_in_place(const Path& path, Format format, const std::string& shown) {
    const sound::SoundFormat& row = sound::sound_format(format);
    if (row.rewrite == sound::Rewrite::TagLib) return row.strip(path.c_str(), shown);
    ReplacementFile out(path);
    write_kept_chunks(path, out, format, shown);
    out.commit();
}

// The checks strip makes before it writes, made on the file as it is, so
// that the analysis refuses what the cleaning would.
RawTags SoundHandler::inspect(const Path& path) const {
    const std::string shown = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    const sound::SoundFormat& row = sound::sound_format_of(read_at(in, 0, 64));
    check_tags_whole(path, row.format, shown);
    if (row.rewrite == sound::Rewrite::Chunks)
        read_chunks(path, row.format, shown);
    else
        row.check(path.c_str(), shown);
    return {};
}

std::vector<FoundText> SoundHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
