#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ports/format_handler.hpp"
#include "infra/packages/container_members.hpp"
#include "infra/packages/kept_open.hpp"
#include "infra/packages/package_files.hpp"

namespace skarvelin {

inline constexpr const char* CORE = "docProps/core.xml";
inline constexpr const char* APP = "docProps/app.xml";
inline constexpr const char* CUSTOM = "docProps/custom.xml";
inline constexpr const char* CONTENT_TYPES = "[Content_Types].xml";
inline constexpr const char* ROOT_RELS = "_rels/.rels";

inline constexpr const char* CP_NS = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr const char* DC_NS = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* DCTERMS_NS = "http://purl.org/dc/terms/";
inline constexpr const char* XSI_NS = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* EP_NS = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr const char* VT_NS = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
inline constexpr const char* CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

struct PropertyElement {
    std::string part;
    std::string ns;
    std::string local;
};

// Registry key to the element that holds it, in table order.
const std::vector<std::pair<std::string, PropertyElement>>& KEY_TO_ELEMENT();
// Elements removed together with a key's own element.
const std::map<std::string, std::vector<PropertyElement>>& ALSO_REMOVE_ON_KEY();
// "docProps/thumbnail.{ext}".
bool is_thumbnail(const std::string& entry_name);

// Rewrites Office packages in memory with our own ZIP and XML code; nothing is
// ever extracted to disk. Every archive and part is treated as hostile.
class OoxmlAdapter : public FormatHandler {
public:
    // Removes the properties of every key removable in the format, and always
    // the custom-properties part and every thumbnail with their references;
    // what hides beyond the properties (comment and revision authors,
    // templates, paths, pictures' metadata) is removed or neutralised.
    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // Sets properties; removes any key a cleaning can remove, through the same
    // code, and nothing else (the custom properties and thumbnails stay).
    // Throws UnsupportedOperationError (a key it cannot write) or
    // ProtectedOrCorruptError (the part holding the property is missing).
    void write(const Path& path, const FieldWrites& fields) const override;
    // Comment and revision authors, template and data-source paths, external
    // links, embedded objects, paths and addresses anywhere but the content,
    // as raw tags of the group "Office".
    RawTags inspect(const Path& path) const override;
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;
    // Refuses a password-protected Office document, and any ZIP file but an
    // OpenDocument file or a book (their family's screen reads those) of more
    // entries or bytes than can be read safely, or without a readable
    // directory. An Office package is read whole here, for the analysis and
    // the cleaning after it.
    void screen(const Path& path) const override;
    // Films, sounds and documents of other families inside the package go
    // through `members` (set once, while the services are wired); without
    // it only pictures and Office packages inside are read and cleaned.
    void use_members(const ContainerMembers& members) { members_ = &members; }

private:
    const ContainerMembers* members_ = nullptr;
    packages::KeptOpen<zip::Archive> opened_{packages::held_bytes};
};

}  // namespace skarvelin
