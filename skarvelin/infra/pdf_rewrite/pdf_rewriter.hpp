#pragma once

#include <string>
#include <vector>

#include "core/ports/pdf_rewriter_port.hpp"

namespace skarvelin {

// Removes or writes PDF metadata by rewriting the whole document with qpdf,
// so values that are gone are no longer anywhere in the file's bytes.
class PdfRewriter : public PdfRewriterPort {
public:
    void strip_all(const Path& path) const override;
    void write_info(const Path& path, const KeyValues& values) const override;
    RawTags inspect(const Path& path) const override;
    std::vector<std::string> find_texts(const Path& path, const std::vector<std::string>& needles) const override;
    // Those of the needles whose UTF-8 or UTF-16BE bytes occur in the file.
    std::vector<std::string> raw_contains(const Path& path, const std::vector<std::string>& needles) const;
};

}  // namespace skarvelin
