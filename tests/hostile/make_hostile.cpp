// Writes the hostile inputs of tests/hostile/run.sh into a folder and lists
// them on standard output as NUL-separated pairs: what is expected of the
// program ("refused", "cleaned" or "bounded": either, within the bounds) and
// the file's path.
//   build/tests/make_hostile FOLDER
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "infra/ooxml/zip_archive.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace t = skarvelin::testing;
namespace fs = std::filesystem;
namespace zip = skarvelin::zip;

namespace {

fs::path folder;

void emit(const char* expected, const fs::path& path) {
    std::fwrite(expected, 1, std::char_traits<char>::length(expected) + 1, stdout);
    std::string p = path.string();
    std::fwrite(p.c_str(), 1, p.size() + 1, stdout);
}

void put16(std::string& s, std::uint16_t v) { s += static_cast<char>(v & 0xff), s += static_cast<char>(v >> 8); }
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xffff));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// An entry as it goes into the archive: already compressed when `method` is 8.
struct RawEntry {
    std::string name;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t uncompressed;
    std::string data;
};

RawEntry stored(const std::string& name, const std::string& bytes) {
    return {name, 0,
            static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))),
            static_cast<std::uint32_t>(bytes.size()), bytes};
}

// A ZIP written by hand, so that it may hold what no library writes: the same
// name twice, or an entry that expands a thousandfold.
std::string raw_zip(const std::vector<RawEntry>& entries) {
    std::string out, directory;
    for (const auto& e : entries) {
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        std::string common;
        put16(common, 20), put16(common, 0), put16(common, e.method), put16(common, 0), put16(common, 0x21);
        put32(common, e.crc), put32(common, static_cast<std::uint32_t>(e.data.size())), put32(common, e.uncompressed);
        put16(common, static_cast<std::uint16_t>(e.name.size())), put16(common, 0);
        put32(out, 0x04034b50);
        out += common + e.name + e.data;
        put32(directory, 0x02014b50);
        put16(directory, 0x0314);
        directory += common;
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += e.name;
    }
    std::uint32_t start = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size())), put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, start), put16(out, 0);
    return out;
}

// `size` zero bytes, raw-deflated a chunk at a time (never all in memory).
RawEntry zeros(const std::string& name, std::uint64_t size) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> chunk(1 << 20, 0), buffer(1 << 16);
    std::string data;
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t done = 0; done < size;) {
        std::uint64_t n = std::min<std::uint64_t>(chunk.size(), size - done);
        crc = crc32(crc, chunk.data(), static_cast<uInt>(n));
        done += n;
        z.next_in = chunk.data();
        z.avail_in = static_cast<uInt>(n);
        int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return {name, 8, static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(size), data};
}

// A small, valid document's entries, for packages that add one hostile thing.
std::vector<std::pair<std::string, std::string>> docx_entries(const std::string& core) {
    zip::Archive a =
        zip::read_bytes(t::make_office("docx", core.empty() ? t::core_xml("<dc:creator>Ana</dc:creator>") : core,
                                       t::app_xml("<Company>ACME</Company>")));
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& name : a.names) out.emplace_back(name, a.data.at(name));
    return out;
}

std::vector<RawEntry> stored_entries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<RawEntry> out;
    for (const auto& [name, bytes] : entries) out.push_back(stored(name, bytes));
    return out;
}

// Each input in a folder of its own, where its cleaned copy will appear.
void office(const char* expected, const std::string& name, const std::string& bytes) {
    static int count = 0;
    fs::path path = folder / std::to_string(++count) / name;
    fs::create_directories(path.parent_path());
    t::write_file(path, bytes);
    emit(expected, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: make_hostile PASTA ARQUIVO_SECRETO\n");
        return 2;
    }
    folder = argv[1];
    const std::string secret_file = argv[2];
    fs::create_directories(folder);

    // Archives.
    auto base = docx_entries("");
    {
        auto entries = stored_entries(base);
        entries.push_back(zeros("word/media/zeros.bin", 1ULL << 30));
        office("refused", "bomba-1gib.docx", raw_zip(entries));
    }
    {
        auto entries = base;
        for (int i = 0; i < 100000; ++i) entries.emplace_back("customXml/item" + std::to_string(i) + ".xml", "<a/>");
        office("refused", "cem-mil-entradas.docx", zip::build(entries));
    }
    for (const auto& [file, entry] :
         std::vector<std::pair<std::string, std::string>>{{"travessia.docx", "../../fora.txt"},
                                                          {"absoluto.docx", "/etc/fora.txt"},
                                                          {"barra-invertida.docx", "..\\fora.txt"}}) {
        auto entries = base;
        entries.emplace_back(entry, "x");
        office("refused", file, zip::build(entries));
    }
    {
        auto entries = stored_entries(base);
        entries.push_back(stored("docProps/core.xml", t::core_xml("<dc:creator>Outra</dc:creator>")));
        office("refused", "nomes-repetidos.docx", raw_zip(entries));
    }
    {
        auto entries = base;
        office("refused", "cifrado.docx", t::make_zip(entries, {"word/document.xml"}));
    }

    // XML that reaches outside, expands or nests without end.
    const std::string core_start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    auto with_core = [&](const std::string& core) {
        auto entries = base;
        for (auto& [name, bytes] : entries)
            if (name == "docProps/core.xml") bytes = core;
        return zip::build(entries);
    };
    office("refused", "entidade-externa.docx",
           with_core(core_start + "<!DOCTYPE r [<!ENTITY segredo SYSTEM \"file://" + secret_file +
                     "\">]><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                     "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>&segredo;"
                     "</dc:creator></cp:coreProperties>"));
    std::string laughs = core_start + "<!DOCTYPE r [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs +=
        "]><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>&l12;</dc:creator></cp:coreProperties>";
    office("refused", "bilhao-de-risadas.docx", with_core(laughs));
    {
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += "<a>";
        for (int i = 0; i < 100000; ++i) deep += "</a>";
        auto entries = base;
        for (auto& [name, bytes] : entries)
            if (name == "[Content_Types].xml") bytes = deep;
        office("refused", "aninhamento-100-mil.docx", zip::build(entries));
    }
    office("refused", "utf8-invalido.docx", with_core(t::core_xml("<dc:creator>Ana \xff\xfe Souza</dc:creator>")));
    {
        std::string cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        cfb += std::string(4096 - 8, '\0');
        office("refused", "cifrado-cfb.docx", cfb);
    }

    // PDFs.
    std::string pdf = t::simple_pdf("/Author (Ana Souza) /Title (Contrato)");
    office("bounded", "truncado.pdf", pdf.substr(0, pdf.size() / 2));
    office("bounded", "circular.pdf",
           t::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Kids [3 0 R] >>",
                        "<< /Author (Ana Souza) /Parent 4 0 R >>"},
                       "/Info 4 0 R"));
    {
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        for (int i = 0; i < 10000; ++i) {
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
            kids += std::to_string(i + 3) + " 0 R ";
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 10000 >>";
        objects.push_back("<< /Author (Ana Souza) >>");
        office("cleaned", "dez-mil-paginas.pdf",
               t::make_pdf(objects, "/Info " + std::to_string(objects.size()) + " 0 R"));
    }

    // A picture that claims 30 000 × 30 000 pixels.
    {
        std::string png = t::tiny_png(4, 4, {{"Author", "Ana"}});
        // IHDR data starts after the 8-byte signature, the length and the type.
        std::string ihdr = png.substr(12, 17);
        for (int i = 4; i < 12; i += 4) {
            ihdr[i] = 0, ihdr[i + 1] = 0, ihdr[i + 2] = static_cast<char>(30000 >> 8),
            ihdr[i + 3] = static_cast<char>(30000 & 0xff);
        }
        png.replace(12, 17, ihdr);
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), 17));
        for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
        office("bounded", "30000x30000.png", png);
    }

    // Names a shell or a terminal would trip over; the files themselves are fine.
    const std::string photo = t::jpeg_with_metadata();
    for (const std::string& name :
         {std::string("-comeca-com-traco.jpg"), std::string("linha\nnova.jpg"), std::string("aspas \" e ' .jpg"),
          std::string("bytes-\xff\xfe.jpg"), std::string(236, 'n') + ".jpg"})
        office("cleaned", name, photo);
    office("bounded", std::string(246, 'n') + ".jpg", photo);  // 250 bytes: the copy's name cannot exist
    return 0;
}
