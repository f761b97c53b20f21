#include "infra/ooxml/ooxml_adapter.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ooxml/ooxml_deep.hpp"
#include "infra/ooxml/package_reader.hpp"
#include "infra/packages/package_files.hpp"
#include "infra/packages/package_texts.hpp"
#include "infra/packages/zip_archive.hpp"
#include "infra/platform/os.hpp"
#include "infra/xml/xml_tree.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

// The extended properties stay in the default namespace, as Office writes
// them: ExifTool reads "docProps/app.xml" only when its root is a plain
// "Properties", and would report a prefixed one's children as unknown tags
// ("PropertiesCompany"), so edits could never be confirmed.
const std::map<std::string, std::string>& PREFIXES() {
    static const std::map<std::string, std::string> prefixes = {
        {CP_NS, "cp"}, {DC_NS, "dc"}, {DCTERMS_NS, "dcterms"}, {XSI_NS, "xsi"}, {EP_NS, ""}, {VT_NS, "vt"},
    };
    return prefixes;
}

xml::Document parse(const std::string& bytes) {
    try {
        return xml::parse(bytes);
    } catch (const xml::XmlError& e) {
        throw ProtectedOrCorruptError(std::string("XML inválido no pacote: ") + e.what(), std::current_exception());
    }
}

std::string serialize(const xml::Element& root) { return xml::serialize(root, PREFIXES()); }

std::string build_archive(const zip::Archive& archive) {
    std::string out;
    zip::Writer writer([&](std::string_view bytes) { out += bytes; });
    packages::write(archive, writer, CONTENT_TYPES);
    return out;
}

}  // namespace

const std::vector<std::pair<std::string, PropertyElement>>& KEY_TO_ELEMENT() {
    static const std::vector<std::pair<std::string, PropertyElement>> table = {
        {"author", {CORE, DC_NS, "creator"}},
        {"last_modified_by", {CORE, CP_NS, "lastModifiedBy"}},
        {"title", {CORE, DC_NS, "title"}},
        {"subject", {CORE, DC_NS, "subject"}},
        {"description", {CORE, DC_NS, "description"}},
        {"keywords", {CORE, CP_NS, "keywords"}},
        {"category", {CORE, CP_NS, "category"}},
        {"create_date", {CORE, DCTERMS_NS, "created"}},
        {"modify_date", {CORE, DCTERMS_NS, "modified"}},
        {"last_printed", {CORE, CP_NS, "lastPrinted"}},
        {"revision", {CORE, CP_NS, "revision"}},
        {"company", {APP, EP_NS, "Company"}},
        {"manager", {APP, EP_NS, "Manager"}},
        {"template", {APP, EP_NS, "Template"}},
        {"total_edit_time", {APP, EP_NS, "TotalTime"}},
        {"creator_tool", {APP, EP_NS, "Application"}},
        {"hyperlink_base", {APP, EP_NS, "HyperlinkBase"}},
    };
    return table;
}

const std::map<std::string, std::vector<PropertyElement>>& ALSO_REMOVE_ON_KEY() {
    // "comment" can be removed but not edited in Office, so it has no row of
    // its own above: ExifTool reads app.xml's <Comments> as XML:Comments.
    static const std::map<std::string, std::vector<PropertyElement>> table = {
        {"category", {{CORE, CP_NS, "contentStatus"}}},
        {"comment", {{APP, EP_NS, "Comments"}}},
        // Office's cached copy of every hyperlink, local paths included.
        {"hidden_path", {{APP, EP_NS, "HLinks"}}},
    };
    return table;
}

bool is_thumbnail(const std::string& entry_name) {
    static const Regex thumbnail_re(R"(^docProps/thumbnail\.[A-Za-z0-9]+$)");
    return thumbnail_re.search(entry_name);
}

namespace {

// A package embedded in another may be of any Office kind: it loses
// everything any of them can lose.
std::set<std::string> nested_keys(const std::set<std::string>& remove_keys) {
    std::set<std::string> keys = remove_keys;
    for (const auto& row : FORMAT_ROWS())
        if (row.writer == Writer::Ooxml)
            for (const auto& key : registry::removable_keys(row.format)) keys.insert(key);
    return keys;
}

// A whole cleaning rebuilds the property parts from an allow-list; removing
// some keys only takes out just their elements, and the custom properties
// and thumbnails with them (KnownKeys) or, for an edit, nothing but what the
// keys name (Edit: a package inside is cleaned whole only when
// "embedded_document" is among them).
enum class PropertyRule { AllowList, KnownKeys, Edit };

// What a whole cleaning keeps of the extended properties: counts and
// flags the application recomputes or needs to open the file as it was
// (DocSecurity says "open read-only"; AppVersion chooses compatibility
// behaviour), never a name, a path, a template or a list of titles.
constexpr const char* KEPT_APP_PROPERTIES[] = {
    "Pages",       "Words",         "Characters", "CharactersWithSpaces", "Lines",
    "Paragraphs",  "Slides",        "Notes",      "HiddenSlides",         "MMClips",
    "ScaleCrop",   "LinksUpToDate", "SharedDoc",  "HyperlinksChanged",    "AppVersion",
    "DocSecurity",
};

// Core properties a cleaning keeps while the registry does not let it
// remove them for the format (the rights statement of an Office document).
// key | element
const std::pair<const char*, xml::QName> KEPT_CORE_PROPERTIES[] = {
    {"copyright", {DC_NS, "rights"}},
};

// The property parts rebuilt from what is kept, not cleaned of what is known:
// the core part keeps only what the registry does not let cleaning remove (an
// element hidden inside another, a foreign namespace or a processing
// instruction goes with the rest), the extended part only the plain values
// above; what is kept keeps its text alone.
void properties_from_allow_list(zip::Archive& archive, const std::set<std::string>& remove_keys) {
    auto plain = [](xml::Element& e) {
        e.children.clear();
        e.attributes.clear();
    };
    if (auto it = archive.data.find(CORE); it != archive.data.end()) {
        xml::Document doc = parse(it->second);
        doc.root->remove_children_if([&](const xml::Element& e) {
            for (const auto& [key, name] : KEPT_CORE_PROPERTIES)
                if (e.name == name && !remove_keys.count(key)) return false;
            return true;
        });
        for (auto& child : doc.root->children) plain(*child);
        doc.root->attributes.clear();
        it->second = serialize(*doc.root);
    }
    if (auto it = archive.data.find(APP); it != archive.data.end()) {
        xml::Document doc = parse(it->second);
        doc.root->attributes.clear();
        doc.root->remove_children_if([](const xml::Element& e) {
            auto kept = [&](const char* name) { return e.name.local == name; };
            return e.name.ns != EP_NS ||
                   std::none_of(std::begin(KEPT_APP_PROPERTIES), std::end(KEPT_APP_PROPERTIES), kept);
        });
        for (auto& child : doc.root->children) plain(*child);
        it->second = serialize(*doc.root);
    }
}

// What Office's own code reads in a package: its XML and the Office packages
// inside, which the nested walker follows; the rest is for the lookup.
bool office_part(const std::string& name) { return packages::is_xml_part(name) || ooxml::is_embedded_package(name); }

void sanitize_archive(zip::Archive& archive, const std::set<std::string>& remove_keys, int depth, PropertyRule rule,
                      const ContainerMembers* members) {
    if (rule == PropertyRule::AllowList) properties_from_allow_list(archive, remove_keys);
    std::map<std::string, std::vector<xml::QName>> targets;
    for (const auto& [key, element] : KEY_TO_ELEMENT())
        if (remove_keys.count(key)) targets[element.part].push_back({element.ns, element.local});
    for (const auto& [key, extras] : ALSO_REMOVE_ON_KEY())
        if (remove_keys.count(key))
            for (const auto& extra : extras) targets[extra.part].push_back({extra.ns, extra.local});
    for (const auto& target : targets) {
        const std::string& part = target.first;
        const auto& names = target.second;  // named: lambdas capture it
        auto it = archive.data.find(part);
        if (it == archive.data.end()) continue;
        xml::Document doc = parse(it->second);
        doc.root->remove_children_if(
            [&](const xml::Element& e) { return std::find(names.begin(), names.end(), e.name) != names.end(); });
        it->second = serialize(*doc.root);
    }
    if (rule != PropertyRule::Edit) {
        ooxml::drop_part(archive, CUSTOM);
        for (const auto& name : archive.names)
            if (is_thumbnail(name)) ooxml::drop_part(archive, name);
    }
    ooxml::clean(archive, remove_keys);
    bool whole_nested = rule != PropertyRule::Edit || remove_keys.count("embedded_document");
    for (auto& [name, bytes] : archive.data) {
        if (!ooxml::is_embedded_package(name)) continue;
        // A package inside that cannot be opened (or lies too deep) stays as
        // it is, reported by the analysis, rather than costing the whole document.
        ooxml::Nested outcome;
        auto nested = ooxml::open_nested(bytes, depth, outcome);
        if (!nested) continue;
        try {
            sanitize_archive(*nested, whole_nested ? nested_keys(remove_keys) : remove_keys, depth + 1,
                             whole_nested && rule == PropertyRule::Edit ? PropertyRule::KnownKeys : rule, members);
            bytes = build_archive(*nested);
        } catch (const ProtectedOrCorruptError&) {}
    }
    if (members && remove_keys.count("embedded_media")) clean_members(archive, *members, office_part);
}

// The document properties of an embedded package, as "name: Label = value".
void nested_properties(const std::string& name, const zip::Archive& nested, RawList& out) {
    for (const char* part : {CORE, APP}) {
        auto it = nested.data.find(part);
        if (it == nested.data.end()) continue;
        xml::Document doc = parse(it->second);
        for (const auto& [key, element] : KEY_TO_ELEMENT()) {
            if (element.part != part) continue;
            for (const auto& child : doc.root->children)
                if (child->name == xml::QName{element.ns, element.local} && !text::is_blank(child->text))
                    out.emplace_back(name + ": " + key + " = " + text::trim(child->text));
        }
    }
}

void merge(RawTags& into, const RawTags& more) {
    for (const auto& entry : more) {
        const std::string& tag = entry.first;
        const RawValue& value = entry.second;
        auto it = std::find_if(into.begin(), into.end(), [&](const auto& t) { return t.first == tag; });
        RawList items;
        auto add_one = [&](const RawValue& v) {
            if (std::find_if(items.begin(), items.end(), [&](const RawValue& i) { return i.v == v.v; }) == items.end())
                items.push_back(v);
        };
        auto add = [&](const RawValue& v) {
            if (const auto* list = std::get_if<RawList>(&v.v))
                for (const auto& item : *list) add_one(item);
            else
                add_one(v);
        };
        if (it != into.end()) add(it->second);
        add(value);
        if (it != into.end())
            it->second = RawValue(std::move(items));
        else
            into.emplace_back(tag, items.size() == 1 ? items.front() : RawValue(std::move(items)));
    }
}

RawTags inspect_archive(const zip::Archive& archive, int depth, const ContainerMembers* members) {
    RawTags tags = ooxml::inspect(archive);
    // Each member's findings stay a tag of their own.
    RawTags in_members = members ? member_findings(archive, *members, office_part) : RawTags{};
    RawList properties;
    for (const auto& [name, bytes] : archive.data) {
        if (!ooxml::is_embedded_package(name)) continue;
        ooxml::Nested outcome;
        auto nested = ooxml::open_nested(bytes, depth, outcome);
        if (outcome == ooxml::Nested::TooDeep) merge(tags, {{"Office:EmbeddedObject", RawValue(name)}});
        if (outcome == ooxml::Nested::Unopened) merge(tags, {{"Office:UnopenedPackage", RawValue(name)}});
        if (!nested) continue;
        try {
            RawList found;
            nested_properties(name, *nested, found);
            RawTags deeper = inspect_archive(*nested, depth + 1, members);
            properties.insert(properties.end(), found.begin(), found.end());
            merge(tags, deeper);
        } catch (const ProtectedOrCorruptError&) {
            merge(tags, {{"Office:UnopenedPackage", RawValue(name)}});
        }
    }
    if (!properties.empty())
        merge(tags, {{"Office:EmbeddedDocument", properties.size() == 1 ? properties.front() : RawValue(properties)}});
    for (auto& tag : in_members) tags.push_back(std::move(tag));
    return tags;
}

}  // namespace

// The parts are read from the source as they are written: one read of the
// original (the analysis's, when it read this version) and one write of the
// copy, which keeps the original's permission bits.
bool OoxmlAdapter::strip_into(const Path& source, const Path& target, Format format) const {
    zip::Archive archive = opened_.take(source, ooxml::read_package);
    sanitize_archive(archive, registry::removable_keys(format), 0, PropertyRule::AllowList, members_);
    packages::save(target, archive, CONTENT_TYPES, os::file_mode(source).mode);
    return true;
}

namespace {

// Office keeps a password-protected document in an OLE compound file whose
// "EncryptedPackage" stream holds the whole package encrypted; the stream's
// name sits in the compound file's directory, in UTF-16.
bool is_encrypted_office(const Path& path) {
    constexpr std::string_view COMPOUND("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    static const std::string name = [] {
        std::string n;
        for (char c : std::string_view("EncryptedPackage")) n += {c, '\0'};
        return n;
    }();
    std::ifstream in(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    in.read(block.data(), 8);
    if (in.gcount() != 8 || std::string_view(block.data(), 8) != COMPOUND) return false;
    std::string carried;  // the end of the previous block, for a name across two
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::string window = carried + block.substr(0, static_cast<std::size_t>(in.gcount()));
        if (window.find(name) != std::string::npos) return true;
        carried = window.substr(window.size() - std::min(window.size(), name.size()));
    }
    return false;
}

}  // namespace

// Office's own packages are read here whole, once for the analysis and the
// cleaning after it (the same limits hold), unless too large to keep;
// OpenDocument and books are their own family's to screen; any other ZIP
// file, or a large package, has its directory checked.
void OoxmlAdapter::screen(const Path& path) const {
    if (is_encrypted_office(path)) throw PasswordProtectedError("Documento Office protegido por senha.");
    switch (packages::first_entry(path)) {
        case packages::FirstEntry::None:
        case packages::FirstEntry::OpenDocument:
        case packages::FirstEntry::Book:
            return;
        case packages::FirstEntry::Office:
            if (!opened_.worth_reading_ahead(path)) break;
            try {
                opened_.get(path, ooxml::read_package);
                return;
            } catch (const SkarvelinError&) {
                break;  // said below, in the screen's own words, or by the analysis
            }
        case packages::FirstEntry::Other:
            break;
    }
    packages::screen(path);
}

void OoxmlAdapter::write(const Path& path, const FieldWrites& values) const {
    zip::Archive archive = opened_.take(path, ooxml::read_package);
    std::map<std::string, xml::Document> parsed;
    // Removals go through the code that cleaning uses, so every key it
    // removes can be removed alone: authors become "Autor", dates go.
    std::set<std::string> removals;
    for (const auto& requested : values) {
        const std::string& key = requested.first;
        const auto& value = requested.second;
        auto entry = std::find_if(KEY_TO_ELEMENT().begin(), KEY_TO_ELEMENT().end(),
                                  [&](const auto& e) { return e.first == key; });
        if (!value) {
            if (entry == KEY_TO_ELEMENT().end() && !nested_keys({}).count(key))
                throw UnsupportedOperationError("Campo não removível via OOXML: " + key);
            removals.insert(key);
            continue;
        }
        if (entry == KEY_TO_ELEMENT().end()) throw UnsupportedOperationError("Campo não editável via OOXML: " + key);
        const PropertyElement& element = entry->second;
        auto part = archive.data.find(element.part);
        if (part == archive.data.end()) throw ProtectedOrCorruptError("Pacote sem " + element.part + ".");
        if (!parsed.count(element.part)) parsed.emplace(element.part, parse(part->second));
        xml::Element& root = *parsed.at(element.part).root;
        xml::QName name{element.ns, element.local};
        xml::Element* first = nullptr;
        for (auto& child : root.children)
            if (child->name == name) {
                first = child.get();
                break;
            }
        if (first) {
            first->text = *value;
            root.remove_children_if([&](const xml::Element& e) { return e.name == name && &e != first; });
        } else {
            root.append(name)->text = *value;
        }
    }
    for (auto& [part, doc] : parsed) archive.data[part] = serialize(*doc.root);
    if (!removals.empty()) sanitize_archive(archive, removals, 0, PropertyRule::Edit, members_);
    packages::save(path, archive, CONTENT_TYPES);
}

RawTags OoxmlAdapter::inspect(const Path& path) const {
    return inspect_archive(*opened_.get(path, ooxml::read_package), 0, members_);
}

std::vector<FoundText> OoxmlAdapter::find_texts(const Path& path, const std::vector<std::string>& needles) const {
    // The last step of a clean to read the copy.
    return packages::find_texts(opened_.take(path, ooxml::read_package), needles, ooxml::nested_package);
}

}  // namespace skarvelin
