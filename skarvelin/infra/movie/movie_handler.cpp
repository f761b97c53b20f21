#include "infra/movie/movie_handler.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "core/errors.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/movie/movie_boxes.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace {

// A movie box is an index of the samples: a few megabytes for hours of film.
constexpr std::uint64_t MAX_MOVIE_BOX = 256ull << 20;

struct Movie {
    std::uint64_t size = 0;
    movie::Range box;
    std::string moov;  // the movie box, header included
    std::vector<movie::TimedTrack> timed;
    std::vector<movie::Patch> top_level;  // offsets in the file
    std::vector<movie::Patch> in_movie;   // offsets in the movie box
};

// The movie fragments and their index, each read whole (a fragment indexes a
// few seconds of samples): the timed tracks' samples in them, and what
// cleaning writes over there, in file offsets.
void read_fragments(std::istream& in, const movie::TopLevel& top, Movie& m) {
    std::set<std::uint32_t> removed;
    for (const auto& t : m.timed) removed.insert(t.id);
    std::optional<std::map<std::uint32_t, std::uint32_t>> sizes;
    for (const auto& box : top.boxes) {
        std::string_view type = std::string_view(box.head).substr(4, 4);
        if (type != "moof" && type != "mfra") continue;
        if (box.range.size > MAX_MOVIE_BOX) throw std::runtime_error("fragmento grande demais");
        std::string bytes(static_cast<std::size_t>(box.range.size), '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(box.range.offset));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw std::runtime_error("fragmento ilegível");
        std::vector<movie::Patch> patches;
        if (type == "mfra") {
            patches = movie::fragment_index_patches(bytes, removed);
        } else {
            if (!sizes) sizes = movie::fragment_sample_sizes(m.moov);
            movie::Fragment fragment = movie::read_fragment(bytes, box.range.offset, m.size, removed, *sizes);
            for (auto& track : m.timed)
                if (auto it = fragment.samples.find(track.id); it != fragment.samples.end()) {
                    track.samples.insert(track.samples.end(), it->second.begin(), it->second.end());
                    track.sample_count += fragment.counts[track.id];
                }
            patches = std::move(fragment.patches);
        }
        for (auto& p : patches) {
            p.offset += box.range.offset;
            m.top_level.push_back(std::move(p));
        }
    }
}

Movie read_movie(const Path& path) {
    std::string name = path.filename().string();
    std::error_code ec;
    Movie m;
    m.size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) throw FileAccessError("Falha ao ler " + name);
    movie::TopLevel top = movie::read_top_level(in, m.size);
    switch (top.layout) {
        case movie::Layout::CutShort:
            throw DamagedFileError("Vídeo termina antes do fim: " + name);
        case movie::Layout::NoMovie:
            throw DamagedFileError("Vídeo sem o índice de amostras (moov): " + name);
        case movie::Layout::Whole:
            break;
    }
    m.box = *top.movie;
    if (m.box.size > MAX_MOVIE_BOX) throw ProtectedOrCorruptError("Índice do vídeo grande demais: " + name);
    m.moov.assign(static_cast<std::size_t>(m.box.size), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(m.box.offset));
    if (!in.read(m.moov.data(), static_cast<std::streamsize>(m.moov.size())))
        throw FileAccessError("Falha ao ler " + name);
    for (const auto& box : top.boxes)
        if (auto patch = movie::top_level_patch(box.head, box.range.offset, box.range.size))
            m.top_level.push_back(std::move(*patch));
    bool protected_film = false;
    try {
        // A subtitle's first sample, to tell a flight record from words.
        auto first_bytes = [&](const movie::Range& sample) {
            return read_at(in, sample.offset, static_cast<std::size_t>(std::min<std::uint64_t>(sample.size, 1024)));
        };
        movie::check_sample_tables(m.moov, m.size);
        m.timed = movie::timed_metadata_tracks(m.moov, m.size, first_bytes);
        m.in_movie = movie::metadata_patches(m.moov);
        protected_film = movie::is_protected(m.moov);
        read_fragments(in, top, m);
    } catch (const std::runtime_error& e) {
        throw DamagedFileError(std::string("Índice do vídeo incoerente (") + e.what() + "): " + name);
    }
    if (protected_film) throw ProtectedOrCorruptError("Vídeo protegido por DRM: " + name);
    return m;
}

// A stretch of the file written over: with zeros, after `header` if any.
struct Overwrite {
    std::uint64_t offset;
    std::uint64_t length;
    std::string header;
};

// Our own rewrite rather than ExifTool's: nothing moves, so the media data
// is copied as it is in large blocks (ExifTool's writer reads it in small
// pieces, several times slower than a copy on a film of gigabytes).
// Metadata boxes become free boxes of zeros and header dates zero; tracks of
// timed metadata leave the film: each track's box becomes a free box of the
// same size and its samples are overwritten with zeros, so that no coordinate
// stays in the media data.
void rewrite(const Path& source, const Path& target, const Movie& m) {
    std::vector<Overwrite> patches;
    for (const auto& track : m.timed) {
        std::uint64_t at = m.box.offset + track.box.offset;
        auto size = static_cast<std::uint32_t>(track.box.size);
        std::string header = {char(size >> 24), char(size >> 16), char(size >> 8), char(size), 'f', 'r', 'e', 'e'};
        patches.push_back({at, track.box.size, header});
        for (const auto& sample : track.samples) patches.push_back({sample.offset, sample.size, ""});
    }
    for (const auto& p : m.in_movie) patches.push_back({m.box.offset + p.offset, p.length, p.header});
    for (const auto& p : m.top_level) patches.push_back({p.offset, p.length, p.header});
    std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    // The copy keeps the source's permission bits, as a copied file does.
    ReplacementFile copy(target, os::file_mode(source).mode);
    std::ifstream in(source, std::ios::binary);
    std::string block(4 << 20, '\0');
    std::uint64_t at = 0;
    auto first = patches.begin();
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        auto got = static_cast<std::uint64_t>(in.gcount());
        while (first != patches.end() && first->offset + first->length <= at) ++first;
        for (auto p = first; p != patches.end() && p->offset < at + got; ++p) {
            std::uint64_t from = std::max(p->offset, at), to = std::min(p->offset + p->length, at + got);
            if (from < to) std::memset(block.data() + (from - at), 0, to - from);
            for (std::size_t i = 0; i < p->header.size(); ++i)
                if (p->offset + i >= at && p->offset + i < at + got) block[p->offset + i - at] = p->header[i];
        }
        copy.write_sparse(std::string_view(block.data(), static_cast<std::size_t>(got)));
        at += got;
    }
    if (!in.eof() || at != m.size) throw FileAccessError("Falha ao ler " + source.filename().string());
    copy.commit();
}

}  // namespace

bool MovieHandler::strip_into(const Path& source, const Path& target, Format) const {
    Movie m = read_movie(source);
    try {
        rewrite(source, target, m);
        return true;
    } catch (const std::filesystem::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar o vídeo: ") + e.code().message(),
                                  std::current_exception());
    }
}

RawTags MovieHandler::inspect(const Path& path) const {
    std::vector<std::string> tracks;
    for (const auto& t : read_movie(path).timed)
        tracks.push_back("faixa " + std::to_string(t.id) + " (" + t.format + ", " + std::to_string(t.sample_count) +
                         (t.sample_count == 1 ? " amostra)" : " amostras)"));
    return text_tags({{"Movie:TimedMetadata", tracks}});
}

std::vector<FoundText> MovieHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
