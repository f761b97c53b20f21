#include "infra/ocf/odf_package.hpp"

#include <algorithm>
#include <vector>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ocf/package_xml.hpp"
#include "infra/ocf/unlisted_parts.hpp"
#include "infra/packages/kept_content.hpp"
#include "infra/packages/package_files.hpp"
#include "infra/packages/package_texts.hpp"

namespace skarvelin::odf {

namespace {

constexpr const char* MANIFEST = "META-INF/manifest.xml";
constexpr const char* MANIFEST_NS = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
constexpr const char* CONFIG_NS = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
constexpr const char* META_NS = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
constexpr const char* DC_NS = "http://purl.org/dc/elements/1.1/";
constexpr const char* XLINK_NS = "http://www.w3.org/1999/xlink";
constexpr const char* NEUTRAL_AUTHOR = "Autor";

// A document's parts and those of the objects inside it ("Object 1/content.xml").
bool is_part(const std::string& name, const char* part) {
    static const Regex object_part(R"(\A(?:[^/]+/)?(?:content|styles|meta|settings)\.xml\z)");
    if (!object_part.search(name)) return false;
    auto slash = name.rfind('/');
    return name.substr(slash == std::string::npos ? 0 : slash + 1) == part && !name.starts_with("META-INF/");
}

// What the analysis shows of a part or a setting that cleaning drops:
// nothing of its own (ExifTool shows it, or a finding of another kind does),
// its value, or only where it was found.
enum class Shown { Elsewhere, Value, Place };

// A part or a setting that cleaning drops, with the raw tag whose registry
// key decides it (none: it always goes).
struct Dropped {
    const char* name;
    const char* tag;
    Shown shown;
};

// Parts that go whole: the picture of the first page (ExifTool shows it),
// and signatures, which a changed copy would break and which carry the
// signer's certificate.
// part | raw tag | shown
constexpr Dropped DROPPED_PARTS[] = {
    {"Thumbnails/thumbnail.png", "File:PreviewPNG", Shown::Elsewhere},
    {"META-INF/documentsignatures.xml", "Office:DigitalSignature", Shown::Place},
    {"META-INF/macrosignatures.xml", "Office:DigitalSignature", Shown::Place},
};

// Settings that name a printer, a data source or an editing session.
// setting | raw tag | shown
constexpr Dropped DROPPED_SETTINGS[] = {
    {"PrinterName", "Office:PrinterSettings", Shown::Value},
    {"PrinterSetup", "Office:PrinterSettings", Shown::Place},
    {"CurrentDatabaseDataSource", "Office:HiddenPath", Shown::Elsewhere},
    {"CurrentDatabaseCommand", "Office:HiddenPath", Shown::Elsewhere},
    {"CurrentDatabaseCommandType", "Office:HiddenPath", Shown::Elsewhere},
    {"Rsid", nullptr, Shown::Elsewhere},
    {"RsidRoot", nullptr, Shown::Elsewhere},
};

bool dropped_whole(const std::string& name) {
    return std::any_of(std::begin(DROPPED_PARTS), std::end(DROPPED_PARTS),
                       [&](const Dropped& p) { return name == p.name; });
}

// Whether the keys remove what the registry reads under `tag`.
bool removes(const std::set<std::string>& remove_keys, const char* tag) {
    if (!tag) return true;
    const MetadataCapability* cap = registry::lookup(tag);
    return cap && remove_keys.count(cap->key) > 0;
}

// What meta.xml keeps: counts the application recomputes, and the language.
bool kept_meta(const xml::QName& name) {
    return (name.ns == META_NS && name.local == "document-statistic") || (name.ns == DC_NS && name.local == "language");
}

xml::ElementEdit dropped(bool drop) {
    xml::ElementEdit edit;
    edit.drop = drop;
    return edit;
}

// Comments ("office:annotation", and the presentation's own) and tracked
// changes ("office:change-info") name their writer in a dc:creator child.
enum class Said { None, Comment, Change };
Said said_by(const std::vector<xml::QName>& ancestors) {
    if (ancestors.empty()) return Said::None;
    const std::string& parent = ancestors.back().local;
    if (parent == "annotation") return Said::Comment;
    if (parent == "change-info") return Said::Change;
    return Said::None;
}

// A link out of the package to a file of this machine or the network.
bool links_to_file(const std::string& href) {
    static const Regex file_link(R"(\A(?:file:|\\\\|/|[A-Za-z]:[\\/]|\.\./))", Regex::Options{true});
    return file_link.search(href);
}

std::string setting_name(const xml::ElementView& e) {
    const std::string* name = e.attribute({CONFIG_NS, "name"});
    return name ? *name : "";
}

// The parts the manifest lists, and those every document has whether it
// lists them or not; nothing at all without a manifest to go by.
std::vector<std::string> unlisted(const zip::Archive& package) {
    auto it = package.data.find(MANIFEST);
    if (it == package.data.end()) return {};
    std::set<std::string> listed = {"content.xml", "styles.xml", "meta.xml", "settings.xml", "manifest.rdf"};
    xml::ScanHandlers handlers;
    handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
        if (path.back().local != "file-entry") return;
        for (const auto& a : attrs)
            if (a.name.ns == MANIFEST_NS && a.name.local == "full-path") listed.insert(a.value);
    };
    ocf::scan_part(MANIFEST, it->second, handlers);
    return ocf::unlisted_parts(package, listed);
}

struct Found {
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    void add(const char* tag, const std::string& value) {
        std::string shown = text::trim(value);
        if (shown.empty()) return;
        auto it = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == tag; });
        if (it == lists.end()) it = lists.insert(lists.end(), {tag, {}});
        if (std::find(it->second.begin(), it->second.end(), shown) == it->second.end()) it->second.push_back(shown);
    }
};

}  // namespace

bool is_encrypted(const zip::Archive& package) {
    auto it = package.data.find(MANIFEST);
    if (it == package.data.end()) return false;
    bool encrypted = false;
    xml::ScanHandlers handlers;
    handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>&) {
        if (path.back().ns == MANIFEST_NS && path.back().local == "encryption-data") encrypted = true;
    };
    ocf::scan_part(MANIFEST, it->second, handlers);
    return encrypted;
}

RawTags inspect(const zip::Archive& package) {
    Found found;
    for (const auto& row : DROPPED_PARTS)
        if (row.shown == Shown::Place && package.has(row.name)) found.add(row.tag, row.name);
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end()) continue;
        const std::string& bytes = it->second;
        if (is_part(name, "settings.xml")) {
            xml::ScanHandlers handlers;
            std::string setting;
            handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attrs) {
                setting.clear();
                if (path.back().local != "config-item") return;
                for (const auto& a : attrs)
                    if (a.name.ns == CONFIG_NS && a.name.local == "name") setting = a.value;
            };
            handlers.on_text = [&](const std::vector<xml::QName>&, const std::string& text) {
                for (const auto& row : DROPPED_SETTINGS) {
                    if (setting != row.name || text::is_blank(text)) continue;
                    if (row.shown == Shown::Value) found.add(row.tag, text);
                    if (row.shown == Shown::Place) found.add(row.tag, setting + " (" + name + ")");
                }
            };
            ocf::scan_part(name, bytes, handlers);
        }
        if (is_part(name, "content.xml") || is_part(name, "styles.xml")) {
            xml::ScanHandlers handlers;
            handlers.on_start = [&](const std::vector<xml::QName>&, const std::vector<xml::Attribute>& attrs) {
                for (const auto& a : attrs)
                    if (a.name.ns == XLINK_NS && a.name.local == "href" && links_to_file(a.value))
                        found.add("Office:ExternalLink", a.value);
            };
            handlers.on_text = [&](const std::vector<xml::QName>& path, const std::string& text) {
                if (path.back().local != "creator" || path.size() < 2) return;
                std::vector<xml::QName> ancestors(path.begin(), path.end() - 1);
                Said said = said_by(ancestors);
                // What cleaning wrote in place of a tracked change's author.
                if (text::trim(text) == NEUTRAL_AUTHOR) return;
                if (said == Said::Comment) found.add("Office:CommentAuthor", text);
                if (said == Said::Change) found.add("Office:RevisionAuthor", text);
            };
            ocf::scan_part(name, bytes, handlers);
        }
    }
    PictureFindings pictures;
    for (const auto& name : package.names)
        if (auto it = package.data.find(name); it != package.data.end() && !dropped_whole(name))
            pictures.add(name, it->second);
    pictures.append_to(found.lists);
    std::vector<std::string> known;
    for (const auto& list : found.lists) known.insert(known.end(), list.second.begin(), list.second.end());
    RawTags tags = text_tags(found.lists);
    for (auto& tag : ocf::unlisted_tags(unlisted(package))) tags.push_back(std::move(tag));
    for (auto& tag : packages::hidden_places(package, known)) tags.push_back(std::move(tag));
    for (auto& tag : packages::kept_content(package)) tags.push_back(std::move(tag));
    return tags;
}

void clean(zip::Archive& package, const std::set<std::string>& remove_keys) {
    auto wanted = [&](const char* tag) { return removes(remove_keys, tag); };
    ocf::remove_unlisted(package, unlisted(package), remove_keys);
    std::set<std::string> gone;
    for (const auto& row : DROPPED_PARTS)
        if (wanted(row.tag) && package.has(row.name)) {
            package.erase(row.name);
            gone.insert(row.name);
        }
    package.names.erase(
        std::remove_if(package.names.begin(), package.names.end(), [&](const auto& n) { return gone.count(n) > 0; }),
        package.names.end());

    for (auto& [name, bytes] : package.data) {
        if (is_part(name, "meta.xml")) {
            // Rebuilt from what is kept: everything else in office:meta goes,
            // whatever its namespace.
            bytes = ocf::patch_part(name, bytes, [](const xml::ElementView& e) {
                return dropped(e.ancestors.size() == 2 && e.ancestors[1].local == "meta" && !kept_meta(e.name));
            });
        } else if (is_part(name, "settings.xml")) {
            bytes = ocf::patch_part(name, bytes, [&](const xml::ElementView& e) {
                std::string setting = setting_name(e);
                // Window positions, the cursor and the zoom of the last session.
                if (e.name.local == "config-item-set" && setting == "ooo:view-settings") return dropped(true);
                if (e.name.local != "config-item") return dropped(false);
                for (const auto& row : DROPPED_SETTINGS)
                    if (setting == row.name && wanted(row.tag)) return dropped(true);
                // The data source's table ("CurrentDatabaseTableURL"…), a file in the user's profile.
                if (setting.ends_with("TableURL") && wanted("Office:HiddenPath")) return dropped(true);
                return dropped(false);
            });
        } else if (is_part(name, "content.xml") || is_part(name, "styles.xml")) {
            bytes = ocf::patch_part(name, bytes, [&](const xml::ElementView& e) {
                xml::ElementEdit edit;
                Said said = said_by(e.ancestors);
                bool who = e.name.local == "creator" || e.name.local == "creator-initials";
                bool when = e.name.local == "date";
                if (said == Said::Comment && wanted("Office:CommentAuthor")) edit.drop = who || when;
                // A tracked change must say who and when: a neutral author and date.
                if (said == Said::Change && wanted("Office:RevisionAuthor")) {
                    if (who) edit.text = NEUTRAL_AUTHOR;
                    if (when) edit.text = "1970-01-01T00:00:00";
                }
                return edit;
            });
        } else if (name == MANIFEST && !gone.empty()) {
            bytes = ocf::patch_part(name, bytes, [&](const xml::ElementView& e) {
                const std::string* path = e.attribute({MANIFEST_NS, "full-path"});
                return dropped(e.name.local == "file-entry" && path && gone.count(*path));
            });
        }
    }
    packages::clean_pictures(package, remove_keys);
}

}  // namespace skarvelin::odf
