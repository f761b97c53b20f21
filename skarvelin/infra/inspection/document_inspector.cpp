#include "infra/inspection/document_inspector.hpp"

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

}  // namespace skarvelin
