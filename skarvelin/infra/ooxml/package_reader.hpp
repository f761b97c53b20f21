#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models.hpp"
#include "infra/ooxml/zip_archive.hpp"

// Every Office package, and every package stored inside one, is read here:
// names checked before any content, the ZIP reader's failures turned into the
// system's errors, and one rule for how deep packages inside are followed.
namespace skarvelin::ooxml {

inline constexpr const char* INVALID_PACKAGE = "O arquivo não é um pacote Office válido.";

// Packages inside packages are followed this many levels down; deeper ones
// stay as they are, reported as embedded objects.
inline constexpr int MAX_NESTING = 3;

// The package at `path`: its XML, pictures and packages inside are held in
// memory, large parts nothing reads stay in the file. Throws DamagedFileError
// (not a ZIP, damaged) or ProtectedOrCorruptError (unsafe names, no content
// types, too large, encrypted or undecodable entries).
zip::Archive read_package(const Path& path);
// The same for a package held in memory.
zip::Archive read_package_bytes(const std::string& bytes);
// The same for an OpenDocument or EPUB package, which holds a "mimetype"
// entry where an Office package has content types.
zip::Archive read_open_container(const Path& path);

// Writes the package's entries to `writer`, `first` (when it holds one)
// before the rest, which keep their order, and finishes the archive.
void write_package(const zip::Archive& package, zip::Writer& writer, std::string_view first);
// Streams the package into its replacement at `path`: the source stays
// readable until the rename, so unchanged entries are copied from it.
// Throws DamagedFileError when the source no longer holds what it listed,
// SanitizeFailedError when the replacement cannot be written.
void save_package(const Path& path, const zip::Archive& package, std::string_view first,
                  std::optional<unsigned> mode = std::nullopt);

// What became of a package stored inside another.
enum class Nested { Opened, TooDeep, Unopened };

// Opens the package stored as `bytes` in a package `depth` levels down (0:
// the file itself), or says why not: deeper than MAX_NESTING, or not a
// package that reads. Cleaning, inspection and the text search all follow
// packages inside through this.
std::optional<zip::Archive> open_nested(const std::string& bytes, int depth, Nested& outcome);

}  // namespace skarvelin::ooxml
