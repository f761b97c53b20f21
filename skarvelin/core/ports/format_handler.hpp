#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/models.hpp"

namespace skarvelin {

// A value searched for in a cleaned copy, where a reader finds it again.
struct FoundText {
    std::string needle;
    // The part, object or region: "word/styles.xml", "objeto 12".
    std::string place;
    // Words for a place the document keeps as its own content or formatting
    // ("nos nomes de estilo do documento"); empty where the value is a leak:
    // a place cleaning owns, or one nobody classified.
    std::string kept_as;

    bool operator==(const FoundText&) const = default;
};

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
    // format, keeping what rendering needs (colour profile, orientation):
    // what strip_into writes, written over the file itself. Throws
    // ProtectedOrCorruptError (damaged, encrypted, unsafe input),
    // FileAccessError, or the writer's own failure (ExifToolError).
    virtual void strip(const Path& path, Format format) const {
        if (!strip_into(path, path, format))
            throw UnsupportedOperationError("Esta família não limpa arquivos: " + std::string(label(format)));
    }

    // Writes what strip would leave of `source` as the new file `target`
    // (which may be `source` itself: it is replaced whole), reading the
    // source once; false, with nothing written, where the family cannot, and
    // the caller copies the file and strips the copy. Throws as strip.
    virtual bool strip_into(const Path& source, const Path& target, Format format) const {
        (void)source, (void)target, (void)format;
        return false;
    }

    // Sets or removes each field by its registry key; an empty list does
    // nothing. Throws UnsupportedOperationError for a key the family cannot
    // write (every key, for a family that edits none: films, sound, open
    // packages), InvalidValueError for a value it cannot hold (its own text
    // is the user's), ProtectedOrCorruptError as strip. By default the
    // family edits no field.
    virtual void write(const Path& path, const FieldWrites& fields) const {
        (void)path;
        if (!fields.empty()) throw UnsupportedOperationError("Este formato não recebe campos editados");
    }

    // What the file keeps beyond the tags the metadata reader reports, as raw
    // tags of groups of its own ("Office:…", "PDF-Doc:…", "Picture:…"). Throws
    // ProtectedOrCorruptError (TruncatedImageError, DamagedFileError) when the
    // file cannot be read whole.
    virtual RawTags inspect(const Path& path) const = 0;

    // Where a reader of the file can still find each of the needles (decoded
    // strings, every part of a package), each needle once per place, in the
    // order met; empty for a family without such places. A needle that is a
    // name the format itself defines (a built-in style, a standard theme
    // font) is no trace of the document and is never reported. Throws
    // ProtectedOrCorruptError when the file cannot be read back.
    virtual std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const = 0;

    // Runs before any other tool reads the file, whatever its format: refuses
    // (ProtectedOrCorruptError) a container beyond what can be read safely,
    // or one of this family that is cut short.
    virtual void screen(const Path& path) const { (void)path; }
};

}  // namespace skarvelin
