#pragma once

#include <optional>
#include <vector>

#include "core/analyzer.hpp"
#include "core/models.hpp"
#include "core/ports/file_system_port.hpp"
#include "core/ports/image_writer.hpp"
#include "core/ports/ooxml_port.hpp"
#include "core/ports/pdf_rewriter_port.hpp"

namespace skarvelin {

// Writes or removes allow-listed fields into a staged copy, confirms every
// change by analysing the copy again, and only then commits it.
class Editor {
public:
    Editor(const Analyzer& analyzer, const FileSystemPort& fs, const ImageWriter& image_writer, const OoxmlPort& ooxml,
           const PdfRewriterPort& pdf)
        : analyzer_(analyzer), fs_(fs), image_writer_(image_writer), ooxml_(ooxml), pdf_(pdf) {}

    // Throws UnsupportedOperationError or InvalidValueError on the first problem.
    static void validate(Format fmt, const EditRequest& request);
    // The registry's exact tags of each request, "*:" entries left out.
    static TagWrites image_tags(const std::vector<EditRequest>& requests);

    EditResult apply(const Path& path, const std::vector<EditRequest>& requests,
                     const std::optional<Path>& output = std::nullopt) const;

private:
    void write(const Path& copy, Format format, const std::vector<EditRequest>& requests) const;

    const Analyzer& analyzer_;
    const FileSystemPort& fs_;
    const ImageWriter& image_writer_;
    const OoxmlPort& ooxml_;
    const PdfRewriterPort& pdf_;
};

}  // namespace skarvelin
