#include "infra/packages/package_files.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <vector>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/byte_order.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/packages/container_members.hpp"

namespace skarvelin::packages {

namespace {

constexpr const char* TOO_LARGE = "Pacote grande demais para ser aberto com segurança.";

// Some tools write part names with Windows' separator and Office's content
// types part in lower case; Office, unzip and Python's zipfile open such
// packages, and so does this reader, under the names Office would write.
std::string canonical_name(std::string name) {
    static constexpr std::string_view CONTENT_TYPES = "[Content_Types].xml";
    std::replace(name.begin(), name.end(), '\\', '/');
    if (text::ascii_lower(name) == text::ascii_lower(std::string(CONTENT_TYPES))) return std::string(CONTENT_TYPES);
    return name;
}

bool unsafe_name(const std::string& name) {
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
        throw ProtectedOrCorruptError(TOO_LARGE, std::current_exception());
    } catch (const zip::UnreadableEntry& e) {
        throw ProtectedOrCorruptError(
            std::string("Pacote com conteúdo cifrado ou em formato não suportado (") + e.what() + ").",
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
           name.ends_with(".ncx") || head.starts_with(std::string_view("PK\x03\x04", 4)) || might_be_picture(head) ||
           (size <= ContainerMembers::MAX_IN_MEMORY && ContainerMembers::might_be_member(head));
}

zip::NameCheck checked(const zip::NameCheck& family) {
    return [family](const std::vector<std::string>& names) {
        auto safe = safe_names(names);
        if (family) family(safe);
    };
}

}  // namespace

FirstEntry first_entry(const Path& path) {
    // A local header: the signature, 26 bytes of fields, then the name, then
    // its extra field and the entry's bytes (stored for "mimetype").
    std::ifstream in(path, std::ios::binary);
    const std::string head = read_at(in, 0, 30 + 64);
    if (!head.starts_with(std::string_view("PK\x03\x04", 4)) || head.size() < 30) return FirstEntry::None;
    const std::size_t name_size = byte_order::little(head, 26, 2), extra_size = byte_order::little(head, 28, 2);
    const std::string name = head.substr(30, name_size);
    if (name == "[Content_Types].xml") return FirstEntry::Office;
    if (name != "mimetype") return FirstEntry::Other;
    const std::string mime = read_at(in, 30 + name_size + extra_size, 64);
    if (mime.starts_with("application/epub+zip")) return FirstEntry::Book;
    if (mime.starts_with("application/vnd.oasis.opendocument.")) return FirstEntry::OpenDocument;
    return FirstEntry::Other;
}

void screen(const Path& path) {
    try {
        zip::screen(path);
    } catch (const zip::TooLarge&) {
        throw ProtectedOrCorruptError(TOO_LARGE, std::current_exception());
    } catch (const zip::InvalidArchive&) {
        throw DamagedFileError("Arquivo ZIP sem diretório legível: " + path.filename().string(),
                               std::current_exception());
    }
}

std::size_t held_bytes(const zip::Archive& package) {
    std::size_t bytes = 0;
    for (const auto& [name, data] : package.data) bytes += name.size() + data.size();
    return bytes;
}

std::string part_path(const std::string& base, const std::string& reference) {
    std::string joined = !reference.empty() && reference.front() == '/' ? reference.substr(1) : base + reference;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        std::string piece = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return text::join(parts, "/");
}

void clean_pictures(zip::Archive& package, const std::set<std::string>& remove_keys) {
    bool wanted = false;
    for (PictureKind kind : ALL_PICTURE_KINDS) wanted = wanted || remove_keys.count(picture_key(kind));
    if (!wanted) return;
    // Pictures are found by their content, wherever they sit in the package.
    for (auto& [name, bytes] : package.data)
        if (auto stripped = picture_without_metadata(bytes)) bytes = std::move(*stripped);
}

bool is_xml_part(const std::string& name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

std::vector<std::string> safe_names(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& given : names) {
        std::string name = canonical_name(given);
        // A repeated name could not be kept apart once in memory.
        if (unsafe_name(name) || !seen.insert(name).second)
            throw ProtectedOrCorruptError("Entrada de ZIP suspeita: " + given);
        out.push_back(std::move(name));
    }
    return out;
}

zip::Archive read(const Path& path, const zip::NameCheck& check_names) {
    return load_with([&] { return zip::read(path, checked(check_names), {}, looked_at); });
}

zip::Archive read_bytes(const std::string& bytes, const zip::NameCheck& check_names) {
    return load_with([&] { return zip::read_bytes(bytes, checked(check_names)); });
}

void write(const zip::Archive& package, zip::Writer& writer, std::string_view first) {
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

void save(const Path& path, const zip::Archive& package, std::string_view first, std::optional<unsigned> mode) {
    try {
        ReplacementFile file(path, mode);
        zip::Writer writer([&](std::string_view bytes) { file.write(bytes); });
        write(package, writer, first);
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

}  // namespace skarvelin::packages
