#include "infra/ocf/epub_package.hpp"

#include <algorithm>
#include <vector>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ocf/package_xml.hpp"
#include "infra/ocf/unlisted_parts.hpp"
#include "infra/packages/package_files.hpp"
#include "infra/packages/package_texts.hpp"

namespace skarvelin::epub {

namespace {

constexpr const char* CONTAINER = "META-INF/container.xml";
constexpr const char* ENCRYPTION = "META-INF/encryption.xml";
constexpr const char* DC_NS = "http://purl.org/dc/elements/1.1/";
// EPUB 3 requires one last-modified date: it stays, saying nothing.
constexpr const char* NEUTRAL_MODIFIED = "2000-01-01T00:00:00Z";

// Fonts obfuscated so they cannot be lifted out of the book, which any
// reader undoes: IDPF's algorithm and Adobe's.
constexpr const char* FONT_OBFUSCATION[] = {"http://www.idpf.org/2008/embedding", "http://ns.adobe.com/pdf/enc#RC"};

// Files stores and managers add next to the book: purchase receipts naming
// the buyer, reading positions.
constexpr const char* VENDOR_FILES[] = {"iTunesMetadata.plist", "iTunesMetadata-original.plist",
                                        "META-INF/calibre_bookmarks.txt"};

// Refinements of a kept entry that a reader uses to show it.
constexpr const char* KEPT_REFINEMENTS[] = {"title-type", "display-seq", "file-as", "alternate-script",
                                            "identifier-type"};

// The navigation file's head entries a reader needs.
constexpr const char* KEPT_NCX_META[] = {"dtb:uid", "dtb:depth", "dtb:totalPageCount", "dtb:maxPageNumber"};

template <std::size_t N>
bool among(const char* const (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::string attribute(const std::vector<xml::Attribute>& attributes, std::string_view local) {
    for (const auto& a : attributes)
        if (a.name.local == local && (a.name.ns.empty() || local == "id")) return a.value;
    return "";
}

std::string attribute(const xml::ElementView& e, std::string_view local) { return attribute(e.attributes, local); }

// The package documents container.xml names.
std::vector<std::string> package_documents(const zip::Archive& package) {
    std::vector<std::string> found;
    auto it = package.data.find(CONTAINER);
    if (it != package.data.end()) {
        xml::ScanHandlers handlers;
        handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
            if (path.back().local != "rootfile") return;
            std::string full = attribute(attrs, "full-path");
            if (package.data.count(full) && std::find(found.begin(), found.end(), full) == found.end())
                found.push_back(full);
        };
        ocf::scan_part(CONTAINER, it->second, handlers);
    }
    if (found.empty()) throw ProtectedOrCorruptError("Livro EPUB sem documento de pacote (META-INF/container.xml).");
    return found;
}

// What the books' package documents list, with the documents themselves.
std::set<std::string> listed_parts(const zip::Archive& package) {
    // Stores' files are told apart as what they are.
    std::set<std::string> listed(std::begin(VENDOR_FILES), std::end(VENDOR_FILES));
    for (const auto& part : package_documents(package)) {
        listed.insert(part);
        auto slash = part.rfind('/');
        std::string base = slash == std::string::npos ? "" : part.substr(0, slash + 1);
        xml::ScanHandlers handlers;
        handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
            if (path.size() >= 2 && path.back().local == "item" && path[path.size() - 2].local == "manifest")
                listed.insert(ocf::manifest_path(base, attribute(attrs, "href")));
        };
        ocf::scan_part(part, package.data.at(part), handlers);
    }
    return listed;
}

// An entry of the package document's metadata: a direct child of
// <metadata>, or of the older <dc-metadata> and <x-metadata> inside it.
bool in_metadata(const std::vector<xml::QName>& ancestors) {
    if (ancestors.size() < 2) return false;
    const std::string& parent = ancestors.back().local;
    bool under = std::any_of(ancestors.begin(), ancestors.end(), [](const auto& q) { return q.local == "metadata"; });
    return under && (parent == "metadata" || parent == "dc-metadata" || parent == "x-metadata");
}

// What one package document's metadata keeps, decided before it is patched:
// the ids of the kept entries, which refinements may point at.
struct Keep {
    std::string unique_id;
    bool rights = true;
    std::set<std::string> ids;

    bool entry(const xml::QName& name, const std::vector<xml::Attribute>& attrs) const {
        if (name.ns == DC_NS) {
            if (name.local == "identifier") return !unique_id.empty() && attribute(attrs, "id") == unique_id;
            return name.local == "title" || name.local == "language" || (name.local == "rights" && rights);
        }
        if (name.local != "meta") return false;
        std::string property = attribute(attrs, "property");
        std::string refines = attribute(attrs, "refines");
        if (!refines.empty())
            return ids.count(refines.substr(refines.starts_with("#") ? 1 : 0)) && among(KEPT_REFINEMENTS, property);
        return property == "dcterms:modified" || property.starts_with("rendition:") || property.starts_with("media:") ||
               attribute(attrs, "name") == "cover";
    }
};

Keep what_to_keep(const std::string& part, const std::string& bytes, const std::set<std::string>& remove_keys) {
    Keep keep;
    keep.rights = !remove_keys.count("copyright");
    xml::ScanHandlers handlers;
    handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
        if (path.size() == 1) keep.unique_id = attribute(attrs, "unique-identifier");
        std::vector<xml::QName> ancestors(path.begin(), path.end() - 1);
        if (in_metadata(ancestors) && path.back().ns == DC_NS && keep.entry(path.back(), attrs)) {
            std::string id = attribute(attrs, "id");
            if (!id.empty()) keep.ids.insert(id);
        }
    };
    ocf::scan_part(part, bytes, handlers);
    return keep;
}

}  // namespace

bool is_encrypted(const zip::Archive& package) {
    auto it = package.data.find(ENCRYPTION);
    if (it == package.data.end()) return package.has(ENCRYPTION);
    bool beyond_fonts = false;
    xml::ScanHandlers handlers;
    handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
        if (path.back().local == "EncryptionMethod" && !among(FONT_OBFUSCATION, attribute(attrs, "Algorithm")))
            beyond_fonts = true;
    };
    ocf::scan_part(ENCRYPTION, it->second, handlers);
    return beyond_fonts;
}

RawTags inspect(const zip::Archive& package, bool with_package_metadata) {
    std::vector<std::pair<std::string, std::vector<std::string>>> dublin_core;
    auto add_dc = [&](const std::string& local, const std::string& value) {
        std::string shown = text::trim(value);
        if (shown.empty() || local.empty()) return;
        std::string tag = "XML-dc:" + text::to_upper(local.substr(0, 1)) + local.substr(1);
        auto it = std::find_if(dublin_core.begin(), dublin_core.end(), [&](const auto& e) { return e.first == tag; });
        if (it == dublin_core.end()) it = dublin_core.insert(dublin_core.end(), {tag, {}});
        if (std::find(it->second.begin(), it->second.end(), shown) == it->second.end()) it->second.push_back(shown);
    };
    std::vector<std::string> vendor;
    auto add = [&](const std::string& value) {
        std::string shown = text::trim(value);
        if (!shown.empty() && std::find(vendor.begin(), vendor.end(), shown) == vendor.end()) vendor.push_back(shown);
    };
    for (const auto* name : VENDOR_FILES)
        if (package.has(name)) add(name);
    for (const auto& part : package_documents(package)) {
        const std::string& bytes = package.data.at(part);
        Keep keep = what_to_keep(part, bytes, {});
        std::string pending;  // a property's value is its text
        xml::ScanHandlers handlers;
        handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
            pending.clear();
            std::vector<xml::QName> ancestors(path.begin(), path.end() - 1);
            if (!in_metadata(ancestors) || path.back().local != "meta" || keep.entry(path.back(), attrs)) return;
            if (!attribute(attrs, "refines").empty()) return;  // about an author or a date, shown with them
            std::string name = attribute(attrs, "name");
            if (!name.empty()) add(name + " = " + attribute(attrs, "content"));
            pending = attribute(attrs, "property");
        };
        handlers.on_text = [&](const std::vector<xml::QName>& path, const std::string& text) {
            if (!pending.empty() && path.back().local == "meta" && !text::is_blank(text)) add(pending + " = " + text);
            pending.clear();
            std::vector<xml::QName> ancestors(path.begin(), path.end() - 1);
            if (with_package_metadata && path.back().ns == DC_NS && in_metadata(ancestors))
                add_dc(path.back().local, text);
        };
        ocf::scan_part(part, bytes, handlers);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> lists = dublin_core;
    if (!vendor.empty()) lists.emplace_back("EPUB:VendorMeta", vendor);
    PictureFindings pictures;
    for (const auto& name : package.names)
        if (auto it = package.data.find(name); it != package.data.end()) pictures.add(name, it->second);
    pictures.append_to(lists);
    std::vector<std::string> known;
    for (const auto& list : lists) known.insert(known.end(), list.second.begin(), list.second.end());
    RawTags tags = text_tags(lists);
    for (auto& tag : ocf::unlisted_tags(ocf::unlisted_parts(package, listed_parts(package))))
        tags.push_back(std::move(tag));
    for (auto& tag : packages::hidden_places(package, known)) tags.push_back(std::move(tag));
    return tags;
}

void clean(zip::Archive& package, const std::set<std::string>& remove_keys) {
    auto wanted = [&](const char* key) { return remove_keys.count(key) > 0; };
    ocf::remove_unlisted(package, ocf::unlisted_parts(package, listed_parts(package)), remove_keys);
    for (const auto& part : package_documents(package)) {
        std::string& bytes = package.data.at(part);
        Keep keep = what_to_keep(part, bytes, remove_keys);
        bytes = ocf::patch_part(part, bytes, [&](const xml::ElementView& e) {
            xml::ElementEdit edit;
            if (!in_metadata(e.ancestors)) return edit;
            // The older layout's groups hold entries, each decided on its own.
            if (e.name.local == "dc-metadata" || e.name.local == "x-metadata") return edit;
            edit.drop = !keep.entry(e.name, e.attributes);
            if (!edit.drop && e.name.local == "meta" && attribute(e, "property") == "dcterms:modified")
                edit.text = NEUTRAL_MODIFIED;
            return edit;
        });
    }
    if (wanted("author"))
        for (auto& [name, bytes] : package.data) {
            if (!name.ends_with(".ncx")) continue;
            bytes = ocf::patch_part(name, bytes, [](const xml::ElementView& e) {
                xml::ElementEdit edit;
                bool head_meta = e.name.local == "meta" && !e.ancestors.empty() && e.ancestors.back().local == "head";
                edit.drop = e.name.local == "docAuthor" || (head_meta && !among(KEPT_NCX_META, attribute(e, "name")));
                return edit;
            });
        }
    if (wanted("vendor_metadata"))
        for (const auto* name : VENDOR_FILES) {
            package.erase(name);
            package.names.erase(std::remove(package.names.begin(), package.names.end(), name), package.names.end());
        }
    packages::clean_pictures(package, remove_keys);
}

}  // namespace skarvelin::epub
