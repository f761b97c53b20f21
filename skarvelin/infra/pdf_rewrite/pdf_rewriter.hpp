#pragma once

#include <string>
#include <vector>

#include "core/ports/format_handler.hpp"
#include "infra/packages/container_members.hpp"

namespace skarvelin {

// Removes or writes PDF metadata by rewriting the whole document with qpdf,
// so values that are gone are no longer anywhere in the file's bytes.
class PdfRewriter : public FormatHandler {
public:
    // Removes the information dictionary (emptied, wherever it is stored), the
    // XMP and piece information of every object, producer keys naming source
    // files, document-information keys of figures, signature values, and the
    // authors and dates of markup annotations. Throws ProtectedOrCorruptError
    // (DamagedFileError) for a damaged, encrypted or password-protected document.
    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // Sets or removes author, title, subject, keywords, creator_tool, producer
    // in the information dictionary and the XMP packet. Throws
    // UnsupportedOperationError for any other key, ProtectedOrCorruptError as strip.
    void write(const Path& path, const FieldWrites& values) const override;
    // Annotation authors, object-level metadata, figure properties, source
    // file names, signatures, attachments, paths and addresses in strings, as
    // raw tags of the group "PDF-Doc".
    RawTags inspect(const Path& path) const override;
    // In the raw bytes (UTF-8 or UTF-16BE, never as a name of the file's own
    // syntax), in any string object once decoded, or in the decoded data of a
    // metadata stream. Throws ProtectedOrCorruptError when the document
    // cannot be read back cleanly.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;
    // Refuses a PDF whose document or page metadata stream decodes to more
    // than 64 MiB, before any reader holds it.
    void screen(const Path& path) const override;
    // Those of the needles whose UTF-8 or UTF-16BE bytes occur in the file.
    std::vector<std::string> raw_contains(const Path& path, const std::vector<std::string>& needles) const;
    // Attached films, sounds and documents go through `members` (set once,
    // while the services are wired); attached pictures are always cleaned.
    void use_members(const ContainerMembers& members) { members_ = &members; }

private:
    const ContainerMembers* members_ = nullptr;
};

}  // namespace skarvelin
