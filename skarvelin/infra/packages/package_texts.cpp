#include "infra/packages/package_texts.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"
#include "core/value_risk.hpp"
#include "infra/packages/text_places.hpp"
#include "infra/xml/xml_scan.hpp"

namespace skarvelin::packages {

namespace {

bool looks_like_xml(const std::string& name, const std::string& bytes) {
    // A book's chapters, package document and navigation are XML too.
    for (const char* ext : {".xml", ".rels", ".xhtml", ".opf", ".ncx"})
        if (name.ends_with(ext)) return true;
    std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 8));
    return head.starts_with("<?xml") || head.starts_with("\xEF\xBB\xBF<?xml");
}

// Texts the analysis already shows as document properties (the metadata
// reader reads them), so a place found there would be shown twice: whole
// parts, or all of a part but one element.
// part | the element whose texts are still looked at (none: the whole part is left)
constexpr std::pair<const char*, const char*> SHOWN_AS_PROPERTIES[] = {
    {"docProps/core.xml", nullptr},
    {"docProps/custom.xml", nullptr},
    {"meta.xml", nullptr},
    // Office's cached hyperlinks are no property the reader shows.
    {"docProps/app.xml", "HLinks"},
};

bool shown_as_property(const PackageText& t) {
    for (const auto& [part, element] : SHOWN_AS_PROPERTIES) {
        if (t.part != part) continue;
        if (!element || !t.path) return true;
        const char* kept = element;  // a structured binding cannot be captured before C++20 compilers catch up
        return std::none_of(t.path->begin(), t.path->end(), [&](const xml::QName& q) { return q.local == kept; });
    }
    return false;
}

// OpenDocument's manifest and links name the package's own parts by their
// paths ("Pictures/foto.jpg", "./Object 1"): names of parts, not places.
bool names_part(const zip::Archive& package, const std::string& value) {
    std::string_view name = value;
    if (name.starts_with("./")) name.remove_prefix(2);
    if (name.ends_with("/")) name.remove_suffix(1);
    if (name.empty()) return false;
    std::string own(name);
    if (package.has(own)) return true;
    // A folder of the package: an embedded object's.
    auto it = package.data.lower_bound(own + "/");
    return it != package.data.end() && it->first.starts_with(own + "/");
}

void visit_archive(const zip::Archive& package, const std::string& prefix, int depth, bool content_text,
                   const std::function<void(const PackageText&)>& visit, const OpenNested& open_nested) {
    static const std::string none;
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end() || name == "[Content_Types].xml") continue;
        const std::string& bytes = it->second;
        std::string part = prefix + name;
        // Followed as cleaning follows it; one that does not open is
        // searched as bytes below.
        if (open_nested)
            if (auto nested = open_nested(name, bytes, depth)) {
                visit_archive(*nested, part + " › ", depth + 1, content_text, visit, open_nested);
                continue;
            }
        // LibreOffice writes an empty "Configurations2/accelerator/current.xml"
        // into every document: nothing to read there.
        if (bytes.empty()) continue;
        if (!looks_like_xml(name, bytes)) {
            visit(PackageText{part, bytes, none, none, false, nullptr});
            continue;
        }
        bool content = is_content_part(name);
        bool rels = name.ends_with(".rels");
        xml::ScanHandlers handlers;
        handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>& attributes) {
            const std::string& element = path.back().local;
            // A relationship inside the package names a part; external ones
            // are followed by the relationship rules, which know the link's kind.
            bool relationship = rels && element == "Relationship";
            for (const auto& a : attributes)
                if (!(relationship && a.name.local == "Target") && !names_part(package, a.value))
                    visit(PackageText{part, a.value, element, a.name.local, content, &path});
        };
        if (!content || content_text)
            handlers.on_text = [&](const std::vector<xml::QName>& path, const std::string& text) {
                if (!text::is_blank(text)) visit(PackageText{part, text, path.back().local, none, content, &path});
            };
        try {
            xml::scan(bytes, handlers);
        } catch (const xml::XmlError& e) {
            throw ProtectedOrCorruptError("XML inválido no pacote: " + std::string(e.what()) + " (" + part + ")",
                                          std::current_exception());
        }
    }
}

bool word_character(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}

// The code point that ends just before `at`, or 0 at the start.
char32_t before(const std::string& s, std::size_t at) {
    if (at == 0) return 0;
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::u32string c = text::to_u32(std::string_view(s).substr(start, at - start));
    return c.empty() ? 0 : c.front();
}

char32_t after(const std::string& s, std::size_t at) {
    if (at >= s.size()) return 0;
    std::size_t end = at + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    std::u32string c = text::to_u32(std::string_view(s).substr(at, end - at));
    return c.empty() ? 0 : c.front();
}

bool contains_word(const std::string& haystack, const std::string& needle) {
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        bool open = !word_character(text::to_u32(needle).front()) || !word_character(before(haystack, at));
        bool close =
            !word_character(text::to_u32(needle).back()) || !word_character(after(haystack, at + needle.size()));
        if (open && close) return true;
    }
    return false;
}

}  // namespace

bool is_content_part(const std::string& name) {
    static const Regex content(
        R"(\A(?:word/(?:document|header\d*|footer\d*|footnotes|endnotes|comments[A-Za-z]*|glossary/document)\.xml)"
        R"(|xl/(?:sharedStrings|comments\d*)\.xml|xl/(?:worksheets|threadedComments|drawings|charts|tables|pivotCache)/[^/]+\.xml)"
        R"(|ppt/(?:slides|notesSlides|comments|slideLayouts|slideMasters|notesMasters|handoutMasters)/[^/]+\.xml)"
        R"(|(?:word|xl|ppt)/(?:charts|diagrams|drawings)/[^/]+\.xml)"
        // OpenDocument's text, cells and slides, headers and footers (in its
        // styles), for the document and every object inside it; a book's
        // chapters and its table of contents.
        R"(|(?:Object [^/]+/)?(?:content|styles)\.xml|.+\.x?html?|.+\.ncx)\z)");
    return content.search(name);
}

void visit_texts(const zip::Archive& package, const std::function<void(const PackageText&)>& visit, bool content_text,
                 const OpenNested& open_nested) {
    visit_archive(package, "", 0, content_text, visit, open_nested);
}

RawTags hidden_places(const zip::Archive& package, const std::vector<std::string>& known,
                      const OpenNested& open_nested) {
    std::vector<std::string> paths, emails;
    std::set<std::string> seen(known.begin(), known.end());
    auto add = [&](std::vector<std::string>& list, const std::string& value, const std::string& part) {
        std::string shown = text::trim(text::sanitize_utf8(value));
        if (shown.empty() || seen.count(shown)) return;
        seen.insert(shown);
        list.push_back(located(text::prefix(shown, 200), part));
    };
    visit_texts(
        package,
        [&](const PackageText& t) {
            // Pictures and binary parts have findings of their own.
            if (t.element.empty() || shown_as_property(t)) return;
            if (reveals_local_place(t.value)) add(paths, t.value, t.part);
            for (const auto& address : email_addresses(t.value)) {
                // "mailto:" links and people parts already name the address.
                if (!seen.count(address) && !seen.count("mailto:" + address)) add(emails, address, t.part);
            }
        },
        false, open_nested);
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    if (!paths.empty()) lists.emplace_back("Office:HiddenPath", paths);
    if (!emails.empty()) lists.emplace_back("Office:Email", emails);
    return text_tags(lists);
}

std::vector<FoundText> find_texts(const zip::Archive& package, const std::vector<std::string>& needles,
                                  const OpenNested& open_nested) {
    std::vector<std::string> wanted;
    for (const auto& needle : needles)
        if (!needle.empty() && !is_builtin_name(needle)) wanted.push_back(needle);
    std::vector<FoundText> found;
    if (wanted.empty()) return found;
    visit_texts(
        package,
        [&](const PackageText& t) {
            // Binary parts are pictures and objects with findings of their own.
            if (t.element.empty()) return;
            std::optional<bool> builtin;  // asked only of a text that holds a needle
            for (const auto& needle : wanted) {
                if (!contains_word(t.value, needle)) continue;
                // A name Office defines hides nobody, even when it holds one.
                if (!builtin) builtin = is_builtin_name(text::trim(t.value));
                if (*builtin) return;
                auto nested = t.part.rfind(" › ");
                std::string own = nested == std::string::npos ? t.part : t.part.substr(nested + 5);
                FoundText hit{needle, t.part, kept_as(TextPlace{own, t.element, t.attribute, t.content})};
                if (std::find(found.begin(), found.end(), hit) == found.end()) found.push_back(std::move(hit));
            }
        },
        true, open_nested);
    return found;
}

}  // namespace skarvelin::packages
