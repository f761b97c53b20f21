#include "infra/ooxml/package_reader.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/ooxml/ooxml_deep.hpp"
#include "infra/packages/container_members.hpp"

namespace skarvelin::ooxml {

namespace {

// Some tools write part names with Windows' separator and the content
// types part in lower case; Office, unzip and Python's zipfile open such
// packages, and so does this reader, under the names Office would write.
std::string canonical_name(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (text::ascii_lower(name) == text::ascii_lower(CONTENT_TYPES)) return CONTENT_TYPES;
    return name;
}

bool unsafe_name(const std::string& given) {
    const std::string name = canonical_name(given);
    if (name.rfind('/', 0) == 0) return true;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        std::string component = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (component == "..") return true;
        if (slash == std::string::npos) return false;
        start = slash + 1;
    }
}

// Checks every name before any content is read.
std::set<std::string> safe_names(const std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (const auto& name : names) {
        // A repeated name could not be kept apart once in memory.
        if (unsafe_name(name) || !seen.insert(canonical_name(name)).second)
            throw ProtectedOrCorruptError("Entrada de ZIP suspeita: " + name);
    }
    return seen;
}

void office_names(const std::vector<std::string>& names) {
    if (!safe_names(names).count(CONTENT_TYPES))
        throw ProtectedOrCorruptError("Pacote Office sem [Content_Types].xml.");
}

// OpenDocument and EPUB name their kind in an entry "mimetype", which
// belongs first; a writer that put it elsewhere made a file the applications
// still open, and the clean copy has it first. Some book tools leave it out
// altogether, and readers then go by META-INF/container.xml.
void open_container_names(const std::vector<std::string>& names) {
    auto safe = safe_names(names);
    if (!safe.count("mimetype") && !safe.count("META-INF/container.xml"))
        throw ProtectedOrCorruptError("Pacote sem a entrada \"mimetype\".");
}

// The names as canonical_name gives them; the entries stay where they are.
zip::Archive with_canonical_names(zip::Archive archive) {
    for (auto& name : archive.names) {
        std::string canonical = canonical_name(name);
        if (canonical == name) continue;
        if (auto it = archive.data.find(name); it != archive.data.end()) {
            archive.data.emplace(canonical, std::move(it->second));
            archive.data.erase(it);
        }
        if (auto it = archive.stored.find(name); it != archive.stored.end()) {
            archive.stored.emplace(canonical, it->second);
            archive.stored.erase(it);
        }
        name = std::move(canonical);
    }
    return archive;
}

// The ZIP reader's failures become the system's here, where it is called,
// so no caller meets a library's own error.
template <typename Read>
zip::Archive load_with(const Read& read) {
    try {
        return with_canonical_names(read());
    } catch (const zip::InvalidArchive&) {
        throw DamagedFileError(INVALID_PACKAGE, std::current_exception());
    } catch (const zip::TooLarge&) {
        throw ProtectedOrCorruptError("Pacote Office grande demais para ser aberto com segurança.",
                                      std::current_exception());
    } catch (const zip::UnreadableEntry& e) {
        throw ProtectedOrCorruptError(
            std::string("Pacote Office com conteúdo cifrado ou em formato não suportado (") + e.what() + ").",
            std::current_exception());
    }
}

// Parts that are read or rewritten are held in memory (XML, pictures,
// packages inside), and so are small parts of any name, one of which may
// hold XML under another extension; the rest (videos, large media and
// blobs, which nothing reads) are only looked at, then copied as they are.
bool looked_at(const std::string& name, std::uint64_t size, std::string_view head) {
    constexpr std::uint64_t SMALL = 256 * 1024;
    // A book's package document and navigation file are rewritten whatever their size.
    return size < SMALL || is_xml_part(name) || name.ends_with(".vml") || name.ends_with(".opf") ||
           name.ends_with(".ncx") || is_embedded_package(name) || head.starts_with(std::string_view("PK\x03\x04", 4)) ||
           might_be_picture(head) ||
           (size <= ContainerMembers::MAX_IN_MEMORY && ContainerMembers::might_be_member(head));
}

}  // namespace

zip::Archive read_package(const Path& path) {
    return load_with([&] { return zip::read(path, office_names, {}, looked_at); });
}

zip::Archive read_package_bytes(const std::string& bytes) {
    return load_with([&] { return zip::read_bytes(bytes, office_names); });
}

zip::Archive read_open_container(const Path& path) {
    return load_with([&] { return zip::read(path, open_container_names, {}, looked_at); });
}

void write_package(const zip::Archive& package, zip::Writer& writer, std::string_view first) {
    auto add = [&](const std::string& name) {
        if (auto it = package.data.find(name); it != package.data.end())
            writer.add(name, it->second);
        else if (auto at = package.stored.find(name); at != package.stored.end())
            writer.copy(name, at->second, package.source);
    };
    if (!first.empty()) add(std::string(first));
    for (const auto& name : package.names)
        if (name != first) add(name);
    writer.finish();
}

void save_package(const Path& path, const zip::Archive& package, std::string_view first, std::optional<unsigned> mode) {
    try {
        ReplacementFile file(path, mode);
        zip::Writer writer([&](std::string_view bytes) { file.write(bytes); });
        write_package(package, writer, first);
        file.commit();
    } catch (const zip::InvalidArchive&) {
        throw DamagedFileError(INVALID_PACKAGE, std::current_exception());
    } catch (const zip::UnreadableEntry&) {
        throw DamagedFileError(INVALID_PACKAGE, std::current_exception());
    } catch (const std::filesystem::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar o pacote: ") + e.code().message(),
                                  std::current_exception());
    }
}

std::optional<zip::Archive> open_nested(const std::string& bytes, int depth, Nested& outcome) {
    if (depth >= MAX_NESTING) {
        outcome = Nested::TooDeep;
        return std::nullopt;
    }
    try {
        zip::Archive nested = read_package_bytes(bytes);
        outcome = Nested::Opened;
        return nested;
    } catch (const ProtectedOrCorruptError&) {
        outcome = Nested::Unopened;
        return std::nullopt;
    }
}

}  // namespace skarvelin::ooxml
