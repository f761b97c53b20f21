#include "infra/inspection/document_inspector.hpp"

#include "core/errors.hpp"
#include "infra/ooxml/zip_archive.hpp"

namespace skarvelin {

RawTags DocumentInspector::inspect(const Path& path, Format format) const {
    switch (format_row(format).writer) {
        case Writer::Ooxml:
            return ooxml_.inspect(path);
        case Writer::Pdf:
            return pdf_.inspect(path);
        case Writer::Image:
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
