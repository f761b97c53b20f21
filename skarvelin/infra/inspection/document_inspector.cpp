#include "infra/inspection/document_inspector.hpp"

#include "core/errors.hpp"
#include "infra/ooxml/zip_archive.hpp"

namespace skarvelin {

RawTags DocumentInspector::inspect(const Path& path, Format format) const {
    switch (format) {
        case Format::DOCX:
        case Format::XLSX:
        case Format::PPTX:
            return ooxml_.inspect(path);
        case Format::PDF:
            return pdf_.inspect(path);
        case Format::JPEG:
        case Format::PNG:
            break;
    }
    return {};
}

void DocumentInspector::screen(const Path& path) const {
    try {
        zip::screen(path);
    } catch (const zip::TooLarge&) {
        throw ProtectedOrCorruptError("Pacote Office grande demais para ser aberto com segurança.",
                                      std::current_exception());
    }
}

}  // namespace skarvelin
