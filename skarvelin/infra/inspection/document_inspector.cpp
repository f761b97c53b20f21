/*
 * Sends each document to the reader of its format and translates the ZIP layer's exceptions into
 * the application's own errors. Office and PDF files return whatever tags their port finds, while
 * an image is only checked for completeness.
 */
#include "infra/inspection/document_inspector.hpp"

#include <fstream>
#include <iterator>

#include "core/errors.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ooxml/zip_archive.hpp"

namespace skarvelin {

namespace {

std::string read_whole(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, so it throws here instead of
    // passing for an empty picture.
    if (!in.good() && !in.eof()) throw FileAccessError("Falha ao ler " + path.filename().string());
    return bytes;
}

}  // namespace

RawTags DocumentInspector::inspect(const Path& path, Format format) const {
    switch (format_row(format).writer) {
        case Writer::Ooxml:
            return ooxml_.inspect(path);
        case Writer::Pdf:
            return pdf_.inspect(path);
        case Writer::Image:
            // ExifTool reads what comes before the cut and says nothing of it.
            if (!picture_is_complete(read_whole(path)))
                throw TruncatedImageError("Imagem termina antes do fim: " + path.filename().string());
            // A complete image adds no tags and falls through to the empty result.
            break;
    }
    return {};
}

void DocumentInspector::screen(const Path& path) const {
    try {
        zip::screen(path);
    } catch (const zip::TooLarge&) {
        // The original exception travels along as the cause; it can be captured only while the
        // handler is running.
        throw ProtectedOrCorruptError("Pacote Office grande demais para ser aberto com segurança.",
                                      std::current_exception());
    } catch (const zip::InvalidArchive&) {
        throw DamagedFileError("Arquivo ZIP sem diretório legível: " + path.filename().string(),
                               std::current_exception());
    }
}

}  // namespace skarvelin
