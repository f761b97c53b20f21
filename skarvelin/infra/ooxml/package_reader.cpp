/*
 * Reads Office packages from a path or from memory through one shared reader, handing it a name
 * check that refuses a package without a content types part. Packages inside others take the same
 * in-memory route once their depth is accepted, and a refusal there becomes an outcome value.
 */
#include "infra/ooxml/package_reader.hpp"

#include <algorithm>
#include <vector>

#include "core/errors.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/ooxml/ooxml_deep.hpp"
#include "infra/packages/package_files.hpp"

namespace skarvelin::ooxml {

namespace {

void office_names(const std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), CONTENT_TYPES) == names.end())
        throw ProtectedOrCorruptError("Pacote Office sem [Content_Types].xml.");
}

}  // namespace

zip::Archive read_package(const Path& path) { return packages::read(path, office_names); }

zip::Archive read_package_bytes(const std::string& bytes) { return packages::read_bytes(bytes, office_names); }

std::optional<zip::Archive> open_nested(const std::string& bytes, int depth, Nested& outcome) {
    // With MAX_NESTING at 3, depths 0 to 2 are opened and depth 3 is refused before its bytes are
    // parsed.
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

std::optional<zip::Archive> nested_package(const std::string& name, const std::string& bytes, int depth) {
    if (!is_embedded_package(name)) return std::nullopt;
    // The reason is dropped here, so callers see the same nullopt for too deep and unopened.
    Nested outcome;
    return open_nested(bytes, depth, outcome);
}

}  // namespace skarvelin::ooxml
