#pragma once

#include <optional>
#include <string>

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

// Every Office package, and every package stored inside one, is read here,
// through the packages' common reader with Office's own name rule (a
// content types part), and one rule for how deep packages inside are
// followed.
namespace skarvelin::ooxml {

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
// What became of a package stored inside another.
enum class Nested { Opened, TooDeep, Unopened };

// Opens the package stored as `bytes` in a package `depth` levels down (0:
// the file itself), or says why not: deeper than MAX_NESTING, or not a
// package that reads. Cleaning, inspection and the text search all follow
// packages inside through this.
std::optional<zip::Archive> open_nested(const std::string& bytes, int depth, Nested& outcome);

// The part `name` opened as a package of its own when it is one Office
// follows (is_embedded_package) and opens; the text search's way in.
std::optional<zip::Archive> nested_package(const std::string& name, const std::string& bytes, int depth);

}  // namespace skarvelin::ooxml
