// Writes the seed corpus of every fuzz target from the test fixtures (and,
// for ExifTool's output, from the real ExifTool run on them):
//   build/fuzz/make_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"

namespace t = skarvelin::testing;
namespace fs = std::filesystem;

namespace {

// Fills one folder per fuzz target below this root, passing each seed through one helper that
// creates the folder and writes the file. Most seeds are built in memory; some are the output of
// unzip, qpdf or ExifTool run on files in a scratch folder. The root is set from the argument at
// the start of main and must be set before the first seed, since every path is joined to it.
fs::path root;

// Creates the folder on each call, so groups can come in any order. Names must differ within a
// target, as two equal ones point to the same file.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / target);
    t::write_file(root / target / name, bytes);
}

std::string nul_joined(const std::vector<std::string>& args) {
    std::string out;
    // The separator goes before each argument but the first, so {"a", "b"} becomes a, NUL, b with
    // nothing after it. It is built by count because a "\0" literal would append as an empty
    // string.
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? std::string(1, '\0') : "") + args[i];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: make_seeds PASTA\n");
        return 2;
    }
    root = argv[1];
    t::TempDir scratch;

    // Office packages and their parts.
    const std::string docx = t::make_office("docx", t::core_xml("<dc:creator>Ana</dc:creator><dc:title>T</dc:title>"),
                                            t::app_xml("<Company>ACME</Company><Manager>Bia</Manager>"));
    seed("zip_ooxml", "carta.docx", docx);
    seed("zip_ooxml", "planilha.xlsx", t::make_office("xlsx", t::core_xml("<dc:creator>Ana</dc:creator>"), ""));
    seed("zip_ooxml", "slides.pptx", t::make_office("pptx", "", t::app_xml("<Company>ACME</Company>")));
    seed("zip_ooxml", "oculto.docx", t::docx_with_hidden_data());
    seed("open_packages", "texto.odt", t::opendocument_with_metadata("odt"));
    seed("open_packages", "planilha.ods", t::opendocument_with_metadata("ods"));
    seed("open_packages", "livro.epub", t::epub_with_metadata());
    for (const char* ext : {"mp3", "flac", "ogg", "opus", "wav", "aiff", "mp4"})
        seed("sound", std::string("curto.") + ext, t::media_with_metadata(ext, "0.1"));
    seed("sound", "moov-gpmd", t::box("moov", t::box("mvhd", "") + t::gpmd_track(3, 100, 40)));
    seed("sound", "moof-gpmd", t::gpmd_fragment(2, 9, 40));
    for (const char* ext : {"mp4", "mov", "m4a", "3gp"})
        seed("film", std::string("curto.") + ext, t::media_with_metadata(ext, "0.1"));
    seed("film", "gpmd.mp4", t::film_with_timed_metadata());
    {
        // The movie box moved to the end and written with size 0, its old
        // place a free box of zeros.
        std::string film = t::media_with_metadata("mp4", "0.1"), moov;
        // Walks the top-level boxes: a big-endian size of 4 bytes that counts its own header, then
        // a type of 4 bytes.
        for (std::size_t at = 0; at + 8 <= film.size();) {
            // Each byte passes through an unsigned type first, as a plain char may be negative and
            // would spoil the sum. Bytes 00 00 01 20 give 288.
            std::uint32_t size = std::uint32_t(std::uint8_t(film[at])) << 24 | std::uint8_t(film[at + 1]) << 16 |
                                 std::uint8_t(film[at + 2]) << 8 | std::uint8_t(film[at + 3]);
            // A size below 8 cannot cover the header, and a size of 0 would keep the walk in place
            // for ever.
            if (size < 8) break;
            if (film.compare(at + 4, 4, "moov") == 0) {
                moov = film.substr(at, size);
                // The free box is as long as the one it replaces: 288 bytes become 4 of size, 4 of
                // type and 280 zeros. The media data therefore stays at the offsets the sample
                // tables hold, and the walk's next step still lands on a box.
                film.replace(at, size, t::be32(size) + "free" + std::string(size - 8, '\0'));
            }
            at += size;
        }
        // Four zero bytes replace the old size field, which substr drops. Size 0 means that the
        // box runs to the end of the file, so it has to come last.
        seed("film", "aberto.mp4", film + std::string(4, '\0') + moov.substr(4));
    }
    seed("film", "fragmentos.mp4", t::fragmented_film_with_timed_metadata());
    seed("film", "legendas.mp4", t::film_with_subtitles("GPS (-43.2, -22.9, 19)"));
    seed("open_packages", "vazio.odt", t::zipped({{"mimetype", "application/vnd.oasis.opendocument.text"}}));
    seed("zip_ooxml", "travessia.zip", t::make_zip({{"../fora.txt", "x"}, {"[Content_Types].xml", "<Types/>"}}));

    // Pictures of every format the stripper or the allow-lists read.
    seed("pictures", "foto.jpg", t::jpeg_with_metadata());
    seed("pictures", "imagem.png", t::tiny_png(4, 4, {{"Author", "Ana"}}));
    // The length is given because the bytes contain NULs, where a plain literal would be cut: 3
    // bytes, 11 of text and 5 more make 19.
    seed("pictures", "animada.gif",
         t::tiny_gif(std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19) + t::gif_extension(0xFE, "Ana")));
    // Here too the NULs call for an explicit length: 30 bytes in the first literal and 8 in the
    // second make 38.
    seed("pictures", "digitalizada.tif",
         std::string("II*\0\x08\0\0\0\x02\0\x00\x01\x03\0\x01\0\0\0\x01\0\0\0\x0D\x01\x02\0\x04\0\0\0"
                     "ana\0\0\0\0\0",
                     38));

    seed("pictures", "foto.webp", t::picture_with_metadata("webp"));
    seed("pictures", "paginas.tiff", t::picture_with_metadata("tiff"));

    // XML as the parts hold it.
    seed("xml", "core.xml", t::core_xml("<dc:creator>Ana &amp; Bia</dc:creator><cp:keywords>a, b</cp:keywords>"));
    seed("xml", "app.xml", t::app_xml("<Company>ACME</Company>"));
    // The text is plain ASCII, so the declared encoding changes none of its bytes. The rest mixes
    // prefixed names, a character reference in an attribute, CDATA, a processing instruction and
    // text after a child element.
    seed("xml", "misto.xml",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- c --><a xmlns=\"urn:a\" xmlns:b=\"urn:b\" "
         "b:x=\"1&#9;2\">"
         "texto <b:c xml:space=\"preserve\"> <![CDATA[<cru>]]> </b:c>cauda<?pi alvo?><d/></a>\n");
    seed("xml", "desenho.svg", t::picture_with_metadata("svg"));
    // With its entity expanded, the text of this element reads "valorA<".
    seed("xml", "entidade.xml", "<!DOCTYPE a [<!ENTITY e \"valor\">]><a>&e;&#x41;&lt;</a>");
    for (const char* part : {"word/document.xml", "word/comments.xml", "word/settings.xml", "[Content_Types].xml"}) {
        t::write_file(scratch / "oculto.docx", t::docx_with_hidden_data());
        skarvelin::ChildResult r =
            skarvelin::run_child({"unzip", "-p", (scratch / "oculto.docx").string(), part}, {}, 30);
        // A part that unzip cannot give leaves no seed. The name drops the folder, so
        // word/document.xml becomes document.xml.seed.
        if (r.status == 0 && !r.out.empty()) seed("xml", fs::path(part).filename().string() + ".seed", r.out);
    }

    // XMP packets.
    seed("xmp", "vazio.xmp", "");
    seed("xmp", "autor.xmp", t::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator>"));
    seed("xmp", "atributos.xmp",
         t::xmp_packet("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>"
                       "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>"));

    // PDFs, also with object streams and a cross-reference stream.
    const std::string pdf =
        t::simple_pdf("/Author (Ana Souza) /Title <feff004a006f007300e9>",
                      t::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator>"));
    seed("pdf", "documento.pdf", pdf);
    seed("pdf", "simples.pdf", t::simple_pdf("/Producer (Editor)"));
    t::write_file(scratch / "in.pdf", pdf);
    // Generating object streams makes qpdf write a cross-reference stream too, since a plain table
    // cannot point into them. If qpdf ends with any status but 0, this seed is left out.
    if (skarvelin::run_child(
            {"qpdf", "--object-streams=generate", (scratch / "in.pdf").string(), (scratch / "os.pdf").string()}, {}, 30)
            .status == 0)
        seed("pdf", "fluxos.pdf", t::read_file(scratch / "os.pdf"));

    // ExifTool's real output for each kind of file.
    t::write_file(scratch / "foto.jpg", t::jpeg_with_metadata());
    t::write_file(scratch / "imagem.png", t::tiny_png(4, 4, {{"Author", "Ana"}, {"Comment", "/home/ana/x"}}));
    t::write_file(scratch / "documento.pdf", pdf);
    t::write_file(scratch / "carta.docx", t::docx_with_hidden_data());
    for (const char* name : {"foto.jpg", "imagem.png", "documento.pdf", "carta.docx"}) {
        // JSON with group names and short tag names, the form that one of the two children in the
        // analyze benchmark also asks for.
        skarvelin::ChildResult r = t::exiftool({"-j", "-G1", "-s", "-q", (scratch / name).string()});
        seed("exiftool_output", std::string(name) + ".json", r.out);
    }
    // Written by hand so that an error report in place of tags is in the corpus whatever ExifTool
    // says of the fixtures.
    seed("exiftool_output", "erro.json", "[{\"SourceFile\":\"x\",\"ExifTool:Error\":\"File format error\"}]");

    // Argument lists.
    int n = 0;
    // The lists become args1 to args8. Among them are a value with an equals sign of its own
    // (title=a=b), an option joined to its value, and a file name starting with a dash after "--".
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"analyze", "foto.jpg", "--json"},
             {"clean", "-o", "saida.pdf", "--report", "r.txt", "a.pdf"},
             {"batch", "--out=fora", "pasta"},
             {"edit", "f.docx", "--set", "title=a=b", "--remove", "author", "--output", "o.docx"},
             {"ui"},
             {"--version"},
             {"clean", "--", "-arquivo.jpg"},
             {"analyze", "-h"}})
        seed("cli", "args" + std::to_string(++n), nul_joined(args));
    std::printf("%s\n", root.string().c_str());
    return 0;
}
