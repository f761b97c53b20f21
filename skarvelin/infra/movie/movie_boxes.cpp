#include "infra/movie/movie_boxes.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/regex.hpp"
#include "infra/formats/byte_order.hpp"
#include "infra/formats/read_at.hpp"

namespace skarvelin::movie {

namespace {

std::uint64_t read_be(std::string_view data, std::size_t at, int bytes) {
    if (at > data.size() || data.size() - at < static_cast<std::size_t>(bytes))
        throw std::runtime_error("tabela de faixa truncada");
    return byte_order::big(data, at, bytes);
}

// One box within a parent held in memory.
struct Box {
    std::string_view type;
    std::size_t start = 0;    // of the header, within the parent
    std::size_t payload = 0;  // where the contents start
    std::size_t end = 0;
};

std::vector<Box> children(std::string_view parent, std::size_t from = 0) {
    std::vector<Box> boxes;
    for (std::size_t at = from; parent.size() - at >= 8;) {
        std::uint64_t length = read_be(parent, at, 4);
        std::size_t header = 8;
        if (length == 1) {
            length = read_be(parent, at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = parent.size() - at;
        }
        if (length < header || length > parent.size() - at) throw std::runtime_error("caixa fora do limite");
        boxes.push_back({parent.substr(at + 4, 4), at, at + header, at + static_cast<std::size_t>(length)});
        at += static_cast<std::size_t>(length);
    }
    return boxes;
}

std::optional<Box> child(std::string_view parent, std::string_view type) {
    for (const Box& b : children(parent))
        if (b.type == type) return b;
    return std::nullopt;
}

std::string_view contents(std::string_view parent, const Box& b) { return parent.substr(b.payload, b.end - b.payload); }

// The contents of the box at the end of a path of types, if there is one.
std::optional<std::string_view> descend(std::string_view box, std::initializer_list<std::string_view> path) {
    for (auto type : path) {
        auto found = child(box, type);
        if (!found) return std::nullopt;
        box = contents(box, *found);
    }
    return box;
}

constexpr std::string_view TIMED_FORMATS[] = {"gpmd", "camm", "mebx", "mett", "metx", "rtmd", "fdsc"};

// The samples of a track's table, chunk by chunk: `visit` is given each
// chunk's place in the file (its samples follow each other there) and how
// many samples it holds. Work is bounded by the tables, never by a count
// written in them: a chunk of samples of one fixed size is one step. Every
// chunk must lie in a file of `file_size` bytes. Returns the sample count.
// `strict`: the tables must also agree on that count.
std::uint64_t walk_chunks(std::string_view stbl, std::uint64_t file_size, bool strict,
                          const std::function<void(const Range&, std::uint64_t samples)>& visit) {
    auto stsz = descend(stbl, {"stsz"});
    auto stsc = descend(stbl, {"stsc"});
    auto stco = descend(stbl, {"stco"});
    auto co64 = descend(stbl, {"co64"});
    if (!stsz || !stsc || (!stco && !co64)) {
        if (strict) throw std::runtime_error("faixa sem tabelas de amostras");
        return 0;
    }
    // An empty sample-size table, as tools that cut the media out of a film
    // leave it (a chapter track with its text gone), lists no sample.
    if (stsz->empty()) return 0;
    const std::uint64_t fixed = read_be(*stsz, 4, 4), count = read_be(*stsz, 8, 4);
    const std::string_view offsets = stco ? *stco : *co64;
    const int width = stco ? 4 : 8;
    const std::uint64_t chunks = read_be(offsets, 4, 4), runs = read_be(*stsc, 4, 4);
    // Every table entry must be in the box before anything is taken from it,
    // and samples of a fixed size must fit in the file.
    if (fixed == 0) read_be(*stsz, 12 + (count ? count - 1 : 0) * 4, count ? 4 : 0);
    if (fixed != 0 && count > file_size / fixed) throw std::runtime_error("amostras além do tamanho do arquivo");
    read_be(offsets, 8 + (chunks ? chunks - 1 : 0) * width, chunks ? width : 0);
    read_be(*stsc, 8 + (runs ? runs - 1 : 0) * 12, runs ? 12 : 0);

    std::uint64_t sample = 0;
    for (std::uint64_t run = 0; run < runs && sample < count; ++run) {
        std::uint64_t first = read_be(*stsc, 8 + run * 12, 4);
        std::uint64_t per_chunk = read_be(*stsc, 12 + run * 12, 4);
        std::uint64_t next = run + 1 < runs ? read_be(*stsc, 8 + (run + 1) * 12, 4) : chunks + 1;
        if (first == 0 || next < first || next > chunks + 1) throw std::runtime_error("tabela de blocos incoerente");
        for (std::uint64_t chunk = first; chunk < next && sample < count; ++chunk) {
            const std::uint64_t at = read_be(offsets, 8 + (chunk - 1) * width, width);
            const std::uint64_t n = std::min(per_chunk, count - sample);
            std::uint64_t size = 0;
            if (fixed) {
                size = n * fixed;  // n <= count <= file_size / fixed
            } else {
                for (std::uint64_t i = 0; i < n && size <= file_size; ++i)
                    size += read_be(*stsz, 12 + (sample + i) * 4, 4);
            }
            if (at > file_size || size > file_size - at) throw std::runtime_error("amostra fora do arquivo");
            sample += n;
            if (n) visit({at, size}, n);
        }
    }
    if (strict && sample != count) throw std::runtime_error("amostras sem bloco");
    return sample;
}

// Every sample's place in the file, samples that follow each other joined
// into one range: one entry per chunk at most, whatever the sample count.
std::vector<Range> sample_ranges(std::string_view stbl, std::uint64_t file_size, std::uint64_t& count, Range& first) {
    std::vector<Range> ranges;
    bool had_first = false;
    count = walk_chunks(stbl, file_size, true, [&](const Range& chunk, std::uint64_t samples) {
        if (!had_first) {
            // The first sample alone: its size is the first entry of the table
            // or the fixed size, the chunk's when it holds one sample.
            first = chunk;
            if (samples > 1) {
                auto stsz = descend(stbl, {"stsz"});
                std::uint64_t fixed = read_be(*stsz, 4, 4);
                first.size = fixed ? fixed : read_be(*stsz, 12, 4);
            }
            had_first = true;
        }
        if (!ranges.empty() && ranges.back().offset + ranges.back().size == chunk.offset)
            ranges.back().size += chunk.size;
        else
            ranges.push_back(chunk);
    });
    return ranges;
}

// Whether every entry of a track's data references says "in this file":
// samples of a film that points at other files are not here to check.
bool self_contained(std::string_view track) {
    auto dref = descend(track, {"mdia", "minf", "dinf", "dref"});
    if (!dref || dref->size() < 8) return true;
    for (const Box& entry : children(*dref, 8))
        if (entry.end - entry.payload < 4 || !(read_be(*dref, entry.payload + 3, 1) & 1)) return false;
    return true;
}

// A 360° film's spherical description (Google's version 1) is kept: without
// it players show the film flat.
constexpr std::string_view SPHERICAL_UUID = "\xff\xcc\x82\x63\xf8\x55\x4a\x93\x88\x14\x58\x7a\x02\x52\x1f\xdd";

bool is_metadata(std::string_view type, std::string_view after_header) {
    if (type == "uuid") return after_header.substr(0, 16) != SPHERICAL_UUID;
    return type == "udta" || type == "meta";
}

Patch freed(std::string_view parent, const Box& b) {
    std::string header(parent.substr(b.start, b.payload - b.start));
    header.replace(4, 4, "free");
    return {b.start, b.end - b.start, header};
}

// The creation and modification dates of a movie, track or media header.
Patch zero_dates(const Box& b, std::string_view parent) {
    std::size_t width = read_be(parent, b.payload, 1) == 1 ? 8 : 4;
    read_be(parent, b.payload + 4 + 2 * width - 1, 1);  // both dates are in the box
    return {b.payload + 4, 2 * width, ""};
}

void collect(std::string_view parent, std::size_t base, std::vector<Patch>& out, int depth) {
    for (const Box& b : children(parent)) {
        Patch p;
        bool patched = true;
        if (is_metadata(b.type, parent.substr(b.payload)))
            p = freed(parent, b);
        else if (b.type == "free" || b.type == "skip")
            p = {b.payload, b.end - b.payload, ""};
        else if (b.type == "mvhd" || b.type == "tkhd" || b.type == "mdhd")
            p = zero_dates(b, parent);
        else
            patched = false;
        if (patched) {
            p.offset += base;
            out.push_back(std::move(p));
        } else if (depth < 2 && (b.type == "trak" || b.type == "mdia")) {
            // The movie's tracks, and each track's media header.
            collect(contents(parent, b), base + b.payload, out, depth + 1);
        }
    }
}

}  // namespace

std::vector<Patch> metadata_patches(std::string_view moov) {
    auto top = children(moov);
    if (top.empty() || top.front().type != "moov") throw std::runtime_error("caixa moov ausente");
    std::vector<Patch> patches;
    collect(contents(moov, top.front()), top.front().payload, patches, 0);
    return patches;
}

std::optional<Patch> top_level_patch(std::string_view header, std::uint64_t offset, std::uint64_t length) {
    if (header.size() < 8) return std::nullopt;
    std::string_view type = header.substr(4, 4);
    std::size_t size_field = header.substr(0, 4) == std::string_view("\0\0\0\1", 4) ? 16 : 8;
    if (type == "free" || type == "skip") {
        if (length <= size_field) return std::nullopt;
        return Patch{offset + size_field, length - size_field, ""};
    }
    if (!is_metadata(type, header.substr(std::min(size_field, header.size())))) return std::nullopt;
    if (header.size() < size_field) return std::nullopt;
    std::string freed(header.substr(0, size_field));
    freed.replace(4, 4, "free");
    return Patch{offset, length, freed};
}

TopLevel read_top_level(std::istream& in, std::uint64_t size) {
    TopLevel top;
    auto cut_short = [&] {
        top.layout = Layout::CutShort;
        top.movie.reset();
        return top;
    };
    std::uint64_t at = 0;
    // Fewer bytes than a box header at the end are padding some writers leave.
    while (size - at >= 8) {
        std::string head = read_at(in, at, static_cast<std::size_t>(std::min<std::uint64_t>(32, size - at)));
        if (head.size() < 8) return cut_short();
        std::uint64_t length = byte_order::big(head, 0, 4);
        std::uint64_t header = 8;
        if (length == 1) {
            if (head.size() < 16) return cut_short();
            length = byte_order::big(head, 8, 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;  // the last box runs to the end of the file
        }
        if (length < header || length > size - at) return cut_short();
        if (!top.movie && head.compare(4, 4, "moov") == 0) top.movie = Range{at, length};
        top.boxes.push_back({{at, length}, std::move(head)});
        at += length;
    }
    top.layout = top.movie ? Layout::Whole : Layout::NoMovie;
    return top;
}

std::optional<Range> open_ended_box(std::istream& in, std::uint64_t size) {
    TopLevel top = read_top_level(in, size);
    if (top.boxes.empty()) return std::nullopt;
    const TopBox& last = top.boxes.back();
    if (last.head.compare(0, 4, std::string_view("\0\0\0\0", 4)) != 0 || last.head.compare(4, 4, "mdat") == 0)
        return std::nullopt;
    // The size field holds 32 bits; a larger box would need a longer header.
    if (last.range.size > 0xFFFFFFFFu) return std::nullopt;
    return last.range;
}

void write_reading_copy(std::istream& in, std::uint64_t size, std::ostream& out) {
    TopLevel top = read_top_level(in, size);
    std::string block(1 << 20, '\0');
    for (const TopBox& box : top.boxes) {
        std::string_view type = std::string_view(box.head).substr(4, 4);
        const std::uint64_t header = box.head.compare(0, 4, std::string_view("\0\0\0\1", 4)) == 0 ? 16 : 8;
        std::uint64_t copied = type == "mdat" ? std::min(header, box.range.size) : box.range.size;
        out.seekp(static_cast<std::streamoff>(box.range.offset));
        in.clear();
        in.seekg(static_cast<std::streamoff>(box.range.offset));
        for (std::uint64_t left = copied; left > 0;) {
            auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
            if (!in.read(block.data(), n)) return out.setstate(std::ios::failbit);
            if (left == copied && box.head.compare(0, 4, std::string_view("\0\0\0\0", 4)) == 0 && type != "mdat") {
                auto length = static_cast<std::uint32_t>(box.range.size);
                for (int i = 0; i < 4; ++i)
                    block[static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
            }
            out.write(block.data(), n);
            left -= static_cast<std::uint64_t>(n);
        }
    }
    // The file keeps its length, the media data a hole.
    if (size > 0) {
        out.seekp(static_cast<std::streamoff>(size - 1));
        in.clear();
        in.seekg(static_cast<std::streamoff>(size - 1));
        char last = 0;
        in.read(&last, 1);
        out.write(&last, 1);
    }
}

bool is_flight_record(std::string_view sample) {
    static const Regex record(R"(GPS\s*\(\s*-?\d|\[\s*latitude\s*:|\[\s*longitude\s*:)", Regex::Options{true});
    return record.search(sample);
}

bool is_protected(std::string_view moov) {
    constexpr std::string_view PROTECTED[] = {"drms", "drmi", "drmv", "encv", "enca", "encs", "enct"};
    auto top = children(moov);
    if (top.empty() || top.front().type != "moov") throw std::runtime_error("caixa moov ausente");
    std::string_view movie = contents(moov, top.front());
    for (const Box& trak : children(movie)) {
        if (trak.type != "trak") continue;
        auto stsd = descend(contents(movie, trak), {"mdia", "minf", "stbl", "stsd"});
        if (!stsd || stsd->size() < 8) continue;
        for (const Box& entry : children(*stsd, 8))
            if (std::find(std::begin(PROTECTED), std::end(PROTECTED), entry.type) != std::end(PROTECTED)) return true;
    }
    return false;
}

std::map<std::uint32_t, std::uint32_t> fragment_sample_sizes(std::string_view moov) {
    std::map<std::uint32_t, std::uint32_t> sizes;
    auto top = children(moov);
    if (top.empty() || top.front().type != "moov") throw std::runtime_error("caixa moov ausente");
    auto mvex = descend(contents(moov, top.front()), {"mvex"});
    if (!mvex) return sizes;
    for (const Box& b : children(*mvex)) {
        if (b.type != "trex") continue;
        // version and flags, track, description index, duration, size, flags
        std::string_view trex = contents(*mvex, b);
        sizes[static_cast<std::uint32_t>(read_be(trex, 4, 4))] = static_cast<std::uint32_t>(read_be(trex, 16, 4));
    }
    return sizes;
}

Fragment read_fragment(std::string_view moof, std::uint64_t offset, std::uint64_t file_size,
                       const std::set<std::uint32_t>& removed, const std::map<std::uint32_t, std::uint32_t>& sizes) {
    Fragment found;
    auto top = children(moof);
    if (top.empty() || top.front().type != "moof") throw std::runtime_error("caixa moof ausente");
    const Box& box = top.front();
    std::string_view fragment = contents(moof, box);
    const std::size_t base_in_box = box.payload;
    // Where the data of a track fragment without an offset of its own begins:
    // the fragment's first byte, then the end of the previous one's data.
    std::uint64_t next_data = offset;
    for (const Box& traf : children(fragment)) {
        if (is_metadata(traf.type, fragment.substr(traf.payload))) {
            Patch p = freed(fragment, traf);
            p.offset += base_in_box;
            found.patches.push_back(std::move(p));
            continue;
        }
        if (traf.type != "traf") continue;
        std::string_view track = contents(fragment, traf);
        auto tfhd = descend(track, {"tfhd"});
        if (!tfhd) throw std::runtime_error("fragmento de faixa sem tfhd");
        const std::uint64_t flags = read_be(*tfhd, 0, 4) & 0xFFFFFF;
        const auto id = static_cast<std::uint32_t>(read_be(*tfhd, 4, 4));
        std::size_t at = 8;
        std::uint64_t base = flags & 0x020000 ? offset : next_data;
        if (flags & 0x000001) base = read_be(*tfhd, at, 8), at += 8;
        if (flags & 0x000002) at += 4;
        if (flags & 0x000008) at += 4;
        std::uint64_t default_size = sizes.count(id) ? sizes.at(id) : 0;
        if (flags & 0x000010) default_size = read_be(*tfhd, at, 4);
        std::uint64_t data = base;
        for (const Box& run : children(track)) {
            if (run.type != "trun") continue;
            std::string_view trun = contents(track, run);
            const std::uint64_t run_flags = read_be(trun, 0, 4) & 0xFFFFFF;
            const std::uint64_t count = read_be(trun, 4, 4);
            std::size_t pos = 8;
            if (run_flags & 0x000001) {
                auto relative = static_cast<std::int32_t>(read_be(trun, pos, 4));
                data = static_cast<std::uint64_t>(static_cast<std::int64_t>(base) + relative);
                pos += 4;
            }
            if (run_flags & 0x000004) pos += 4;
            const std::size_t entry = 4 * ((run_flags & 0x100 ? 1 : 0) + (run_flags & 0x200 ? 1 : 0) +
                                           (run_flags & 0x400 ? 1 : 0) + (run_flags & 0x800 ? 1 : 0));
            // Every entry must be in the box before any is read: a count is a
            // number written in the file, not a promise.
            if (entry && count > (trun.size() - std::min(trun.size(), pos)) / entry)
                throw std::runtime_error("tabela de amostras do fragmento truncada");
            if (data > file_size) throw std::runtime_error("amostra fora do arquivo");
            // Samples of the default size are one stretch, whatever their count.
            std::uint64_t stretch = 0;
            if (!(run_flags & 0x200)) {
                if (default_size && count > (file_size - data) / default_size)
                    throw std::runtime_error("amostra fora do arquivo");
                stretch = count * default_size;
            } else {
                for (std::uint64_t i = 0; i < count; ++i) {
                    stretch += read_be(trun, pos + i * entry + (run_flags & 0x100 ? 4 : 0), 4);
                    if (stretch > file_size - data) throw std::runtime_error("amostra fora do arquivo");
                }
            }
            if (removed.count(id) && count) {
                auto& ranges = found.samples[id];
                if (!ranges.empty() && ranges.back().offset + ranges.back().size == data)
                    ranges.back().size += stretch;
                else
                    ranges.push_back({data, stretch});
                found.counts[id] += count;
            }
            data += stretch;
        }
        next_data = data;
        if (removed.count(id)) {
            Patch p = freed(fragment, traf);
            p.offset += base_in_box;
            found.patches.push_back(std::move(p));
        }
    }
    return found;
}

std::vector<Patch> fragment_index_patches(std::string_view mfra, const std::set<std::uint32_t>& removed) {
    std::vector<Patch> patches;
    auto top = children(mfra);
    if (top.empty() || top.front().type != "mfra") throw std::runtime_error("caixa mfra ausente");
    std::string_view index = contents(mfra, top.front());
    for (const Box& b : children(index)) {
        if (b.type != "tfra" || !removed.count(static_cast<std::uint32_t>(read_be(contents(index, b), 4, 4)))) continue;
        Patch p = freed(index, b);
        p.offset += top.front().payload;
        patches.push_back(std::move(p));
    }
    return patches;
}

std::vector<TimedTrack> timed_metadata_tracks(std::string_view moov, std::uint64_t file_size,
                                              const SampleReader& read) {
    std::vector<TimedTrack> tracks;
    auto top = children(moov);
    if (top.empty() || top.front().type != "moov") throw std::runtime_error("caixa moov ausente");
    std::string_view movie = contents(moov, top.front());
    const std::size_t base = top.front().payload;
    for (const Box& trak : children(movie)) {
        if (trak.type != "trak") continue;
        std::string_view track = contents(movie, trak);
        auto hdlr = descend(track, {"mdia", "hdlr"});
        auto stsd = descend(track, {"mdia", "minf", "stbl", "stsd"});
        std::string_view handler = hdlr ? hdlr->substr(std::min<std::size_t>(8, hdlr->size()), 4) : "";
        // The first sample entry's format, past the version, flags, count and the entry's size.
        std::string_view format = stsd && stsd->size() >= 16 ? stsd->substr(12, 4) : "";
        bool timed = handler == "meta" || handler == "camm" ||
                     std::find(std::begin(TIMED_FORMATS), std::end(TIMED_FORMATS), format) != std::end(TIMED_FORMATS);
        bool subtitles = handler == "sbtl" || handler == "text" || format == "tx3g" || format == "text";
        if (!timed && !(subtitles && read)) continue;
        TimedTrack t;
        if (auto tkhd = descend(track, {"tkhd"}))
            t.id = static_cast<std::uint32_t>(read_be(*tkhd, read_be(*tkhd, 0, 1) == 1 ? 20 : 12, 4));
        t.format = std::string(format.empty() ? handler : format);
        t.box = {base + trak.start, trak.end - trak.start};
        auto stbl = descend(track, {"mdia", "minf", "stbl"});
        if (!stbl) throw std::runtime_error("faixa sem tabelas de amostras");
        Range first;
        t.samples = sample_ranges(*stbl, file_size, t.sample_count, first);
        // Subtitles are the film's own words unless they are a flight record.
        if (!timed && (t.samples.empty() || !is_flight_record(read(first)))) continue;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

}  // namespace skarvelin::movie

namespace skarvelin::movie {

void check_sample_tables(std::string_view moov, std::uint64_t file_size) {
    auto top = children(moov);
    if (top.empty() || top.front().type != "moov") throw std::runtime_error("caixa moov ausente");
    std::string_view movie = contents(moov, top.front());
    for (const Box& trak : children(movie)) {
        if (trak.type != "trak") continue;
        std::string_view track = contents(movie, trak);
        auto stbl = descend(track, {"mdia", "minf", "stbl"});
        if (stbl && self_contained(track)) walk_chunks(*stbl, file_size, false, [](const Range&, std::uint64_t) {});
    }
}

}  // namespace skarvelin::movie
