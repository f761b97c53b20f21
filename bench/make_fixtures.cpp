// Writes the files the peer comparison measures: one small document or
// picture, film or sound of each format, with identifying metadata, and a folder of 100 photos, 20 PDFs and
// 20 DOCX for the batch.
//   build/bench/make_fixtures DIR
#include <cstdio>
#include <filesystem>

#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"

namespace t = skarvelin::testing;
namespace fs = std::filesystem;

namespace {

// Fills the given folder with two sets, "single" for one file per format and "batch" for the bulk
// run. Most files are built in memory and written in one go; photos are written first and then
// tagged in place by ExifTool. The batch photos are tagged once and copied, which saves an
// ExifTool run for each copy.
void photo(const fs::path& p, int width, int height) {
    t::write_file(p, t::tiny_jpeg(width, height, t::tiny_icc_profile("Perfil")));
    // The latitude is written without a sign, so the reference S is what places it at 22.9 degrees
    // south. Overwriting the original keeps ExifTool from leaving a backup file that would end up
    // among the measured ones.
    t::exiftool({"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-ExifIFD:SerialNumber=0042", "-GPS:GPSLatitude=22.9",
                 "-GPS:GPSLatitudeRef=S", "-ExifIFD:DateTimeOriginal=2024:01:01 10:00:00", "-XMP-dc:Creator=Ana Souza",
                 "-overwrite_original", "--", p.string()});
}

// The author stands in both the information dictionary and the XMP packet, so a cleaner has two
// places to clear.
std::string pdf() {
    return t::simple_pdf("/Author (Ana Souza) /Title (Contrato) /Producer (Gerador)",
                         t::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li></rdf:Seq></dc:creator>"));
}

// The three office kinds carry the same author, last editor and company, so their results can be
// compared.
std::string office(const char* kind) {
    return t::make_office(kind,
                          t::core_xml("<dc:creator>Ana Souza</dc:creator><cp:lastModifiedBy>Bia</cp:lastModifiedBy>"),
                          t::app_xml("<Company>ACME</Company>"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        // The usage text goes to stderr; stdout carries only the folder path at the end.
        std::fprintf(stderr, "uso: make_fixtures PASTA\n");
        return 2;
    }
    fs::path dir = argv[1];
    fs::create_directories(dir / "single");
    photo(dir / "single" / "foto.jpg", 1024, 768);
    t::write_file(dir / "single" / "imagem.png",
                  t::tiny_png(256, 256, {{"Author", "Ana Souza"}, {"Software", "Editor"}}));
    t::write_file(dir / "single" / "documento.pdf", pdf());
    t::write_file(dir / "single" / "carta.docx", office("docx"));
    t::write_file(dir / "single" / "planilha.xlsx", office("xlsx"));
    t::write_file(dir / "single" / "slides.pptx", office("pptx"));
    for (const char* extension : {"webp", "gif", "tiff", "heic", "avif", "svg"})
        t::write_file(dir / "single" / (std::string("imagem.") + extension), t::picture_with_metadata(extension));
    // mat2 refuses a signed document: the signature stays out of what both clean.
    for (const char* extension : {"odt", "ods", "odp", "odg"})
        t::write_file(dir / "single" / (std::string("documento.") + extension),
                      t::opendocument_with_metadata(extension, false));
    t::write_file(dir / "single" / "livro.epub", t::epub_with_metadata());
    for (const char* extension : {"mp4", "mov", "m4a", "3gp", "mp3", "flac", "ogg", "opus", "wav", "aiff"})
        t::write_file(dir / "single" / (std::string("midia.") + extension), t::media_with_metadata(extension));
    t::write_file(dir / "single" / "gopro.mp4", t::film_with_timed_metadata());

    fs::create_directories(dir / "batch");
    photo(dir / "batch" / "base.jpg", 640, 480);
    // copy_file refuses to replace an existing file, so a batch folder that already holds
    // foto1.jpg stops the program here.
    for (int i = 1; i <= 100; ++i)
        fs::copy_file(dir / "batch" / "base.jpg", dir / "batch" / ("foto" + std::to_string(i) + ".jpg"));
    // Without the base picture the batch ends up with 140 files: 100 photos, 20 PDFs and 20 DOCX.
    fs::remove(dir / "batch" / "base.jpg");
    for (int i = 1; i <= 20; ++i) {
        t::write_file(dir / "batch" / ("doc" + std::to_string(i) + ".pdf"), pdf());
        t::write_file(dir / "batch" / ("carta" + std::to_string(i) + ".docx"), office("docx"));
    }
    std::printf("%s\n", dir.string().c_str());
    return 0;
}
