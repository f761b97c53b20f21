#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/models.hpp"

namespace skarvelin {

// Key to new text, or absent to remove; in request order.
using KeyValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Changes a DOCX, XLSX or PPTX package in place. The real implementation is OoxmlAdapter.
class OoxmlPort {
public:
    virtual ~OoxmlPort() = default;
    // Removes the properties of the given keys (unknown keys skipped), and always
    // the custom-properties part and every thumbnail with their references.
    // Throws ProtectedOrCorruptError for an invalid or unsafe package.
    virtual void sanitize(const Path& path, const std::set<std::string>& remove_keys) const = 0;
    // Sets or removes each property. Throws InvalidValueError (a key it cannot
    // write) or ProtectedOrCorruptError (the part holding the property is missing).
    virtual void write(const Path& path, const KeyValues& values) const = 0;
    // What the package holds beyond its document properties (comment and
    // revision authors, template and data-source paths, external links,
    // embedded objects…) as raw tags of the group "Office". Throws
    // ProtectedOrCorruptError as sanitize.
    virtual RawTags inspect(const Path& path) const = 0;
    // Those of the needles still written in the package outside its content:
    // in the attributes and texts of every XML part that is not the
    // document's body, comments, slides or cells, of nested packages too, as
    // whole words. Throws ProtectedOrCorruptError as sanitize.
    virtual std::vector<std::string> find_texts(const Path& path, const std::vector<std::string>& needles) const = 0;
};

}  // namespace skarvelin
