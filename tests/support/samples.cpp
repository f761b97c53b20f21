/*
 * Pairs each sample format with a file name and a function that makes its bytes, then sorts the
 * pairs into the order of the format rows. Building the list makes no files: the tools run when a
 * caller invokes `make`, and again on each further call. The list is built once, on first use, and
 * callers share it by reference.
 */
#include "support/samples.hpp"

#include <stdexcept>

#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"

namespace skarvelin::testing {

namespace fs = std::filesystem;

const std::vector<FormatSample>& EVERY_FORMAT_SAMPLE() {
    static const std::vector<FormatSample> samples = [] {
        // The last field is left out where a file cut in half counts as damaged; MP3, FLAC, OGG
        // and OPUS set it to true.
        std::vector<FormatSample> unordered = {
            // A phone's photo: its author, two serial numbers and the place.
            {Format::JPEG, "foto.jpg",
             [] {
                 // ExifTool edits a file on disk, so the picture is written, tagged in place and
                 // read back while the scratch folder is still in scope.
                 TempDir scratch;
                 fs::path p = scratch / "foto.jpg";
                 write_file(p, tiny_jpeg(16, 8));
                 // EXIF keeps coordinates unsigned and the hemisphere apart, so 22.9 with S means
                 // 22.9 degrees south. -overwrite_original avoids a backup copy beside the file,
                 // and "--" ends the options before the path.
                 ChildResult w = exiftool({"-IFD0:Artist=Ana Souza", "-ExifIFD:SerialNumber=SN-1",
                                           "-ExifIFD:LensSerialNumber=LS-2", "-GPS:GPSLatitude=22.9",
                                           "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=43.2", "-GPS:GPSLongitudeRef=W",
                                           "-XMP-dc:Creator=Ana Souza", "-overwrite_original", "--", p.string()});
                 if (w.status != 0) throw std::runtime_error("fixture: exiftool: " + w.err);
                 return read_file(p);
             }},
            {Format::PNG, "imagem.png",
             [] {
                 TempDir scratch;
                 fs::path p = scratch / "imagem.png";
                 write_file(p, tiny_png(8, 8, {{"Author", "Ana Souza"}}));
                 exiftool(
                     {"-XMP-dc:Creator=Ana Souza", "-PNG:Artist=Ana Souza", "-overwrite_original", "--", p.string()});
                 return read_file(p);
             }},
            {Format::WEBP, "imagem.webp", [] { return picture_with_metadata("webp"); }},
            {Format::GIF, "imagem.gif", [] { return picture_with_metadata("gif"); }},
            {Format::TIFF, "imagem.tiff", [] { return picture_with_metadata("tiff"); }},
            {Format::HEIC, "imagem.heic", [] { return picture_with_metadata("heic"); }},
            {Format::AVIF, "imagem.avif", [] { return picture_with_metadata("avif"); }},
            {Format::SVG, "desenho.svg", [] { return picture_with_metadata("svg"); }},
            {Format::ODT, "texto.odt", [] { return opendocument_with_metadata("odt"); }},
            {Format::ODS, "planilha.ods", [] { return opendocument_with_metadata("ods"); }},
            {Format::ODP, "slides.odp", [] { return opendocument_with_metadata("odp"); }},
            {Format::ODG, "desenho.odg", [] { return opendocument_with_metadata("odg"); }},
            {Format::EPUB, "livro.epub", [] { return epub_with_metadata(); }},
            {Format::MP4, "video.mp4", [] { return media_with_metadata("mp4"); }},
            {Format::MOV, "video.mov", [] { return media_with_metadata("mov"); }},
            {Format::M4A, "som.m4a", [] { return media_with_metadata("m4a"); }},
            {Format::THREE_GP, "video.3gp", [] { return media_with_metadata("3gp"); }},
            {Format::MP3, "som.mp3", [] { return media_with_metadata("mp3"); }, true},
            {Format::FLAC, "som.flac", [] { return media_with_metadata("flac"); }, true},
            {Format::OGG, "som.ogg", [] { return media_with_metadata("ogg"); }, true},
            {Format::OPUS, "som.opus", [] { return media_with_metadata("opus"); }, true},
            {Format::WAV, "som.wav", [] { return media_with_metadata("wav"); }},
            {Format::AIFF, "som.aiff", [] { return media_with_metadata("aiff"); }},
            {Format::PDF, "relatorio.pdf",
             [] {
                 // The author is in both the information dictionary and the XMP packet, so
                 // cleaning one of them still leaves the name.
                 return simple_pdf("/Author (Ana Souza) /Title (Contrato) /Producer (Gerador)",
                                   xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li></rdf:Seq>"
                                              "</dc:creator>"));
             }},
            {Format::DOCX, "carta.docx", [] { return docx_with_hidden_data(); }},
            {Format::XLSX, "planilha.xlsx",
             [] {
                 // The creator goes into the core properties, the company and manager into the
                 // application ones: two separate parts to clean.
                 return make_office("xlsx", core_xml("<dc:creator>Ana Souza</dc:creator>"),
                                    app_xml("<Company>ACME</Company><Manager>Bia</Manager>"));
             }},
            {Format::PPTX, "slides.pptx",
             [] {
                 return make_office("pptx", core_xml("<dc:creator>Ana Souza</dc:creator><dc:title>T</dc:title>"),
                                    app_xml("<Company>ACME</Company><Template>Acme</Template>"));
             }},
        };
        // In the order of the rows, whatever the order above.
        std::vector<FormatSample> ordered;
        // The rows decide both order and membership. A sample whose format has no row is left out,
        // a row without a sample adds nothing and raises no error, and two samples of one format
        // would both be kept, in the order listed above.
        for (const auto& row : FORMAT_ROWS())
            for (const auto& sample : unordered)
                if (sample.format == row.format) ordered.push_back(sample);
        return ordered;
    }();
    return samples;
}

}  // namespace skarvelin::testing
