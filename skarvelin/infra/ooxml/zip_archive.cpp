/*
 * Reads ZIP archives into memory through libzip and writes new ones byte by byte, using zlib for
 * compression and checksums. Reading opens a path or a buffer, then both routes share one loop
 * that checks names, limits, sizes and CRCs before an entry is kept. Writing emits local headers
 * and bodies first while collecting the central directory in a second string, since the directory
 * needs the offsets and sizes found on the way. Screening looks at the directory alone, so it can
 * refuse an oversized archive without unpacking it.
 */
#include "infra/ooxml/zip_archive.hpp"

#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <memory>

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

[[noreturn]] void invalid(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object, so it is copied into a string before the object is
    // finalised.
    std::string message = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw InvalidArchive(message);
}

ZipHandle open(const std::filesystem::path& path) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare local headers with the central directory while opening,
    // so an inconsistent archive fails here and not midway through reading.
    ZipHandle h(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!h) invalid(error);
    return h;
}

// An archive held in memory (a package embedded in another); the bytes must
// outlive the handle.
ZipHandle open(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays owned by the caller's string.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw InvalidArchive("memória insuficiente");
    }
    ZipHandle h(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!h) {
        // The source passes to the archive only when the open succeeds; on failure it is still
        // ours to free. The code is taken out before the error is finalised because `invalid`
        // builds its own error from it.
        zip_source_free(source);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        invalid(code);
    }
    zip_error_fini(&error);
    return h;
}

// --- writing -------------------------------------------------------------
// The writer is our own: the archive's bytes are fixed field by field
// (dates, versions, flags, attributes, no data descriptors), which no library
// at hand lets us state exactly.

void put16(std::string& s, std::uint16_t v) {
    // ZIP numbers are little-endian, so the low byte goes first whatever the machine's own order:
    // 0x0021 is written as 21 00.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Gives a bare deflate stream, as ZIP entries need: the negative window bits (-15) leave out the
// zlib header and trailer. Empty data still yields a short valid stream.
std::string deflate_raw(const std::string& data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // Room for the worst case lets one deflate call with Z_FINISH complete; any other result than
    // Z_STREAM_END is an error.
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    // The produced length is read before deflateEnd, and the result is tested only after it, so
    // the zlib state is released on failure too.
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

// In a 32-bit field this value means "see the ZIP64 extra field", so a size or offset equal to it
// already needs ZIP64; the largest plain value is one less.
constexpr std::uint32_t FITS = 0xFFFFFFFFu;
// Packed as years since 1980 in the high bits, month times 32, then day: 0 + 32 + 1 = 0x21.
constexpr std::uint16_t DOS_DATE = 0x0021;  // 1980-01-01
constexpr std::uint16_t DOS_TIME = 0x0000;
// Unix hosts keep the file mode in the upper 16 bits of the external attributes.
constexpr std::uint32_t EXTERNAL_0600 = 0600u << 16;

}  // namespace

std::uint8_t host_system() {
#if defined(_WIN32)
    return 0;
#else
    return 3;
#endif
}

namespace {

Archive read_open(zip_t* z, const NameCheck& check_names, const Limits& limits) {
    Archive archive;
    zip_int64_t count = zip_get_num_entries(z, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries)
        throw TooLarge(std::to_string(count) + " entradas");
    // Names are gathered in a pass of their own so that a refusal comes before any entry is
    // decompressed. An empty function skips the check.
    if (check_names) {
        std::vector<std::string> names;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!name) throw InvalidArchive(zip_strerror(z));
            names.emplace_back(name);
        }
        check_names(names);
    }
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(z, index, ZIP_FL_ENC_RAW, &st) != 0) throw InvalidArchive(zip_strerror(z));
        std::string name = st.name;
        if (st.encryption_method != ZIP_EM_NONE) throw UnreadableEntry("entrada cifrada: " + name);
        if (!zip_compression_method_supported(static_cast<zip_int32_t>(st.comp_method), 0))
            throw UnreadableEntry("método de compressão não suportado: " + name);
        // The running total uses declared sizes and is tested before the entry's buffer is
        // allocated.
        total += st.size;
        if (total > limits.max_total_uncompressed) throw TooLarge(name);
        // Integer division, with a packed size of 0 counted as 1 to avoid dividing by zero. For
        // example, 2 MiB packed into 2000 bytes gives 1048 and is refused; packed into 4000 bytes
        // it gives 524 and passes.
        if (st.size > limits.ratio_floor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > limits.max_ratio)
            throw TooLarge(name);
        ZipFile f(zip_fopen_index(z, index, 0));
        if (!f) {
            int code = zip_error_code_zip(zip_get_error(z));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP)
                throw UnreadableEntry(zip_strerror(z));
            throw InvalidArchive(zip_strerror(z));
        }
        // Never trust the declared size: read at most one byte past it.
        std::string bytes;
        // For a declared size of 10 the buffer holds 11 bytes: reading 11 shows the entry is
        // longer than declared, 9 that it was cut short, and both are refused below.
        bytes.resize(static_cast<std::size_t>(st.size) + 1);
        zip_int64_t got = 0;
        while (static_cast<zip_uint64_t>(got) < st.size + 1) {
            zip_int64_t n = zip_fread(f.get(), bytes.data() + got, st.size + 1 - static_cast<zip_uint64_t>(got));
            if (n < 0) throw InvalidArchive(zip_file_strerror(f.get()));
            if (n == 0) break;
            got += n;
        }
        // `release` gives up ownership first, so the handle's deleter does not close the entry a
        // second time.
        int close_rc = zip_fclose(f.release());
        if (static_cast<zip_uint64_t>(got) != st.size || close_rc != 0)
            throw InvalidArchive("tamanho ou CRC inconsistente: " + name);
        bytes.resize(static_cast<std::size_t>(got));
        archive.names.push_back(name);
        archive.data.emplace(name, std::move(bytes));
    }
    return archive;
}

}  // namespace

void screen(const std::filesystem::path& path, const Limits& limits) {
    {
        std::ifstream in(path, std::ios::binary);
        char magic[4] = {};
        // A file that is too short, or that starts otherwise, returns before libzip is involved.
        if (!in.read(magic, 4) || std::string(magic, 4) != std::string("PK\x03\x04", 4)) return;
    }
    ZipHandle h = open(path);
    zip_int64_t count = zip_get_num_entries(h.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries)
        throw TooLarge(std::to_string(count) + " entradas");
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(h.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) return;
        declared += st.size;
        if (declared > limits.max_total_uncompressed) throw TooLarge(st.name ? st.name : "");
    }
}

Archive read(const std::filesystem::path& path, const NameCheck& check_names, const Limits& limits) {
    ZipHandle h = open(path);
    return read_open(h.get(), check_names, limits);
}

Archive read_bytes(const std::string& bytes, const NameCheck& check_names, const Limits& limits) {
    ZipHandle h = open(bytes);
    return read_open(h.get(), check_names, limits);
}

std::string build(const std::vector<std::pair<std::string, std::string>>& entries, std::uint8_t host) {
    std::string out, central;
    std::uint64_t count = 0;
    for (const auto& [name, data] : entries) {
        // "mimetype" stays uncompressed so that its text can be read directly from the archive's
        // bytes.
        bool stored = name == "mimetype";
        std::string body = stored ? data : deflate_raw(data);
        auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
        // The offset is where this entry's local header starts. A first entry "mimetype" with 20
        // bytes of data takes 30 + 8 + 20 bytes, so the second starts at 58.
        std::uint64_t offset = out.size();
        bool zip64_sizes = data.size() >= FITS || body.size() >= FITS;
        bool zip64_offset = offset >= FITS;
        // Version 4.5 is the first to know ZIP64; 2.0 is enough for deflate.
        std::uint16_t version = (zip64_sizes || zip64_offset) ? 45 : 20;
        // Bit 11 declares the name as UTF-8; plain ASCII names need no flag.
        std::uint16_t flags = is_ascii(name) ? 0 : 0x0800;
        std::uint16_t method = stored ? 0 : 8;

        std::string local_extra;
        // The local extra field must carry both sizes, uncompressed first, even when only one of
        // them overflowed: 16 bytes in all.
        if (zip64_sizes) {
            put16(local_extra, 0x0001);
            put16(local_extra, 16);
            put64(local_extra, data.size());
            put64(local_extra, body.size());
        }
        put32(out, 0x04034b50);
        put16(out, version);
        put16(out, flags);
        put16(out, method);
        put16(out, DOS_TIME);
        put16(out, DOS_DATE);
        put32(out, crc);
        put32(out, zip64_sizes ? FITS : static_cast<std::uint32_t>(body.size()));
        put32(out, zip64_sizes ? FITS : static_cast<std::uint32_t>(data.size()));
        put16(out, static_cast<std::uint16_t>(name.size()));
        put16(out, static_cast<std::uint16_t>(local_extra.size()));
        out += name;
        out += local_extra;
        out += body;

        std::string central_extra;
        // Unlike the local header, the directory also records the offset, so this extra field
        // holds 8, 16 or 24 bytes. Readers take the values in this fixed order, matching them to
        // the fields set to the marker.
        if (zip64_sizes || zip64_offset) {
            std::string fields;
            if (zip64_sizes) put64(fields, data.size()), put64(fields, body.size());
            if (zip64_offset) put64(fields, offset);
            put16(central_extra, 0x0001);
            put16(central_extra, static_cast<std::uint16_t>(fields.size()));
            central_extra += fields;
        }
        put32(central, 0x02014b50);
        // The high byte is the host and the low byte the version: host 3 with version 20 gives
        // 0x0314.
        put16(central, static_cast<std::uint16_t>((host << 8) | version));
        put16(central, version);
        put16(central, flags);
        put16(central, method);
        put16(central, DOS_TIME);
        put16(central, DOS_DATE);
        put32(central, crc);
        put32(central, zip64_sizes ? FITS : static_cast<std::uint32_t>(body.size()));
        put32(central, zip64_sizes ? FITS : static_cast<std::uint32_t>(data.size()));
        put16(central, static_cast<std::uint16_t>(name.size()));
        put16(central, static_cast<std::uint16_t>(central_extra.size()));
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, EXTERNAL_0600);
        put32(central, zip64_offset ? FITS : static_cast<std::uint32_t>(offset));
        central += name;
        central += central_extra;
        ++count;
    }
    // Taken before the directory is appended, so it points at the directory's first byte.
    std::uint64_t cd_offset = out.size();
    std::uint64_t cd_size = central.size();
    out += central;
    // 0xFFFF is itself the marker in the 16-bit count, so 65535 entries already need the ZIP64
    // records.
    bool zip64_end = count >= 0xFFFF || cd_offset >= FITS || cd_size >= FITS;
    if (zip64_end) {
        std::uint64_t record = out.size();
        put32(out, 0x06064b50);
        // The record's size leaves out its signature and this field itself: 56 - 12 = 44.
        put64(out, 44);
        put16(out, static_cast<std::uint16_t>((host << 8) | 45));
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, cd_size);
        put64(out, cd_offset);
        // The locator gives the ZIP64 record's position, and must sit directly before the ordinary
        // end record, where readers look for it.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count));
    put16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count));
    put32(out, zip64_end ? FITS : static_cast<std::uint32_t>(cd_size));
    put32(out, zip64_end ? FITS : static_cast<std::uint32_t>(cd_offset));
    put16(out, 0);
    return out;
}

}  // namespace skarvelin::zip
