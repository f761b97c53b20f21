#include "infra/ocf/ocf_handler.hpp"

#include <algorithm>
#include <fstream>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/ocf/epub_package.hpp"
#include "infra/ocf/odf_package.hpp"
#include "infra/packages/package_files.hpp"
#include "infra/packages/package_texts.hpp"
#include "infra/packages/zip_archive.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

struct OcfHandler::Opened {
    enum class Kind { OpenDocument, Book };
    zip::Archive archive;
    Kind kind;
    bool had_mimetype = true;
};

namespace {

using Opened = OcfHandler::Opened;
using Kind = Opened::Kind;

constexpr const char* BOOK_MIME = "application/epub+zip";

// OpenDocument and EPUB name their kind in an entry "mimetype", which
// belongs first; a writer that put it elsewhere made a file the applications
// still open, and the clean copy has it first. Some book tools leave it out
// altogether, and readers then go by META-INF/container.xml.
void container_names(const std::vector<std::string>& names) {
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    if (!has("mimetype") && !has("META-INF/container.xml"))
        throw ProtectedOrCorruptError("Pacote sem a entrada \"mimetype\".");
}

// An encrypted package is refused here, before anything reads its parts.
Opened open(const Path& path) {
    Opened opened{packages::read(path, container_names), Kind::OpenDocument};
    zip::Archive& archive = opened.archive;
    // A book without its "mimetype" entry (the reader let it through only
    // beside a container document) gets one, first, in the clean copy.
    if (!archive.has("mimetype")) {
        opened.had_mimetype = false;
        archive.data["mimetype"] = BOOK_MIME;
        archive.names.insert(archive.names.begin(), "mimetype");
    }
    auto it = archive.data.find("mimetype");
    std::string mime = it == archive.data.end() ? "" : text::trim(it->second);
    if (mime == BOOK_MIME)
        opened.kind = Kind::Book;
    else if (!mime.starts_with("application/vnd.oasis.opendocument."))
        throw UnsupportedFormatError("Pacote de tipo desconhecido: " + text::prefix(mime, 80));
    // An OpenDocument file is encrypted only with a password; a book, by its seller (DRM).
    if (opened.kind == Kind::OpenDocument && odf::is_encrypted(opened.archive))
        throw PasswordProtectedError("Documento OpenDocument protegido por senha.");
    if (opened.kind == Kind::Book && epub::is_encrypted(opened.archive))
        throw ProtectedOrCorruptError("Livro com conteúdo cifrado (DRM).");
    return opened;
}

// The parts both kinds read themselves: XML and what a book's chapters are
// written in; every other entry is for the lookup.
bool own_part(const std::string& name) {
    for (const char* ext : {".xml", ".rdf", ".xhtml", ".html", ".htm", ".opf", ".ncx", ".css", ".svg"})
        if (name.ends_with(ext)) return true;
    return name == "mimetype";
}

// Reads the manifest alone, which marks an OpenDocument file's encrypted parts.
void refuse_if_encrypted(const Path& path) {
    zip::Archive manifest;
    bool encrypted = false;
    try {
        manifest = zip::read(path, nullptr, {}, [](const std::string& name, std::uint64_t, std::string_view) {
            return name == "META-INF/manifest.xml";
        });
        encrypted = odf::is_encrypted(manifest);
    } catch (const std::exception&) {
        return;  // the readers tell what is wrong with it
    }
    if (encrypted) throw PasswordProtectedError("Documento OpenDocument protegido por senha.");
}

}  // namespace

OcfHandler::OcfHandler() : opened_([](const Opened& o) { return packages::held_bytes(o.archive); }) {}

// One read of the original (the analysis's, when it read this version) and
// one write of the copy, as for Office packages.
bool OcfHandler::strip_into(const Path& source, const Path& target, Format format) const {
    Opened opened = opened_.take(source, open);
    std::set<std::string> keys = registry::removable_keys(format);
    if (opened.kind == Kind::Book)
        epub::clean(opened.archive, keys);
    else
        odf::clean(opened.archive, keys);
    if (members_ && keys.count("embedded_media")) clean_members(opened.archive, *members_, own_part);
    // The reader made sure "mimetype" comes first; the writer stores it.
    packages::save(target, opened.archive, "mimetype", os::file_mode(source).mode);
    return true;
}

// The package is read whole here, once for the analysis and the cleaning
// after it, so a password-protected OpenDocument file is said as such before
// any other reader works through it. One too large to keep is not read ahead:
// its manifest alone says whether it is encrypted. A package that does not
// read has its directory checked as any ZIP file's; the analysis then tells
// what is wrong.
void OcfHandler::screen(const Path& path) const {
    const packages::FirstEntry kind = packages::first_entry(path);
    if (kind != packages::FirstEntry::OpenDocument && kind != packages::FirstEntry::Book) return;
    if (opened_.worth_reading_ahead(path)) {
        try {
            opened_.get(path, open);
            return;
        } catch (const PasswordProtectedError&) {
            throw;
        } catch (const SkarvelinError&) {}
    } else if (kind == packages::FirstEntry::OpenDocument) {
        refuse_if_encrypted(path);
    }
    packages::screen(path);
}

RawTags OcfHandler::inspect(const Path& path) const {
    std::shared_ptr<const Opened> kept = opened_.get(path, open);
    const Opened& opened = *kept;
    // ExifTool reads a book without its "mimetype" entry as a bare ZIP.
    RawTags tags =
        opened.kind == Kind::Book ? epub::inspect(opened.archive, !opened.had_mimetype) : odf::inspect(opened.archive);
    if (members_)
        for (auto& tag : member_findings(opened.archive, *members_, own_part)) tags.push_back(std::move(tag));
    return tags;
}

std::vector<FoundText> OcfHandler::find_texts(const Path& path, const std::vector<std::string>& needles) const {
    // The last step of a clean to read the copy.
    return packages::find_texts(opened_.take(path, open).archive, needles);
}

}  // namespace skarvelin
