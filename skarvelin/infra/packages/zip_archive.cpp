/*
 * Reads ZIP archives through libzip under size limits and writes new ones field by field. Reading
 * goes through `open`, which checks the entry count before libzip parses the file and the layout
 * after, then `read_open`, which decodes entries into memory or leaves some in the file as
 * `StoredEntry` records. Writing goes through `Writer`: `add` and `copy` each emit a local header
 * and a body to the sink while the matching directory record gathers in `central_`. `finish` then
 * has to be called once, last, because it writes that directory and the end records. Offsets come
 * from `offset_`, so all output has to pass through `emit`.
 */
#include "infra/packages/zip_archive.hpp"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>

#include "infra/formats/read_at.hpp"
#include "infra/packages/zip_layout.hpp"

namespace skarvelin::zip {

namespace {

// Owns an open archive; moved, never copied, so it is discarded exactly once.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;
// An open entry; closed on every path (the reader closes it itself to learn
// whether its CRC held).
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

// Turns a bare libzip error code into an InvalidArchive. The message is copied into a string first
// because zip_error_fini releases the text it points to.
[[noreturn]] void invalid(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string message = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw InvalidArchive(message);
}

// Names are taken raw, as the bytes stored in the archive, without libzip converting their
// encoding, and in index order.
std::vector<std::string> entry_names(zip_t* z) {
    zip_int64_t count = zip_get_num_entries(z, 0);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) throw InvalidArchive(zip_strerror(z));
        names.emplace_back(name);
    }
    return names;
}

// An archive counting more entries than `max_entries` is refused from its
// end record, before the ZIP library builds a structure for each.
void check_count(const ReadAt& read, std::uint64_t size, std::uint64_t max_entries) {
    std::uint64_t count = directory_entries(read, size);
    if (count > max_entries) throw TooLarge(std::to_string(count) + " entradas");
}

// Without ZIP_CHECKCONS: check_layout checks what matters, entry by entry.
ZipHandle open(const std::filesystem::path& path, std::uint64_t max_entries) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // tellg() gives -1 when the file could not be opened; clamping it to 0 keeps the cast from
    // producing a huge unsigned size.
    auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    ReadAt read = [&](std::uint64_t offset, std::size_t n) { return read_at(in, offset, n); };
    check_count(read, size, max_entries);
    int error = 0;
    ZipHandle h(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!h) invalid(error);
    check_layout(read, size, entry_names(h.get()));
    return h;
}

// An archive held in memory (a package embedded in another); the bytes must
// outlive the handle.
ZipHandle open(const std::string& bytes, std::uint64_t max_entries) {
    ReadAt read = [&](std::uint64_t offset, std::size_t n) {
        // The range test comes first because substr throws when the offset is past the end. A read
        // that starts inside but runs over the end comes back shorter, as at the end of a file.
        return offset >= bytes.size() ? std::string() : bytes.substr(static_cast<std::size_t>(offset), n);
    };
    check_count(read, bytes.size(), max_entries);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw InvalidArchive("memória insuficiente");
    }
    ZipHandle h(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!h) {
        // libzip takes over the source only when the open succeeds, so on failure it is freed
        // here; after a success the handle owns it and freeing it would be a double free.
        zip_source_free(source);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        invalid(code);
    }
    zip_error_fini(&error);
    check_layout(read, bytes.size(), entry_names(h.get()));
    return h;
}

// --- writing -------------------------------------------------------------
// The writer is our own: the archive's bytes are fixed field by field
// (dates, versions, flags, attributes, no data descriptors), which no library
// at hand lets us state exactly.

void put16(std::string& s, std::uint16_t v) {
    // Low byte first, as ZIP stores all its numbers: 0x0314 becomes 14 03. put32 and put64 keep
    // the same order, so 0x04034b50 comes out as the bytes "PK" 03 04.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Compresses in one call: deflateBound sizes the buffer for the worst case, so Z_FINISH is
// expected to reach Z_STREAM_END, and any other result throws. The negative window bits (-15) ask
// for a raw deflate stream without zlib's header and checksum, which is what ZIP method 8 holds.
std::string deflate_raw(const std::string& data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

bool is_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The largest 32-bit value doubles as the ZIP64 marker "look in the extra field", so a real value
// equal to it cannot be written plainly either. That is why the comparisons use >= and not >.
constexpr std::uint32_t FITS = 0xFFFFFFFFu;
// The date packs years since 1980 from bit 9, the month from bit 5 and the day below: (0 << 9) |
// (1 << 5) | 1 = 0x21. A day or month of 0 would not be a valid date.
constexpr std::uint16_t DOS_DATE = 0x0021;  // 1980-01-01
constexpr std::uint16_t DOS_TIME = 0x0000;
// The upper 16 bits of the external attributes carry the Unix mode: here read and write for the
// owner only.
constexpr std::uint32_t EXTERNAL_0600 = 0600u << 16;

}  // namespace

// Gives ZIP's number for the system an archive was made on, 0 for FAT and 3 for Unix; a Writer
// puts its host number in the high byte of "version made by".
std::uint8_t host_system() {
#if defined(_WIN32)
    return 0;
#else
    return 3;
#endif
}

namespace {

// With no flags the entry is read decoded; with ZIP_FL_COMPRESSED its bytes come as they are
// stored. Errors are split in two: a missing password or an unsupported method means the entry
// cannot be read here (UnreadableEntry), and the rest mean the archive is broken.
ZipFile open_entry(zip_t* z, zip_uint64_t index, zip_flags_t flags = 0) {
    ZipFile f(zip_fopen_index(z, index, flags));
    if (!f) {
        int code = zip_error_code_zip(zip_get_error(z));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP)
            throw UnreadableEntry(zip_strerror(z));
        throw InvalidArchive(zip_strerror(z));
    }
    return f;
}

constexpr std::size_t CHUNK = 1 << 20;

// Every entry ends up in `names`, in archive order, and its content in either `data` (decoded) or
// `stored` (left in the file). The result holds its own copies, so the handle may be closed
// afterwards.
Archive read_open(zip_t* z, const NameCheck& check_names, const Limits& limits, const KeepInMemory& keep) {
    Archive archive;
    // The count was checked against the limit from the end record (open).
    zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0) throw InvalidArchive(zip_strerror(z));
    // The whole list of names is checked before the first entry is decoded, so a refused archive
    // costs no decompression.
    if (check_names) {
        std::vector<std::string> names;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!name) throw InvalidArchive(zip_strerror(z));
            names.emplace_back(name);
        }
        check_names(names);
    }
    // `declared` sums the sizes the directory claims for all entries, while `held` sums only the
    // bytes kept in memory; an entry left in the file counts towards the first alone.
    std::uint64_t declared = 0, held = 0;
    std::string chunk(CHUNK, '\0');
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(z, index, ZIP_FL_ENC_RAW, &st) != 0) throw InvalidArchive(zip_strerror(z));
        std::string name = st.name;
        if (st.encryption_method != ZIP_EM_NONE) throw UnreadableEntry("entrada cifrada: " + name);
        if (!zip_compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0))
            throw UnreadableEntry("método de compressão não suportado: " + name);
        declared += st.size;
        if (declared > limits.max_total_declared) throw TooLarge(name);
        // Entries up to `ratio_floor` are exempt. The division drops the remainder, so with a
        // limit of 100 an entry of 1009 bytes packed into 10 gives 100 and passes, while 1010
        // gives 101 and is refused. The max() avoids dividing by a compressed size of 0.
        if (st.size > limits.ratio_floor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > limits.max_ratio)
            throw TooLarge(name);
        // An entry can stay in the file only if it is stored or deflated; one packed by another
        // method is read into memory whatever `keep` would answer.
        bool copyable = st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE;
        ZipFile f = open_entry(z, index);
        std::string bytes;
        zip_uint64_t got = 0;
        if (keep && copyable) {
            // Only the head decides; an entry left in the file is written out
            // again as it is, so a read that only looks pays nothing for it.
            zip_int64_t n = zip_fread(f.get(), chunk.data(), std::min<zip_uint64_t>(64, st.size));
            if (n < 0) throw InvalidArchive(zip_file_strerror(f.get()));
            // On this path only the head has been decoded, so neither the full size nor the CRC is
            // verified.
            if (!keep(name, st.size, std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
                archive.names.push_back(name);
                archive.stored.emplace(name, StoredEntry{index, static_cast<std::uint32_t>(st.crc), st.size,
                                                         st.comp_size, static_cast<std::uint16_t>(st.comp_method),
                                                         std::string(chunk.data(), static_cast<std::size_t>(n))});
                continue;
            }
            // The head has already been consumed from the stream, so it becomes the start of the
            // content and the loop below goes on from there.
            bytes.assign(chunk.data(), static_cast<std::size_t>(n));
            got = static_cast<zip_uint64_t>(n);
        }
        if (held + st.size > limits.max_total_uncompressed) throw TooLarge(name);
        // Reserves 64 MiB at most, so a false declared size cannot force a large allocation before
        // any data arrives.
        bytes.reserve(std::min<zip_uint64_t>(st.size, 64 << 20));
        // Never trust the declared size: read at most one byte past it.
        while (got < st.size + 1) {
            // For a declared size of 10 the loop asks for up to 11 bytes: an 11th makes `got`
            // differ and the entry is refused below. For an honest entry this extra read returns 0
            // and brings the stream to its end, where libzip compares the CRC.
            zip_int64_t n = zip_fread(f.get(), chunk.data(), std::min<zip_uint64_t>(CHUNK, st.size + 1 - got));
            if (n < 0) throw InvalidArchive(zip_file_strerror(f.get()));
            if (n == 0) break;
            if (held + got + static_cast<zip_uint64_t>(n) > limits.max_total_uncompressed) throw TooLarge(name);
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
            got += static_cast<zip_uint64_t>(n);
        }
        // release() gives up ownership, so the deleter does not close the entry a second time.
        int close_rc = zip_fclose(f.release());
        if (got != st.size || close_rc != 0) throw InvalidArchive("tamanho ou CRC inconsistente: " + name);
        archive.names.push_back(name);
        held += got;
        archive.data.emplace(name, std::move(bytes));
    }
    return archive;
}

}  // namespace

// Checks the limits without decoding any entry. A file that does not begin with a local file
// header, or is shorter than 4 bytes, is passed over silently; one that does can also make `open`
// throw for its count, its structure or its layout.
void screen(const std::filesystem::path& path, const Limits& limits) {
    {
        std::ifstream in(path, std::ios::binary);
        char magic[4] = {};
        if (!in.read(magic, 4) || std::string(magic, 4) != std::string("PK\x03\x04", 4)) return;
    }
    ZipHandle h = open(path, limits.max_entries);
    zip_int64_t count = zip_get_num_entries(h.get(), 0);
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry that cannot be described ends the screening without an error, whereas
        // `read_open` throws for the same failure.
        if (zip_stat_index(h.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) return;
        declared += st.size;
        if (declared > limits.max_total_declared) throw TooLarge(st.name ? st.name : "");
    }
}

Archive read(const std::filesystem::path& path, const NameCheck& check_names, const Limits& limits,
             const KeepInMemory& keep) {
    ZipHandle h = open(path, limits.max_entries);
    Archive archive = read_open(h.get(), check_names, limits, keep);
    // Stored entries hold only an index and sizes, so the path is kept to find their bytes again.
    archive.source = path;
    return archive;
}

// With no `keep`, every entry is decoded into memory and `stored` stays empty. `bytes` needs to
// live only until the return, when the handle is gone and the archive has its own copies.
Archive read_bytes(const std::string& bytes, const NameCheck& check_names, const Limits& limits) {
    ZipHandle h = open(bytes, limits.max_entries);
    return read_open(h.get(), check_names, limits, nullptr);
}

// The archive that `copy` last read from, kept open so that a run of copies from one file opens
// and checks it once.
struct Writer::Source {
    std::filesystem::path path;
    ZipHandle handle;
};

Writer::Writer(Sink sink, std::uint8_t host) : sink_(std::move(sink)), host_(host) {}
// Defined here, where Source is a complete type, as the unique_ptr needs in order to delete it. It
// does not call `finish`.
Writer::~Writer() = default;

void Writer::emit(std::string_view bytes) {
    sink_(bytes);
    offset_ += bytes.size();
}

// Emits the local header and appends the matching directory record to `central_`. The caller has
// to emit exactly `compressed` bytes right after it, since the sizes and CRC are already fixed in
// the header and no data descriptor follows to correct them.
void Writer::header(const std::string& name, std::uint32_t crc, std::uint64_t size, std::uint64_t compressed,
                    std::uint16_t method) {
    // Taken before anything is emitted: the directory record must point to the start of this local
    // header.
    std::uint64_t offset = offset_;
    bool zip64_sizes = size >= FITS || compressed >= FITS;
    bool zip64_offset = offset >= FITS;
    // Version 4.5 of the format is needed to read ZIP64 fields, 2.0 to read deflate.
    std::uint16_t version = (zip64_sizes || zip64_offset) ? 45 : 20;
    // Bit 11 tells readers that the name is UTF-8; a plain ASCII name reads the same without it.
    std::uint16_t flags = is_ascii(name) ? 0 : 0x0800;

    std::string local;
    std::string local_extra;
    // In a local header the ZIP64 field carries both sizes even if only one is too large, so its
    // length is fixed at 16. The original size comes first here, the reverse of the 32-bit fields
    // below.
    if (zip64_sizes) {
        put16(local_extra, 0x0001);
        put16(local_extra, 16);
        put64(local_extra, size);
        put64(local_extra, compressed);
    }
    put32(local, 0x04034b50);
    put16(local, version);
    put16(local, flags);
    put16(local, method);
    put16(local, DOS_TIME);
    put16(local, DOS_DATE);
    put32(local, crc);
    put32(local, zip64_sizes ? FITS : static_cast<std::uint32_t>(compressed));
    put32(local, zip64_sizes ? FITS : static_cast<std::uint32_t>(size));
    put16(local, static_cast<std::uint16_t>(name.size()));
    put16(local, static_cast<std::uint16_t>(local_extra.size()));
    local += name;
    local += local_extra;
    emit(local);

    std::string central_extra;
    // The directory's field lists only the values replaced by the marker, in this fixed order. A
    // small entry starting at 5 GiB gets 8 bytes (the offset alone); one with large sizes as well
    // gets 24.
    if (zip64_sizes || zip64_offset) {
        std::string fields;
        if (zip64_sizes) put64(fields, size), put64(fields, compressed);
        if (zip64_offset) put64(fields, offset);
        put16(central_extra, 0x0001);
        put16(central_extra, static_cast<std::uint16_t>(fields.size()));
        central_extra += fields;
    }
    put32(central_, 0x02014b50);
    put16(central_, static_cast<std::uint16_t>((host_ << 8) | version));
    put16(central_, version);
    put16(central_, flags);
    put16(central_, method);
    put16(central_, DOS_TIME);
    put16(central_, DOS_DATE);
    put32(central_, crc);
    put32(central_, zip64_sizes ? FITS : static_cast<std::uint32_t>(compressed));
    put32(central_, zip64_sizes ? FITS : static_cast<std::uint32_t>(size));
    put16(central_, static_cast<std::uint16_t>(name.size()));
    put16(central_, static_cast<std::uint16_t>(central_extra.size()));
    put16(central_, 0);  // comment
    put16(central_, 0);  // disk
    put16(central_, 0);  // internal attributes
    put32(central_, EXTERNAL_0600);
    put32(central_, zip64_offset ? FITS : static_cast<std::uint32_t>(offset));
    central_ += name;
    central_ += central_extra;
    ++count_;
}

// "mimetype" is stored uncompressed because OpenDocument and EPUB readers look for its plain bytes
// near the start of the file; putting it first is up to the caller, as entries are written in call
// order. The CRC covers the uncompressed data in both cases.
void Writer::add(const std::string& name, const std::string& data) {
    bool stored = name == "mimetype";
    std::string body = stored ? data : deflate_raw(data);
    auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    header(name, crc, data.size(), body.size(), stored ? 0 : 8);
    emit(body);
}

void Writer::copy(const std::string& name, const StoredEntry& entry, const std::filesystem::path& source) {
    // The source was read, and its entries counted, before.
    if (!source_ || source_->path != source)
        source_ = std::make_unique<Source>(Source{source, open(source, std::numeric_limits<std::uint64_t>::max())});
    // The compressed bytes are taken as they are, so the header can repeat the entry's recorded
    // CRC, sizes and method.
    ZipFile f = open_entry(source_->handle.get(), entry.index, ZIP_FL_COMPRESSED);
    header(name, entry.crc, entry.size, entry.compressed_size, entry.method);
    // Not decoded: an entry nothing reads is copied as it is, damaged or not,
    // at the cost of copying bytes (a 1 GiB video would cost seconds more).
    std::string chunk(CHUNK, '\0');
    std::uint64_t copied = 0;
    while (copied < entry.compressed_size) {
        zip_int64_t n =
            zip_fread(f.get(), chunk.data(), std::min<std::uint64_t>(CHUNK, entry.compressed_size - copied));
        // A read error and an early end are treated alike. The header has already gone to the sink
        // by then, so what was written so far is not a usable archive.
        if (n <= 0) throw InvalidArchive("entrada encurtada: " + name);
        emit(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        copied += static_cast<std::uint64_t>(n);
    }
}

void Writer::finish() {
    // The directory starts where the last entry's body ended, so this is read before the final
    // emit moves `offset_`.
    std::uint64_t cd_offset = offset_;
    std::uint64_t cd_size = central_.size();
    std::string out = std::move(central_);
    central_.clear();
    // 0xFFFF is the marker in the 16-bit count fields, so an archive of exactly 65535 entries
    // already needs the ZIP64 end record, and one of 65534 does not.
    bool zip64_end = count_ >= 0xFFFF || cd_offset >= FITS || cd_size >= FITS;
    if (zip64_end) {
        // The ZIP64 end record comes right after the directory; the locator written behind it has
        // to give this position.
        std::uint64_t record = cd_offset + cd_size;
        put32(out, 0x06064b50);
        // The record's length leaves out its own signature and this field: 56 - 4 - 8 = 44.
        put64(out, 44);
        put16(out, static_cast<std::uint16_t>((host_ << 8) | 45));
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count_);
        put64(out, count_);
        put64(out, cd_size);
        put64(out, cd_offset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Once the ZIP64 record exists, count, size and offset all become markers here, including
    // those that would have fitted, so readers take the three from that record.
    put16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count_));
    put16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count_));
    put32(out, zip64_end ? FITS : static_cast<std::uint32_t>(cd_size));
    put32(out, zip64_end ? FITS : static_cast<std::uint32_t>(cd_offset));
    put16(out, 0);
    emit(out);
}

// Builds a whole archive in memory with the entries in the given order; the sink appends to `out`,
// which is complete only after `finish`.
std::string build(const std::vector<std::pair<std::string, std::string>>& entries, std::uint8_t host) {
    std::string out;
    Writer writer([&](std::string_view bytes) { out += bytes; }, host);
    for (const auto& [name, data] : entries) writer.add(name, data);
    writer.finish();
    return out;
}

}  // namespace skarvelin::zip
