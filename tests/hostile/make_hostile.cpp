// Writes the hostile inputs of tests/hostile/run.sh into a folder and lists
// them on standard output as NUL-separated triples: what is expected of the
// program ("refused", "cleaned" or "bounded": either, within the bounds), the
// words its message must hold (empty: any) and the file's path. With --slow,
// only the cases that take long to make or to run (./test.sh --full).
//   build/tests/make_hostile FOLDER SECRET_FILE [--slow]
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "infra/packages/zip_archive.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"

namespace t = skarvelin::testing;
namespace fs = std::filesystem;
namespace zip = skarvelin::zip;

namespace {

// Set once by `main` before any case is written; `place` builds each path under it.
fs::path folder;

// What the program says, by the words of each kind of message.
constexpr const char* CLEANED = "Limpeza concluída";
constexpr const char* DAMAGED = "O arquivo parece danificado ou incompleto";
constexpr const char* CUT_PICTURE = "A imagem está incompleta";
constexpr const char* PROTECTED = "protegido";  // by a password, or protected or damaged
constexpr const char* TOO_LARGE = "passa de 2 GiB";
// An empty message still takes its place in the triple, as a lone NUL, so the reader's count of
// fields stays in step.
constexpr const char* ANY = "";

// Writes one byte more than each field's length, which is the string's closing NUL. Newlines and
// quotes may then appear in a path, as they do in `names`, without breaking the list.
void emit(const char* expected, const char* message, const fs::path& path) {
    for (const std::string& field : {std::string(expected), std::string(message), path.string()})
        std::fwrite(field.c_str(), 1, field.size() + 1, stdout);
}

// Low byte first, as ZIP and RIFF store numbers.
void put16(std::string& s, std::uint16_t v) { s += static_cast<char>(v & 0xff), s += static_cast<char>(v >> 8); }
// The low half goes first, so 0x04034b50 comes out as the bytes 50 4b 03 04, the "PK" mark of a
// ZIP entry.
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xffff));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// An entry as it goes into the archive: already compressed when `method` is 8.
struct RawEntry {
    std::string name;
    std::uint16_t method;
    // Taken over the expanded bytes, not over `data`.
    std::uint32_t crc;
    // Kept apart from `data`, whose own length gives the compressed size in the headers.
    std::uint32_t uncompressed;
    std::string data;
};

// Method 0 keeps the bytes as they are, so both sizes in the headers come out equal.
RawEntry stored(const std::string& name, const std::string& bytes) {
    return {name, 0,
            static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))),
            static_cast<std::uint32_t>(bytes.size()), bytes};
}

// A ZIP written by hand, so that it may hold what no library writes: the same
// name twice, or an entry that expands a thousandfold.
std::string raw_zip(const std::vector<RawEntry>& entries) {
    // The entries and the central directory grow side by side, and the directory is appended once
    // the last entry is in place.
    std::string out, directory;
    for (const auto& e : entries) {
        // Must be read before this entry's header is appended: the directory points to where the
        // header starts.
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // The 26 bytes that the local header and the directory record have in common, from the
        // version needed to the extra field's length. Building them once keeps the two in
        // agreement. The date 0x21 is 1 January 1980, the earliest ZIP can express.
        std::string common;
        put16(common, 20), put16(common, 0), put16(common, e.method), put16(common, 0), put16(common, 0x21);
        put32(common, e.crc), put32(common, static_cast<std::uint32_t>(e.data.size())), put32(common, e.uncompressed);
        put16(common, static_cast<std::uint16_t>(e.name.size())), put16(common, 0);
        put32(out, 0x04034b50);
        out += common + e.name + e.data;
        put32(directory, 0x02014b50);
        // The directory record alone has this "made by" field in front of the shared bytes; the
        // high byte 3 stands for Unix.
        put16(directory, 0x0314);
        directory += common;
        // Comment length, disk number and attributes are zero; the last number is the entry's
        // offset.
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += e.name;
    }
    // The end record needs the place where the directory begins, so this is read before the
    // directory is appended.
    std::uint32_t start = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
    // The count has 16 bits, so this writer is for at most 65 535 entries. The case of 100 000
    // goes through `zip::build` instead.
    put16(out, static_cast<std::uint16_t>(entries.size())), put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, start), put16(out, 0);
    return out;
}

// `size` zero bytes, raw-deflated a chunk at a time (never all in memory).
RawEntry zeros(const std::string& name, std::uint64_t size) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // Negative window bits ask for a bare deflate stream without zlib's header and trailer, which
    // is what a ZIP entry of method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The same 1 MiB of zeros is fed again and again; the output leaves in pieces of up to 64 KiB.
    std::vector<unsigned char> chunk(1 << 20, 0), buffer(1 << 16);
    std::string data;
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t done = 0; done < size;) {
        std::uint64_t n = std::min<std::uint64_t>(chunk.size(), size - done);
        crc = crc32(crc, chunk.data(), static_cast<uInt>(n));
        // Advanced before the flush mode is chosen, so that the last chunk is the one sent with
        // Z_FINISH. For 1 GiB that is the 1024th pass. `size` must be above zero, as the stream is
        // finished inside the loop.
        done += n;
        z.next_in = chunk.data();
        z.avail_in = static_cast<uInt>(n);
        int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is waiting, so deflate runs again until it
        // leaves room. By then the chunk has been consumed and the next may replace it.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The checksum and size are those of the expanded zeros. The size field has 32 bits, so `size`
    // must stay below 4 GiB.
    return {name, 8, static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(size), data};
}

// A small, valid document's entries, for packages that add one hostile thing.
std::vector<std::pair<std::string, std::string>> docx_entries(const std::string& core) {
    // An empty `core` selects a default one with Ana as creator. The package is built and read
    // back, which yields its parts as plain name and byte pairs that a case can alter.
    zip::Archive a =
        zip::read_bytes(t::make_office("docx", core.empty() ? t::core_xml("<dc:creator>Ana</dc:creator>") : core,
                                       t::app_xml("<Company>ACME</Company>")));
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& name : a.names) out.emplace_back(name, a.data.at(name));
    return out;
}

// Neither sorts nor drops anything, so a repeated name reaches `raw_zip` still repeated.
std::vector<RawEntry> stored_entries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<RawEntry> out;
    for (const auto& [name, bytes] : entries) out.push_back(stored(name, bytes));
    return out;
}

// Each input in a folder of its own, where its cleaned copy will appear.
fs::path place(const std::string& name) {
    // The counter runs on over the whole program, so two inputs of the same name never meet: the
    // first goes to folder 1, the next to folder 2.
    static int count = 0;
    fs::path path = folder / std::to_string(++count) / name;
    fs::create_directories(path.parent_path());
    return path;
}

// The file is written first and listed afterwards, so a listed path already has its content.
void add(const char* expected, const char* message, const std::string& name, const std::string& bytes) {
    fs::path path = place(name);
    t::write_file(path, bytes);
    emit(expected, message, path);
}

// A file of `size` bytes that holds `bytes` and then a hole.
void add_sparse(const char* expected, const char* message, const std::string& name, const std::string& bytes,
                std::uint64_t size) {
    fs::path path = place(name);
    t::write_file(path, bytes);
    // Growing the file makes the rest read as zeros without writing them. Where the file system
    // supports holes, the disk holds little more than `bytes`.
    fs::resize_file(path, size);
    emit(expected, message, path);
}

// Each byte passes through an unsigned type first, or one above 0x7f would be sign-extended and
// spoil the higher bytes. The bytes 00 00 01 0C give 268. The caller makes sure that four bytes
// are there.
std::uint32_t big32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint8_t(s[at + 1]) << 16 | std::uint8_t(s[at + 2]) << 8 |
           std::uint8_t(s[at + 3]);
}

// Four bytes replace four bytes, so the offsets a caller has already found in the string stay
// valid.
void set_big32(std::string& s, std::size_t at, std::uint32_t v) { s.replace(at, 4, t::be32(v)); }
void set_little32(std::string& s, std::size_t at, std::uint32_t v) {
    std::string b;
    put32(b, v);
    s.replace(at, 4, b);
}

// Ends the program when a fixture no longer holds the mark. A wrong offset would otherwise yield a
// file without the flaw its case is about.
std::size_t find_or_die(const std::string& s, const std::string& what, std::size_t from = 0) {
    std::size_t at = s.find(what, from);
    if (at == std::string::npos) {
        std::fprintf(stderr, "make_hostile: '%s' not found in a fixture\n", what.c_str());
        std::exit(1);
    }
    return at;
}

// Top-level boxes of an ISO media file: offset, size, type.
struct TopBox {
    // `at` is where the size field begins, four bytes before the type, and `size` includes those
    // eight header bytes.
    std::size_t at, size;
    std::string type;
};
// Steps from box to box by the declared size: a first box of 32 bytes puts the next at 32. It
// stops at a size below 8, which includes the special values 0 (up to the end of the file) and 1
// (a 64-bit size follows).
std::vector<TopBox> top_boxes(const std::string& film) {
    std::vector<TopBox> boxes;
    for (std::size_t at = 0; at + 8 <= film.size();) {
        std::size_t size = big32(film, at);
        if (size < 8) break;
        boxes.push_back({at, size, film.substr(at + 4, 4)});
        at += size;
    }
    return boxes;
}

// An Ogg page's checksum (polynomial 0x04C11DB7, not reflected), written
// anew after the page at `page` was changed.
void fix_ogg_page(std::string& ogg, std::size_t page) {
    // The header has 27 bytes, and byte 26 counts the segment lengths that follow it. Their sum is
    // the body: two segments of 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
    std::size_t segments = std::uint8_t(ogg[page + 26]), length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) length += std::uint8_t(ogg[page + 27 + i]);
    // The checksum is computed with its own field as zeros, so the old value has to go first.
    ogg.replace(page + 22, 4, std::string(4, '\0'));
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= std::uint32_t(std::uint8_t(ogg[page + i])) << 24;
        // The shift binds tighter than the exclusive or: the register is shifted, then mixed with
        // the polynomial if its top bit was set.
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    set_little32(ogg, page + 22, crc);
}

// The parts of a package, in archive order, ready to be altered and written again.
std::vector<std::pair<std::string, std::string>> entries_of(const std::string& package) {
    zip::Archive a = zip::read_bytes(package);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& name : a.names) out.emplace_back(name, a.data.at(name));
    return out;
}

// Replaces the part if the package has it and appends it otherwise, so this never adds a second
// entry of the same name. The package comes back with its entries uncompressed.
std::string with_entry(const std::string& package, const std::string& name, const std::string& bytes) {
    auto entries = entries_of(package);
    bool replaced = false;
    for (auto& [n, b] : entries)
        if (n == name) b = bytes, replaced = true;
    if (!replaced) entries.emplace_back(name, bytes);
    return raw_zip(stored_entries(entries));
}

std::string entity_from(const std::string& secret_file, const std::string& root = "r") {
    return "<!DOCTYPE " + root + " [<!ENTITY segredo SYSTEM \"file://" + secret_file + "\">]>";
}

// Each entity is ten times the one before it. l0 is the two bytes "ha", l1 is 20 bytes, and l12
// would expand to 2 × 10^12 bytes from a doctype of a few hundred.
std::string laughs_doctype(const std::string& root = "r") {
    std::string d = "<!DOCTYPE " + root + " [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 12; ++i) {
        d += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) d += "&l" + std::to_string(i - 1) + ";";
        d += "\">";
    }
    return d + "]>";
}

// deep(2) gives <a><a></a></a>: well-formed XML whose one difficulty is its depth. Parsers that
// recurse per element use stack for each level.
std::string deep(int levels, const std::string& tag = "a") {
    std::string open, close;
    for (int i = 0; i < levels; ++i) open += "<" + tag + ">", close += "</" + tag + ">";
    return open + close;
}

// Office documents and PDFs.
void documents(const std::string& secret_file) {
    // Each case below works on its own copy of these entries, so that it differs from a good
    // document in one thing.
    auto base = docx_entries("");
    {
        auto entries = base;
        // More entries than the 16-bit count of a plain ZIP end record can express.
        for (int i = 0; i < 100000; ++i) entries.emplace_back("customXml/item" + std::to_string(i) + ".xml", "<a/>");
        add("refused", PROTECTED, "cem-mil-entradas.docx", zip::build(entries));
    }
    // Three ways for an entry's name to point outside the folder it is unpacked into: parent
    // steps, an absolute path, and a parent step with a backslash. The content plays no part.
    for (const auto& [file, entry] :
         std::vector<std::pair<std::string, std::string>>{{"travessia.docx", "../../fora.txt"},
                                                          {"absoluto.docx", "/etc/fora.txt"},
                                                          {"barra-invertida.docx", "..\\fora.txt"}}) {
        auto entries = base;
        entries.emplace_back(entry, "x");
        add("refused", PROTECTED, file, zip::build(entries));
    }
    {
        // A second core part with another creator: which of the two a reader sees depends on
        // whether it takes the first or the last.
        auto entries = stored_entries(base);
        entries.push_back(stored("docProps/core.xml", t::core_xml("<dc:creator>Outra</dc:creator>")));
        add("refused", PROTECTED, "nomes-repetidos.docx", raw_zip(entries));
    }
    add("refused", PROTECTED, "cifrado.docx", t::make_zip(base, {"word/document.xml"}));

    // XML that reaches outside, expands or nests without end.
    const std::string core_start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Swaps the core properties and leaves the rest as it was, so the package itself stays
    // readable and the XML is what decides.
    auto with_core = [&](const std::string& core) {
        auto entries = base;
        for (auto& [name, bytes] : entries)
            if (name == "docProps/core.xml") bytes = core;
        return zip::build(entries);
    };
    const std::string core_open =
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    // The doctype names r while the root is cp:coreProperties. That matters to a validating parser
    // alone; the document is still well-formed and its entity declarations count.
    add("refused", PROTECTED, "entidade-externa.docx",
        with_core(core_start + entity_from(secret_file) + core_open + "<dc:creator>&segredo;</dc:creator>" +
                  "</cp:coreProperties>"));
    add("refused", PROTECTED, "bilhao-de-risadas.docx",
        with_core(core_start + laughs_doctype() + core_open + "<dc:creator>&l12;</dc:creator></cp:coreProperties>"));
    {
        auto entries = base;
        for (auto& [name, bytes] : entries)
            if (name == "[Content_Types].xml") bytes = deep(100000);
        add("refused", PROTECTED, "aninhamento-100-mil.docx", zip::build(entries));
    }
    // The bytes FF and FE never occur in UTF-8, though the text around them is good XML.
    add("refused", PROTECTED, "utf8-invalido.docx",
        with_core(t::core_xml("<dc:creator>Ana \xff\xfe Souza</dc:creator>")));
    {
        // The signature of the compound file that Office wraps around a password-protected
        // document, padded with zeros to 4096 bytes. There is no ZIP in it, despite the extension.
        std::string cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        cfb += std::string(4096 - 8, '\0');
        add("refused", PROTECTED, "cifrado-cfb.docx", cfb);
    }

    std::string pdf = t::simple_pdf("/Author (Ana Souza) /Title (Contrato)");
    // The end of the file, where a PDF reader begins looking for the cross-reference table, is cut
    // off.
    add("bounded", ANY, "truncado.pdf", pdf.substr(0, pdf.size() / 2));
    // The page tree lists itself among its children, the page lists itself, and Info is its own
    // parent. A walk that does not remember where it has been would never finish.
    add("bounded", ANY, "circular.pdf",
        t::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Kids [3 0 R] >>",
                     "<< /Author (Ana Souza) /Parent 4 0 R >>"},
                    "/Info 4 0 R"));
    {
        // The second slot is held for the page tree, whose list of children is complete only after
        // the loop.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        for (int i = 0; i < 10000; ++i) {
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
            // Two objects come before the pages, so page 0 is object 3 and the last one is object
            // 10002.
            kids += std::to_string(i + 3) + " 0 R ";
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 10000 >>";
        objects.push_back("<< /Author (Ana Souza) >>");
        // Info was appended last, so the list's length is its number: 10003.
        add("cleaned", CLEANED, "dez-mil-paginas.pdf",
            t::make_pdf(objects, "/Info " + std::to_string(objects.size()) + " 0 R"));
    }
}

// OpenDocument files and EPUB books.
void open_packages(const std::string& secret_file) {
    const std::string odt = t::opendocument_with_metadata("odt", false);
    const std::string epub = t::epub_with_metadata();
    {
        auto entries = entries_of(epub);
        for (int i = 0; i < 10000; ++i) entries.emplace_back("OEBPS/extra/" + std::to_string(i) + ".css", "p{}");
        add("bounded", ANY, "dez-mil-entradas.epub", raw_zip(stored_entries(entries)));
    }
    add("refused", PROTECTED, "travessia.odt", with_entry(odt, "../../fora.txt", "x"));
    // The name starts inside a real folder of the book: the first parent step cancels OEBPS and
    // the second leaves the package.
    add("refused", PROTECTED, "travessia.epub", with_entry(epub, "OEBPS/../../fora.xhtml", "x"));

    // An external entity, or a billion laughs, in each part a reader parses.
    auto poisoned = [&](const std::string& package, const std::string& part, const std::string& doctype) {
        // Inserts the doctype into one part and then uses its entity in that part's text, as a
        // declaration alone need not be expanded.
        auto entries = entries_of(package);
        for (auto& [name, bytes] : entries) {
            if (name != part) continue;
            // A doctype must come after the XML declaration and before the root element. The
            // search therefore starts at "?>" when there is a declaration, and at the first byte
            // otherwise.
            std::size_t root = bytes.find('<', bytes.starts_with("<?xml") ? bytes.find("?>") : 0);
            bytes.insert(root, doctype);
            // The entity is used where a reader shows it.
            std::size_t text = bytes.find("</", root + doctype.size());
            // Goes right before the first closing tag after the doctype, so <b>Ana</b> becomes
            // <b>Ana&segredo;</b>. The doctype itself tells which of the two entities it declares.
            bytes.insert(text, doctype.find("segredo") != std::string::npos ? "&segredo;" : "&l12;");
        }
        return raw_zip(stored_entries(entries));
    };
    struct Part {
        const char* name;
        // A pointer to one of the two packages above; comparing it with the address of `odt` later
        // gives the file's extension.
        const std::string* package;
        const char* part;
    } parts[] = {
        {"meta", &odt, "meta.xml"},
        {"opf", &epub, "OEBPS/content.opf"},
        {"ncx", &epub, "OEBPS/toc.ncx"},
        {"container", &epub, "META-INF/container.xml"},
    };
    for (const auto& part : parts) {
        std::string ext = part.package == &odt ? ".odt" : ".epub";
        add("refused", PROTECTED, std::string("entidade-") + part.name + ext,
            poisoned(*part.package, part.part, entity_from(secret_file)));
        add("refused", PROTECTED, std::string("risadas-") + part.name + ext,
            poisoned(*part.package, part.part, laughs_doctype()));
    }
    // A document in a document, fifty deep.
    std::string nested = odt;
    // Each round puts the result so far into a fresh copy of the original. As the entries are
    // stored uncompressed, the file grows by about one document per round.
    for (int i = 0; i < 50; ++i) nested = with_entry(odt, "Anexos/anexo.odt", nested);
    add("bounded", ANY, "aninhado-50.odt", nested);
}

// Films: box sizes, tables and layouts that lie.
void films() {
    const std::string film = t::media_with_metadata("mp4");
    // The offsets hold for the untouched film, so each case applies them to a new copy.
    const auto boxes = top_boxes(film);
    // Returns the first box of the type, and ends the program if the fixture has none.
    auto box_of = [&](const std::string& type) {
        for (const auto& b : boxes)
            if (b.type == type) return b;
        std::fprintf(stderr, "make_hostile: no %s box\n", type.c_str());
        std::exit(1);
    };
    const TopBox moov = box_of("moov"), mdat = box_of("mdat");
    // The movie box moved to the end (its place a free box of zeros) and
    // written with size 0.
    {
        std::string open = film;
        // The free box is exactly as large as the movie box was, so the media data does not move
        // and the chunk offsets, which count from the start of the file, still hold.
        open.replace(moov.at, moov.size, t::be32(moov.size) + "free" + std::string(moov.size - 8, '\0'));
        // Size 0 means that the box runs to the end of the file, which is true here because it is
        // the last one.
        open += std::string(4, '\0') + film.substr(moov.at + 4, moov.size - 4);
        add("cleaned", CLEANED, "moov-tamanho-0.mp4", open);
    }
    {
        std::string sized = film;
        // Size 1 announces a 64-bit size after the type. None was added, so the first eight bytes
        // of media data are read as that size.
        sized.replace(mdat.at, 8, std::string("\0\0\0\1mdat", 8));
        add("refused", DAMAGED, "tamanho-64-bits-cortado.mp4", sized);
    }
    {
        std::string huge = film;
        set_big32(huge, mdat.at, 0xFFFFFFF0u);
        add("refused", DAMAGED, "caixa-enorme.mp4", huge);
    }
    // Cuts the movie box out whole, leaving samples that nothing describes.
    add("refused", DAMAGED, "sem-moov.mp4", film.substr(0, moov.at) + film.substr(moov.at + moov.size));
    add("cleaned", CLEANED, "moov-depois-mdat.mp4",
        t::media_with_metadata("mov"));  // ffmpeg's own layout: the movie box last
    add("cleaned", CLEANED, "fragmentado.mp4", t::fragmented_film_with_timed_metadata());
    {
        std::string out = film;
        std::size_t stco = find_or_die(out, "stco");
        // `stco` is where the type begins; the version and the count take eight more bytes, so +12
        // is the first chunk's offset. The new value lies far beyond the end of the file.
        set_big32(out, stco + 12, 0x7FFFFFF0u);
        add("refused", DAMAGED, "deslocamento-fora.mp4", out);
    }
    {
        // A GoPro track whose one chunk claims 2^32-1 samples of one byte.
        std::string gpmd = t::film_with_timed_metadata();
        std::size_t stsz = find_or_die(gpmd, "stsz", find_or_die(gpmd, "gpmd"));
        // A nonzero size here applies to every sample, so no table of sizes is needed to back the
        // count set next.
        set_big32(gpmd, stsz + 8, 1);
        set_big32(gpmd, stsz + 12, 0xFFFFFFFFu);
        std::size_t stsc = find_or_die(gpmd, "stsc", find_or_die(gpmd, "gpmd"));
        // The samples per chunk in the table's first record, after its first-chunk number. It has
        // to agree with the count above for the single chunk to claim about 4 GiB.
        set_big32(gpmd, stsc + 16, 0xFFFFFFFFu);
        add("refused", DAMAGED, "amostras-2-32.mp4", gpmd);
    }
}

// Sound: chunks, tags and counts that lie.
void sounds() {
    const std::string wav = t::media_with_metadata("wav");
    {
        std::string past = wav;
        std::size_t list = find_or_die(past, "LIST");
        // The size field follows the four letters of the chunk's name and now reaches about 2 GiB
        // past them.
        set_little32(past, list + 4, 0x7FFFFFF0u);
        add("refused", DAMAGED, "bloco-alem-do-fim.wav", past);
    }
    {
        // An odd-sized chunk last, its padding byte missing.
        std::string odd = wav + "junk" + std::string("\x03\0\0\0", 4) + "abc";
        // The RIFF size leaves out the first eight bytes of the file. It is brought up to date so
        // that the missing padding byte is the one irregularity.
        set_little32(odd, 4, static_cast<std::uint32_t>(odd.size() - 8));
        add("cleaned", CLEANED, "preenchimento-impar.wav", odd);
    }
    {
        // 5000 small LIST chunks before 20 MB of samples.
        std::string body = "WAVE";
        // The length is given because the literal is full of NULs. It reads: 16 bytes of format,
        // PCM, one channel, 8000 Hz, 16 000 bytes a second, 2 bytes a sample, 16 bits.
        body += "fmt " + std::string("\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 20);
        // Each chunk declares 16 bytes: INFO, IART, the length 4 and "Ana" with its NUL, which is
        // the literal's own terminator.
        for (int i = 0; i < 5000; ++i)
            body += "LIST" + std::string("\x10\0\0\0", 4) + "INFOIART" + std::string("\x04\0\0\0Ana", 8);
        std::string samples(20 << 20, '\x11');
        std::string data = "data";
        put32(data, static_cast<std::uint32_t>(samples.size()));
        body += data + samples;
        std::string riff = "RIFF";
        // `body` begins at "WAVE", which is where the RIFF size starts counting.
        put32(riff, static_cast<std::uint32_t>(body.size()));
        add("cleaned", CLEANED, "cinco-mil-blocos.wav", riff + body);
    }
    {
        std::string body = "AIFF";
        // AIFF numbers are big-endian: one channel, 16 bits, and the rate 8000 Hz as an 80-bit
        // float.
        std::string comm = "COMM" + t::be32(18) + std::string("\0\1\0\0\0\0\0\x10\x40\x0b\xfa\0\0\0\0\0\0\0", 18);
        body += comm;
        // Four characters of text keep the chunk even, so it needs no padding byte.
        for (int i = 0; i < 5000; ++i) body += "ANNO" + t::be32(4) + "Ana.";
        // The declared size includes the eight bytes of offset and block size that come before the
        // samples.
        body += "SSND" + t::be32(8 + 4096) + std::string(8, '\0') + std::string(4096, '\x22');
        add("cleaned", CLEANED, "cinco-mil-anno.aiff",
            "FORM" + t::be32(static_cast<std::uint32_t>(body.size())) + body);
    }
    {
        std::string mp3 = t::media_with_metadata("mp3");
        // An ID3 tag's size has seven bits in each byte, so four times 7f is the largest it can
        // state: 268 435 455 bytes, far more than the file has.
        mp3.replace(6, 4, std::string("\x7f\x7f\x7f\x7f", 4));
        add("refused", DAMAGED, "id3-enorme.mp3", mp3);
    }
    {
        std::string mp3 = t::media_with_metadata("mp3");
        std::size_t frame = find_or_die(mp3, "TPE1");
        // Four bytes after the frame's name stands its size. The tag's own size stays right, so
        // the frame is what overruns.
        set_big32(mp3, frame + 4, 0x7FFFFFF0u);
        add("bounded", ANY, "quadro-id3-enorme.mp3", mp3);
    }
    {
        // The cover picture's MIME length says 2 GiB.
        std::string flac = t::media_with_metadata("flac");
        // Starts past the "fLaC" mark.
        std::size_t at = 4;
        // Walks the metadata blocks until type 6, the picture. The low seven bits of the first
        // byte are the type and the top bit marks the last block; the other three bytes are the
        // length.
        while (at + 4 <= flac.size() && (flac[at] & 0x7F) != 6) {
            if (flac[at] & 0x80) break;
            at += 4 + (big32(flac, at) & 0xFFFFFF);
        }
        // The walk may also end at the last block without having met a picture, and then there is
        // nothing to alter.
        if ((flac[at] & 0x7F) != 6) std::exit(1);
        // After the block's four-byte header and the four bytes of picture type comes the MIME
        // length.
        set_big32(flac, at + 8, 0x7FFFFFF0u);
        add("bounded", ANY, "imagem-enorme.flac", flac);
    }
    {
        // A comment header counting 2^31 comments, its page's checksum right.
        std::string ogg = t::media_with_metadata("ogg");
        // The comment header is the byte 3 and "vorbis", then the vendor's length, the vendor and
        // the comment count. With a vendor of 20 bytes the count is at header + 31.
        std::size_t header = find_or_die(ogg, "\x03vorbis");
        std::uint32_t vendor = std::uint8_t(ogg[header + 7]) | std::uint8_t(ogg[header + 8]) << 8 |
                               std::uint8_t(ogg[header + 9]) << 16 |
                               std::uint32_t(std::uint8_t(ogg[header + 10])) << 24;
        set_little32(ogg, header + 11 + vendor, 0x80000000u);
        // The page that holds the header starts at the nearest "OggS" before it. A stale checksum
        // would let a reader reject the page before it ever met the count.
        fix_ogg_page(ogg, ogg.rfind("OggS", header));
        add("bounded", ANY, "comentarios-2-31.ogg", ogg);
        const std::string whole = t::media_with_metadata("ogg");
        // The name is nine bytes long, so the file ends right after it, in the middle of the
        // comments.
        add("refused", DAMAGED, "cortado-no-comentario.ogg", whole.substr(0, find_or_die(whole, "Ana Souza") + 9));
    }
}

// Pictures and drawings.
void pictures(const std::string& secret_file) {
    // A 30 000 × 30 000 PNG.
    {
        std::string png = t::tiny_png(4, 4, {{"Author", "Ana"}});
        // IHDR data starts after the 8-byte signature, the length and the type.
        std::string ihdr = png.substr(12, 17);
        // The chunk's type takes bytes 0 to 3, so 4 is the width and 8 the height, both
        // big-endian: 30000 becomes 00 00 75 30.
        for (int i = 4; i < 12; i += 4) {
            ihdr[i] = 0, ihdr[i + 1] = 0, ihdr[i + 2] = static_cast<char>(30000 >> 8),
            ihdr[i + 3] = static_cast<char>(30000 & 0xff);
        }
        png.replace(12, 17, ihdr);
        // The chunk's checksum covers its type and data and follows them at 12 + 17 = 29. It is
        // renewed so that a reader gets as far as believing the size, while the pixel data is
        // still that of a 4 × 4 picture.
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), 17));
        for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
        add("bounded", ANY, "30000x30000.png", png);
    }
    const std::string tiff = t::picture_with_metadata("tiff");
    // A TIFF states its byte order in its first two letters, and the helpers below follow
    // whichever the fixture uses.
    const bool little = tiff.starts_with("II");
    auto u32 = [&](const std::string& s, std::size_t at) {
        return little ? std::uint32_t(std::uint8_t(s[at])) | std::uint8_t(s[at + 1]) << 8 |
                            std::uint8_t(s[at + 2]) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24
                      : big32(s, at);
    };
    auto put = [&](std::string& s, std::size_t at, std::uint32_t v) {
        little ? set_little32(s, at, v) : set_big32(s, at, v);
    };
    // Bytes 4 to 7 hold the offset of the first directory, which opens with a 16-bit count of its
    // entries.
    const std::uint32_t ifd = u32(tiff, 4);
    const std::size_t entries = little ? std::uint8_t(tiff[ifd]) | std::uint8_t(tiff[ifd + 1]) << 8
                                       : std::uint8_t(tiff[ifd]) << 8 | std::uint8_t(tiff[ifd + 1]);
    {
        std::string loop = tiff;
        // The link to the next directory follows the two bytes of the count and the 12-byte
        // entries. With 10 entries it is at ifd + 122.
        put(loop, ifd + 2 + 12 * entries, ifd);  // the next page is this one
        add("bounded", ANY, "tiff-laco.tiff", loop);
    }
    {
        // A directory counting 65 535 entries in a file that holds a few.
        std::string many = tiff;
        // Both bytes are FF, so the count is 65 535 in either byte order.
        many[ifd] = '\xff', many[ifd + 1] = '\xff';
        add("refused", CUT_PICTURE, "tiff-65535-entradas.tiff", many);
    }
    {
        // 100 000 entries that are there, in two pages of 50 000 tags each
        // (the count is 16 bits): each a private tag.
        std::string out = tiff.substr(0, 8);
        // Builds one directory: the count 50 000 (0xC350), the entries, and the offset of the next
        // directory, where 0 ends the chain.
        auto page = [&](std::uint32_t next) {
            std::string dir;
            dir += little ? std::string("\x50\xc3", 2) : std::string("\xc3\x50", 2);
            for (int i = 0; i < 50000; ++i) {
                std::string e(12, '\0');
                std::uint16_t tag = static_cast<std::uint16_t>(0xC000 + i % 0x3000);
                // The indexes swap with the byte order. A number's low byte comes first in a
                // little-endian file and last in a big-endian one, and the rest of the entry stays
                // zero.
                e[little ? 0 : 1] = static_cast<char>(tag & 0xFF), e[little ? 1 : 0] = static_cast<char>(tag >> 8);
                e[little ? 2 : 3] = 1;  // BYTE
                e[little ? 4 : 7] = 1;  // one of them
                dir += e;
            }
            std::string n(4, '\0');
            put(n, 0, next);
            return dir + n;
        };
        // The second directory starts after the 8-byte header and the whole first one: 8 + 2 + 600
        // 000 + 4 = 600 014.
        std::size_t second = 8 + 2 + 12 * 50000 + 4;
        out += page(static_cast<std::uint32_t>(second)) + page(0);
        // The header is copied from the fixture, so its link has to be turned to the new first
        // directory right behind it.
        put(out, 4, 8);
        add("bounded", ANY, "tiff-100-mil-entradas.tiff", out);
    }
    {
        std::string comments;
        for (int i = 0; i < 100000; ++i) comments += t::gif_extension(0xFE, "Ana Souza");
        add("cleaned", CLEANED, "cem-mil-comentarios.gif", t::tiny_gif(comments));
    }
    const std::string webp = t::picture_with_metadata("webp");
    {
        std::string bigger = webp;
        // The size of the whole file in the RIFF header; the chunks inside still tell the truth.
        set_little32(bigger, 4, 0x7FFFFFF0u);
        add("refused", CUT_PICTURE, "webp-riff-maior.webp", bigger);
        std::string chunk = webp;
        // The first chunk's name is at 12 and its size at 16. Here the outer size is the right one
        // and the chunk overruns it.
        set_little32(chunk, 16, 0x7FFFFFF0u);
        add("refused", CUT_PICTURE, "webp-bloco-maior.webp", chunk);
    }
    {
        std::string heic = t::picture_with_metadata("heic");
        std::size_t iloc = find_or_die(heic, "iloc");
        // The box begins with its size, four bytes before the type that was found.
        std::size_t end = iloc - 4 + big32(heic, iloc - 4);
        // The size, the type, the version and the next four bytes stay, so the box is still
        // recognised, but what follows them becomes FF bytes.
        for (std::size_t i = iloc + 12; i < end; ++i) heic[i] = '\xff';
        add("bounded", ANY, "heif-iloc-fora.heic", heic);
    }
    const std::string svg_open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><title>";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Here the doctype names the real root, svg, and the entity is used in the title, a text that
    // a metadata reader would show.
    add("refused", DAMAGED, "entidade.svg",
        declaration + entity_from(secret_file, "svg") + svg_open + "&segredo;</title></svg>");
    add("refused", DAMAGED, "risadas.svg", declaration + laughs_doctype("svg") + svg_open + "&l12;</title></svg>");
    // The nested groups sit inside a proper svg root, so a reader has to go into them to find out
    // how deep they are.
    add("refused", DAMAGED, "aninhamento-200-mil.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\">" + deep(200000, "g") + "</svg>");
}

// Names a shell or a terminal would trip over; the files themselves are fine.
void names() {
    const std::string photo = t::jpeg_with_metadata();
    // A leading dash looks like an option, and the newline is why the list is separated by NULs.
    // The long name has 240 bytes, which leaves 15 for whatever the copy's name adds under the
    // usual limit of 255.
    for (const std::string& name :
         {std::string("-comeca-com-traco.jpg"), std::string("linha\nnova.jpg"), std::string("aspas \" e ' .jpg"),
          std::string("bytes-\xff\xfe.jpg"), std::string(236, 'n') + ".jpg"})
        add("cleaned", CLEANED, name, photo);
    add("bounded", ANY, std::string(246, 'n') + ".jpg", photo);  // 250 bytes: the copy's name cannot exist
}

// What takes long to make or to run: gigabytes of zeros to deflate or to read.
void slow() {
    struct Bomb {
        const char* name;
        std::string package;
        const char* member;
    } bombs[] = {
        {"bomba-1gib.docx", t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator>"), ""),
         "word/media/zeros.bin"},
        {"bomba-1gib.odt", t::opendocument_with_metadata("odt", false), "Pictures/zeros.png"},
        {"bomba-1gib.epub", t::epub_with_metadata(), "OEBPS/zeros.xhtml"},
    };
    for (const auto& b : bombs) {
        auto entries = stored_entries(entries_of(b.package));
        // Deflate shrinks zeros by about a thousand to one, so the package on the disk is around 1
        // MB while this entry expands to 1 GiB.
        entries.push_back(zeros(b.member, 1ULL << 30));
        add("refused", PROTECTED, b.name, raw_zip(entries));
    }
    // 40 KB of film claiming 1.9 GB: the copy is no larger on the disk.
    const std::string film = t::media_with_metadata("mp4");
    // 1900 MiB is 1 992 294 400 bytes, still under the limit of 2 GiB, so this one has to be
    // cleaned. The film ends with an empty free box before the hole.
    add_sparse("cleaned", CLEANED, "esparso.mp4", film + t::be32(8) + "free", 1900ULL << 20);
    // One byte past 2 GiB, the smallest size that goes over the limit.
    add_sparse("refused", TOO_LARGE, "esparso-2-gib.mp4", film, (2ULL << 30) + 1);
}

}  // namespace

int main(int argc, char** argv) {
    // A fourth argument other than --slow is an error, not ignored. The check comes before
    // anything is created, so a wrong call leaves no trace on the disk.
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--slow") != 0)) {
        std::fprintf(stderr, "uso: make_hostile PASTA ARQUIVO_SECRETO [--slow]\n");
        return 2;
    }
    folder = argv[1];
    const std::string secret_file = argv[2];
    fs::create_directories(folder);
    // The slow cases replace the usual ones instead of adding to them, so a full set takes two
    // runs.
    if (argc == 4) {
        slow();
        return 0;
    }
    documents(secret_file);
    open_packages(secret_file);
    films();
    sounds();
    pictures(secret_file);
    names();
    return 0;
}
