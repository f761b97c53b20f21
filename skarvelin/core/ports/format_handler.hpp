#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models.hpp"

namespace skarvelin {

// Registry key to new text, or absent to remove the field; in request order.
using FieldWrites = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Everything Skarvelin does to the files of one family of formats (images,
// Office packages, PDF documents), chosen through the format rows. The real
// implementations are ImageHandler (our ZIP-free picture code and ExifTool),
// OoxmlAdapter (our ZIP and XML code) and PdfRewriter (qpdf).
class FormatHandler {
public:
    virtual ~FormatHandler() = default;

    // Removes in place everything the registry marks removable for the
    // format, keeping what rendering needs (colour profile, orientation).
    // Throws ProtectedOrCorruptError (damaged, encrypted, unsafe input),
    // FileAccessError, or the writer's own failure (ExifToolError).
    virtual void strip(const Path& path, Format format) const = 0;

    // Sets or removes each field by its registry key; an empty list does
    // nothing. Throws InvalidValueError for a key the family cannot write or
    // a value it cannot hold, ProtectedOrCorruptError as strip.
    virtual void write(const Path& path, const FieldWrites& fields) const = 0;

    // What the file keeps beyond the tags the metadata reader reports, as raw
    // tags of groups of its own ("Office:…", "PDF-Doc:…", "Picture:…"). Throws
    // ProtectedOrCorruptError (TruncatedImageError, DamagedFileError) when the
    // file cannot be read whole.
    virtual RawTags inspect(const Path& path) const = 0;

    // Those of the needles a reader of the file can still find where the
    // family keeps metadata (decoded strings, every part of a package that is
    // not content); empty for a family without such places. Throws
    // ProtectedOrCorruptError when the file cannot be read back.
    virtual std::vector<std::string> find_texts(const Path& path, const std::vector<std::string>& needles) const = 0;

    // Runs before any other tool reads the file, whatever its format: refuses
    // (ProtectedOrCorruptError) a container beyond what can be read safely,
    // or one of this family that is cut short.
    virtual void screen(const Path& path) const { (void)path; }
};

}  // namespace skarvelin
