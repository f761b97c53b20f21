/*
 * Builds test inputs as byte strings, by hand for PNG, GIF, PDF and ICC and through libjpeg and
 * libzip for JPEG and ZIP, and runs ExifTool and the program under test on them as child
 * processes. The builders return strings, which write_file puts on disk for the children;
 * read_file and the PNG, JPEG and tag readers take results apart again for comparison. Office
 * packages are assembled as XML text and packed by make_zip. FileSizeLimit changes process-wide
 * state for as long as the object lives, so its scope should cover just the writes that are meant
 * to fail.
 */
#include "support/fixtures.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skarvelin::testing {

// mkdtemp overwrites the six X characters in place and creates the folder, so it needs a writable
// buffer, and path_ can be set only after it returns.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "skarvelin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overloads keep failures from throwing out of a destructor, which would end the
// test process. A folder gets its permissions before the iterator advances into it, so even one
// that had no access rights can be listed and emptied.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only entries behind; make everything removable.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Lowers the soft limit alone and leaves the hard limit as it is, so that an unprivileged process
// can raise it again in the destructor. The limit holds for the whole process, including files
// unrelated to the test.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // The default action of SIGXFSZ kills the process. Once it is ignored, a write past the limit
    // fails with EFBIG and the code under test gets to handle it. This comes before the limit
    // drops, so no write can meet the default action in between.
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Undoes the constructor in reverse order: the limit goes back up while the signal is still
// ignored, and then the earlier handler returns. The current values are read again so that the
// hard limit is passed back unchanged.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previous_handler_);
}

// Looks at the folder itself, not at its sub-folders, and matches the two marks anywhere in a
// name. Directory order is unspecified, so compare the result without relying on order. A missing
// folder throws.
std::vector<std::string> working_files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.find(".skarvelin-") != std::string::npos || name.find("-tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// Replaces any earlier content. Binary mode keeps the bytes exactly as given, and the stream is
// flushed and closed on return, so a child process started next sees the whole file.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file; process_ended
// relies on this. Reading to the end instead of asking for the size also works for /proc files,
// which report a size of zero.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Encodes a colour gradient in memory, so neighbouring pixels differ and a changed picture shows
// in jpeg_pixels. Red and green grow by 30 per column and row and wrap past 255: column 8 gives
// 240, column 9 gives 270 - 256 = 14.
std::string tiny_jpeg(int width, int height, const std::string& icc) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it has to be set before this call.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts a profile only between the start of compression and the first scanline, and
    // treats a zero length as an error, hence the check for an empty one.
    if (!icc.empty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.data()), static_cast<unsigned>(icc.size()));
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>(x * 30);
            row[x * 3 + 1] = static_cast<unsigned char>(y * 30);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The size is final only after jpeg_finish_compress. The buffer was allocated by the memory
    // destination and is not released with the compressor, so it is copied here and freed
    // separately below.
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

// Decodes to raw samples, row after row without padding, so two files with the same picture
// compare equal whatever metadata they carry. A 4 by 2 RGB picture gives 4 * 3 * 2 = 24 bytes.
std::string jpeg_pixels(const std::string& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::string out;
    // The output dimensions are set by jpeg_start_decompress, so the row can be sized only after
    // it.
    std::vector<unsigned char> row(cinfo.output_width * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        out.append(reinterpret_cast<char*>(row.data()), row.size());
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Joins the contents of the IDAT chunks, still compressed, so the result does not depend on how
// the stream is split into chunks. Equal results mean the image data was carried over byte for
// byte, which is stricter than equal pixels.
std::string png_image_data(const std::string& png) {
    std::string out;
    // The walk starts after the 8-byte signature. A chunk takes 12 bytes besides its data: length,
    // type and CRC, four each. An IHDR of 13 data bytes at offset 8 thus leads to the next chunk
    // at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        uint32_t len = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                       (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
        if (png.compare(at + 4, 4, "IDAT") == 0) out += png.substr(at + 8, len);
        at += 12 + len;
    }
    return out;
}

namespace {

// Appends the value with its most significant byte first, as PNG and ICC require: 13 becomes 00 00
// 00 0D.
void put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The length counts the data alone, while the CRC covers type and data. Empty data is valid and
// gives a 12-byte chunk, as for IEND.
std::string png_chunk(const std::string& type, const std::string& data) {
    std::string out;
    put32(out, static_cast<uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    put32(out,
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// The given blocks land between the colour table and the image, where GIF allows extensions; they
// must be complete, as gif_extension returns them. The literals contain zero bytes, so their
// lengths are passed explicitly, and an edit to one must adjust its count.
std::string tiny_gif(const std::string& blocks) {
    std::string head("GIF89a\x01\0\x01\0\x80\0\0", 13);
    std::string colours("\xFF\0\0\0\0\xFF", 6);
    // LZW with a 2-bit code size: clear, colour 0, end.
    std::string image("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 15);
    return head + colours + blocks + image + ";";
}

// Data is cut into sub-blocks of at most 255 bytes, since one byte holds the length, and a zero
// length ends the list. With 300 bytes the sub-blocks hold 255 and 45, and the extension takes 2 +
// 256 + 46 + 1 = 305 bytes. Empty data leaves just the terminator.
std::string gif_extension(unsigned label, const std::string& data) {
    std::string b{'\x21', static_cast<char>(label)};
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::string piece = data.substr(at, 255);
        b += static_cast<char>(piece.size());
        b += piece;
    }
    return b + '\0';
}

// Text chunks are written in the given order between IHDR and the image data. Repeated keywords
// are kept as separate chunks.
std::string tiny_png(int width, int height, const std::vector<std::pair<std::string, std::string>>& text) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    out += png_chunk("IHDR", ihdr);
    // A zero byte separates keyword and text in a tEXt chunk, so the keyword itself must not
    // contain one.
    for (const auto& [k, v] : text) out += png_chunk("tEXt", k + std::string(1, '\0') + v);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each PNG row begins with a filter type, zero meaning that the samples are stored
        // unfiltered. A 4 by 4 picture therefore has 4 * (1 + 12) = 52 raw bytes.
        raw += '\0';
        for (int x = 0; x < width; ++x) raw += std::string{char(x * 40), char(y * 40), char(90)};
    }
    // compressBound gives the worst-case size for the buffer. compress then sets len to the bytes
    // really used, and the resize drops the unused tail, which would otherwise end up in the IDAT
    // chunk.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(len);
    out += png_chunk("IDAT", z);
    out += png_chunk("IEND", "");
    return out;
}

// Tag data and tag table are built before the header because the header begins with the total
// size. A description of 4 characters gives 95 bytes of tag data, padded to 96, and a profile of
// 128 + 16 + 96 = 240 bytes.
std::string tiny_icc_profile(const std::string& description) {
    // A version 2 display profile with a single 'desc' tag.
    std::string desc = "desc" + std::string(4, '\0');
    // The stored count includes the terminating zero byte, hence the added one.
    put32(desc, static_cast<uint32_t>(description.size() + 1));
    desc += description + std::string(1, '\0');
    desc += std::string(8, '\0');  // Unicode part: language and count
    desc += std::string(3, '\0');  // ScriptCode code and count
    desc += std::string(67, '\0');
    while (desc.size() % 4) desc += '\0';
    std::string tags;
    put32(tags, 1);
    tags += "desc";
    // The tag data starts after the 128-byte header and a table of 16 bytes: a 4-byte count and
    // one 12-byte entry. Another tag would move this offset.
    put32(tags, 128 + 16);
    put32(tags, static_cast<uint32_t>(desc.size()));
    std::string header;
    put32(header, static_cast<uint32_t>(128 + tags.size() + desc.size()));
    header += "none";
    put32(header, 0x02100000);
    header += "mntrRGB XYZ ";
    header += std::string(12, '\0');  // date
    header += "acsp";
    // Fills the header to its fixed 128 bytes; 40 are written by now, so 88 zeros follow. A longer
    // header above would still be padded correctly as long as it stays within 128.
    header += std::string(128 - header.size(), '\0');
    return header + tags + desc;
}

// Objects are numbered from 1 in the order given, and the trailer names object 1 as the root, so
// the catalog must come first. References inside the objects have to follow the same numbering.
// trailer_extra goes into the trailer dictionary verbatim, for example an /Info entry.
std::string make_pdf(const std::vector<std::string>& objects, const std::string& trailer_extra) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken just before the object is appended, so it points at its number. The
        // header is 15 bytes long, so the first object is listed as 0000000015.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets) {
        char line[32];
        // Cross-reference entries must be exactly 20 bytes, which is why a space stands before the
        // line feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailer_extra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Writes the archive to a temporary folder and returns its bytes; the folder goes away when the
// function returns. Names listed in `encrypted` are matched exactly, and one that matches no entry
// has no effect.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::string>& encrypted) {
    TempDir dir;
    fs::path path = dir / "archive.zip";
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, data] : entries) {
        // The final zero tells libzip not to free the data. It reads the buffers only at
        // zip_close, so they must live until then, which is why the loop binds references to the
        // caller's entries instead of copies.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (std::find(encrypted.begin(), encrypted.end(), name) != encrypted.end())
            zip_file_set_encryption(z, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "senha");
    }
    // The archive is written here, so it must succeed before the file is read back.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
    return read_file(path);
}

// Declares the usual prefixes on the root so that `inner` can use them directly. The text is
// inserted unescaped: it must already be well-formed XML, unless a test wants a broken part.
std::string core_xml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           inner + "</cp:coreProperties>";
}

// Here the extended-properties namespace is the default one, so elements in `inner` need no
// prefix, except the vt types.
std::string app_xml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
           inner + "</Properties>";
}

// Assembles the smallest package of the given kind, keeping three things in step: the content
// types, the root relationships and the entries. An empty `core` or `app` is left out of all
// three. Parts in `extra` are packed as given, and only a few known names also get a declaration
// or relationship.
std::string make_office(const std::string& kind, const std::string& core, const std::string& app,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
    struct Kind {
        std::string main_part, content_type, body;
    };
    static const std::map<std::string, Kind> kinds = {
        {"docx",
         {"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p/>"
          "</w:body></w:document>"}},
        {"xlsx",
         {"xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>"}},
        {"pptx",
         {"ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
          "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>"}},
    };
    // A kind other than docx, xlsx or pptx throws std::out_of_range here.
    const Kind& k = kinds.at(kind);
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Override PartName=\"/" +
        k.main_part + "\" ContentType=\"" + k.content_type + "\"/>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"" +
        k.main_part + "\"/>";
    if (!core.empty()) {
        types +=
            "<Override PartName=\"/docProps/core.xml\" "
            "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
        rels +=
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
            "metadata/core-properties\" Target=\"docProps/core.xml\"/>";
    }
    if (!app.empty()) {
        types +=
            "<Override PartName=\"/docProps/app.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
        rels +=
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/extended-properties\" Target=\"docProps/app.xml\"/>";
    }
    // The relationship ids are fixed per kind of part, so they stay distinct whichever optional
    // parts are present. Other extra parts are not linked from the root; a test that needs them
    // linked must supply the relationship part itself.
    for (const auto& [name, data] : extra) {
        if (name == "docProps/custom.xml") {
            types +=
                "<Override PartName=\"/docProps/custom.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
            rels +=
                "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/custom-properties\" Target=\"docProps/custom.xml\"/>";
        }
        if (name == "_xmlsignatures/origin.sigs")
            rels +=
                "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                "digital-signature/origin\" Target=\"_xmlsignatures/origin.sigs\"/>";
        if (name.rfind("docProps/thumbnail.", 0) == 0)
            rels +=
                "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                "metadata/thumbnail\" Target=\"" +
                name + "\"/>";
    }
    types += "</Types>";
    rels += "</Relationships>";
    std::vector<std::pair<std::string, std::string>> entries = {{"[Content_Types].xml", types}, {"_rels/.rels", rels}};
    // An extra entry of the main part's name replaces the minimal body.
    bool own_main = std::any_of(extra.begin(), extra.end(), [&](const auto& e) { return e.first == k.main_part; });
    // Adding both bodies would give two entries the same name, which libzip refuses. A replacement
    // takes its place among the extras, after the property parts.
    if (!own_main) entries.emplace_back(k.main_part, k.body);
    if (!core.empty()) entries.emplace_back("docProps/core.xml", core);
    if (!app.empty()) entries.emplace_back("docProps/app.xml", app);
    for (const auto& e : extra) entries.push_back(e);
    return make_zip(entries);
}

// Wraps `body` in a Perl script that can run once or as an ExifTool session. In a session,
// arguments arrive one per line and an execute line runs the body with them as @ARGV: "-j",
// "a.pdf", "-execute7" runs it with two arguments, then prints {ready7} on both output streams.
// Output is unbuffered, since a caller waiting for that marker would otherwise hang. The -echo4
// argument is swallowed because the script already writes the marker to standard error.
std::string stand_in_exiftool(const std::string& body) {
    return "our $SESSION = @ARGV && $ARGV[0] eq '-stay_open';\nsub operation {\n" + body +
           "\n}\n"
           "if ($SESSION) {\n"
           "  $| = 1; my @args;\n"
           "  while (my $line = <STDIN>) {\n"
           "    chomp $line;\n"
           "    if ($line =~ /^-execute(\\d+)$/) {\n"
           "      my $n = $1; { local @ARGV = @args; operation(); }\n"
           "      print STDOUT \"\\n{ready$n}\\n\"; print STDERR \"\\n{ready$n}\\n\"; @args = (); next;\n"
           "    }\n"
           "    if ($line eq '-echo4') { <STDIN>; next; }\n"
           "    if ($line eq '-stay_open') { last; }\n"
           "    push @args, $line;\n"
           "  }\n"
           "  exit 0;\n"
           "}\n"
           "operation();\n";
}

// Lists types in file order and keeps repeats, so tests can check both presence and position. A
// plain tiny_png gives IHDR, IDAT, IEND. The CRC is skipped, not verified, so a chunk with a wrong
// one is listed too.
std::vector<std::string> chunk_types(const std::string& png) {
    std::vector<std::string> out;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::size_t length = (static_cast<unsigned char>(png[at]) << 24) |
                             (static_cast<unsigned char>(png[at + 1]) << 16) |
                             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        out.push_back(png.substr(at + 4, 4));
        at += length + 12;
    }
    return out;
}

std::string png_with_extra_chunks(bool bad_crc) {
    std::string png = tiny_png(4, 4, {{"Author", "Ana Souza"}});
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string c;
        for (int shift : {24, 16, 8, 0}) c += static_cast<char>((data.size() >> shift) & 0xFF);
        c += type + data;
        // The CRC starts at the type, so the four length bytes in front are passed over.
        std::uint32_t crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(c.size() - 4)));
        for (int shift : {24, 16, 8, 0}) c += static_cast<char>((crc >> shift) & 0xFF);
        return c;
    };
    std::string srgb = chunk("sRGB", std::string(1, '\0'));
    // Flips bits in the last CRC byte and leaves the data alone, so the chunk still has a valid
    // length and the walk to the next one is unaffected.
    if (bad_crc) srgb.back() ^= 0x55;
    std::string extra = chunk("gAMA", std::string("\x00\x00\xb1\x8f", 4)) + chunk("cHRM", std::string(32, '\x01')) +
                        srgb + chunk("prIv", "segredo de Ana Souza");
    // 33 is the 8-byte signature plus the 25-byte IHDR chunk. The extra chunks must precede the
    // image data, since gAMA, cHRM and sRGB are valid only there.
    return png.insert(33, extra);  // right after IHDR
}

// The overwrite option keeps ExifTool from leaving a backup copy beside the file, which would
// disturb tests that list the folder. A failure throws, so no test goes on with a picture that
// identifies nobody.
void identifying_jpeg(const fs::path& path) {
    write_file(path, tiny_jpeg());
    ChildResult r = exiftool({"-IFD0:Artist=Ana", "-GPS:GPSLatitude=1.5", "-overwrite_original", "--", path.string()});
    if (r.status != 0) throw std::runtime_error("exiftool: " + r.err);
}

// Returns the first exact match, or null when there is none. The pointer refers into `tags`, so it
// must not outlive them; do not pass a temporary and keep the result.
const RawValue* find_tag(const RawTags& tags, const std::string& key) {
    for (const auto& [k, v] : tags)
        if (k == key) return &v;
    return nullptr;
}

// Gives a printable text for every case, so a failed comparison shows what was there. A list of
// one reads as its element, so {"Ana"} gives "Ana"; an empty or longer list gives "<list>", and
// the integer 8 gives "8".
std::string tag_text(const RawTags& tags, const std::string& key) {
    const RawValue* value = find_tag(tags, key);
    if (!value) return "<absent>";
    if (auto* list = std::get_if<RawList>(&value->v)) {
        if (list->size() != 1) return "<list>";
        value = &list->front();
    }
    if (auto* s = std::get_if<std::string>(&value->v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&value->v)) return std::to_string(*i);
    return "<other>";
}

ExifToolLocation dev_exiftool() { return locate(fs::path(SKARVELIN_DEV_ROOT)); }

// The interpreter words come first, then the script, then the arguments. With an empty interpreter
// the script path itself becomes the program to run.
ChildResult exiftool(const std::vector<std::string>& args) {
    ExifToolLocation loc = dev_exiftool();
    std::vector<std::string> argv = loc.interpreter;
    argv.push_back(loc.path.string());
    argv.insert(argv.end(), args.begin(), args.end());
    return run_child(argv, loc.env, 60);
}

ProgramRun run_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv = {SKARVELIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = run_child(argv, env, 120);
    return {r.status, r.out, r.err};
}

// Root passes file permission checks, so tests about unreadable or read-only files would see no
// failure. As root the program is therefore started through setpriv, which drops user, group and
// supplementary groups; any other user runs it directly.
ProgramRun run_program_unprivileged(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv;
    if (::geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(SKARVELIN_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = run_child(argv, env, 120);
    return {r.status, r.out, r.err};
}

// Returns without waiting, so a test can send signals to the running program. The caller must
// collect the pid with wait_program; it is -1 when the fork fails. `env` is added to the inherited
// environment and replaces variables of the same name.
pid_t start_program(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv = {SKARVELIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    if (pid == 0) {
        int null_fd = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) ::dup2(null_fd, fd);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // The signal mask survives exec, so a signal blocked in the test process would never reach
        // the program. It starts with none blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // execv needs a null-terminated array of writable pointers. They point into `argv`, which
        // must not change after this. If execv returns, it has failed, and _exit leaves without
        // running the test process's exit handlers or flushing its copied buffers.
        std::vector<char*> c_args;
        for (auto& a : argv) c_args.push_back(a.data());
        c_args.push_back(nullptr);
        ::execv(c_args[0], c_args.data());
        ::_exit(127);
    }
    return pid;
}

// Retries when a signal interrupts the wait. Death by a signal is reported as shells do, as 128
// plus its number: SIGTERM, 15, gives 143. The process is reaped, so call this once per pid.
int wait_program(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Checks up to 100 times, 20 ms apart, so it gives up after about two seconds. A zombie counts as
// ended, since its entry remains until the parent waits for it.
bool process_ended(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        // The state letter follows the process name, which stands in parentheses and may contain
        // some itself, so the last closing one is used: in "42 (a) b) Z 1" the letter two places
        // after it is Z.
        auto close = stat.rfind(')');
        if (stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z")) return true;
        ::usleep(20000);
    }
    return false;
}

// Analyses the original, cleans it into a sub-folder and analyses the copy. Failed expectations
// are recorded without stopping, so the caller still gets a result.
CleanedThroughProgram clean_through_program(const fs::path& original) {
    CleanedThroughProgram run;
    auto analysis = run_program({"analyze", "--json", original.string()});
    EXPECT_EQ(analysis.status, 0) << analysis.err;
    run.found = keys_in(analysis.out);
    fs::path folder = original.parent_path() / "limpas";
    fs::create_directories(folder);
    run.cleaned = run_program({"clean", original.string(), "-o", folder.string()});
    EXPECT_EQ(run.cleaned.status, 0) << run.cleaned.out << run.cleaned.err;
    // Rebuilds the name the program is expected to choose: foto.jpg becomes limpas/foto_clean.jpg.
    // A different default suffix in the program would have to be matched here.
    run.copy = folder / (original.stem().string() + "_clean" + original.extension().string());
    // Without a copy, `left` stays empty, which looks the same as a copy with no keys; the failed
    // status or a check of `copy` tells them apart.
    if (fs::exists(run.copy)) {
        auto after = run_program({"analyze", "--json", run.copy.string()});
        EXPECT_EQ(after.status, 0) << after.err;
        run.left = keys_in(after.out);
    }
    return run;
}

// Searches the text instead of parsing it, so it depends on the exact spacing of the program's
// JSON, with one space after the colon. The set merges repeats: a key listed twice appears once.
// Text without the marker gives an empty set.
std::set<std::string> keys_in(const std::string& json) {
    std::set<std::string> keys;
    const std::string marker = "\"key\": \"";
    for (std::size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
        std::size_t start = at + marker.size();
        keys.insert(json.substr(start, json.find('"', start) - start));
    }
    return keys;
}

}  // namespace skarvelin::testing
