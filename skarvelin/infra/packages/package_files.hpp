#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

// Every package family (Office, OpenDocument, EPUB) reads and writes its
// ZIP here: names checked before any content, the ZIP reader's failures
// turned into the system's errors, large parts nothing reads left in the
// file, and the copy streamed into its replacement.
namespace skarvelin::packages {

inline constexpr const char* INVALID_PACKAGE = "O arquivo não é um pacote válido.";

// The package at `path`, its names checked first for what no family accepts
// (absolute names, "..", a name given twice) and then by `check_names`, the
// family's own rule. XML, pictures and packages inside are held in memory;
// large parts nothing reads stay in the file. Throws DamagedFileError (not
// a ZIP, damaged) or ProtectedOrCorruptError (unsafe names, too large,
// encrypted or undecodable entries, or what `check_names` refuses).
zip::Archive read(const Path& path, const zip::NameCheck& check_names);
// The same for a package held in memory.
zip::Archive read_bytes(const std::string& bytes, const zip::NameCheck& check_names);

// Which family a ZIP file belongs to, as its first entry says: Office puts
// its content types part first, OpenDocument and EPUB their "mimetype"
// entry. Other: any other ZIP file; None: no ZIP file at all.
enum class FirstEntry { None, Other, Office, OpenDocument, Book };
FirstEntry first_entry(const Path& path);

// Refuses a ZIP file of more entries or bytes than can be read safely
// (ProtectedOrCorruptError) and one without a readable directory
// (DamagedFileError), reading only its directory and headers; any other file
// passes.
void screen(const Path& path);

// The names of a package, as every family reads them: "\" is read as "/"
// and the content-types part under the case Office writes. Throws
// ProtectedOrCorruptError for a name that leaves the package or repeats.
std::vector<std::string> safe_names(const std::vector<std::string>& names);

// What the package holds in memory, in bytes: its parts read into memory.
std::size_t held_bytes(const zip::Archive& package);

// A reference inside a package taken from the folder `base` ("word/", or ""
// at the top): absolute from the package's root when it starts with "/",
// with "." and ".." resolved.
std::string part_path(const std::string& base, const std::string& reference);

// Cleans every picture of the package, found by its content, when the keys
// remove any kind of a picture's metadata.
void clean_pictures(zip::Archive& package, const std::set<std::string>& remove_keys);

// A part holding XML: ".xml" and ".rels".
bool is_xml_part(const std::string& name);

// Writes the package's entries to `writer`, `first` (when it holds one)
// before the rest, which keep their order, and finishes the archive.
void write(const zip::Archive& package, zip::Writer& writer, std::string_view first);
// Streams the package into its replacement at `path`: the source stays
// readable until the rename, so unchanged entries are copied from it.
// Throws DamagedFileError when the source no longer holds what it listed,
// SanitizeFailedError when the replacement cannot be written.
void save(const Path& path, const zip::Archive& package, std::string_view first,
          std::optional<unsigned> mode = std::nullopt);

}  // namespace skarvelin::packages
