/*
 * Counts elements by matching part names against a table of patterns, scanning the parts that fit
 * and wording the totals as one tag. `kept_content` drives it: each part in memory is tried
 * against every rule, and totals indexed by `Kept` add up across parts. Speaker notes bypass the
 * table, being counted by part name alone.
 */
#include "infra/packages/kept_content.hpp"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"
#include "infra/xml/xml_scan.hpp"

namespace skarvelin::packages {

namespace {

// The values index `counts` in `kept_content`, so a new kind needs a larger array there and a row
// in `WORDS`.
enum class Kept { Comment, Change, Note };

// What is counted, where: parts by name, elements by local name.
// kind | parts | elements
struct Rule {
    Kept kind;
    Regex parts;
    std::vector<std::string> elements;
};

const std::vector<std::unique_ptr<Rule>>& RULES() {
    static const auto rules = [] {
        std::vector<std::unique_ptr<Rule>> r;
        auto add = [&](Kept kind, const char* parts, std::vector<std::string> elements) {
            r.push_back(std::unique_ptr<Rule>(new Rule{kind, Regex(parts), std::move(elements)}));
        };
        // The patterns are run with `search`, so \A and \z are what hold them to the whole name:
        // "old/word/comments.xml" does not fit.
        add(Kept::Comment, R"(\Aword/comments\.xml\z)", {"comment"});
        add(Kept::Comment, R"(\Axl/comments\d*\.xml\z)", {"comment"});
        add(Kept::Comment, R"(\Axl/threadedComments/[^/]+\.xml\z)", {"threadedComment"});
        add(Kept::Comment, R"(\Appt/comments/[^/]+\.xml\z)", {"cm"});
        add(Kept::Change, R"(\Aword/(document|header\d*|footer\d*|footnotes|endnotes)\.xml\z)",
            {"ins", "del", "moveFrom", "moveTo"});
        // OpenDocument's comments (the presentation's in a namespace of its
        // own, same name) and tracked changes, in the document and its objects.
        add(Kept::Comment, R"(\A(?:Object [^/]+/)?(?:content|styles)\.xml\z)", {"annotation"});
        // The same parts as the rule above: a rule carries one kind, so content.xml is scanned
        // twice.
        add(Kept::Change, R"(\A(?:Object [^/]+/)?(?:content|styles)\.xml\z)", {"changed-region"});
        return r;
    }();
    return rules;
}

// "1 comentário" / "2 comentários".
// kind | one | many
constexpr std::tuple<Kept, const char*, const char*> WORDS[] = {
    {Kept::Comment, "comentário", "comentários"},
    {Kept::Change, "alteração controlada", "alterações controladas"},
    {Kept::Note, "página de anotações do apresentador", "páginas de anotações do apresentador"},
};

std::size_t count_elements(const std::string& part, const std::string& bytes, const std::vector<std::string>& names) {
    std::size_t n = 0;
    xml::ScanHandlers handlers;
    // `path` ends with the element just opened; testing only its last name counts an element once,
    // not again for each child.
    handlers.on_start = [&](const std::vector<xml::QName>& path, const std::vector<xml::Attribute>&) {
        for (const auto& name : names)
            if (path.back().local == name) ++n;
    };
    try {
        xml::scan(bytes, handlers);
    } catch (const xml::XmlError& e) {
        // One malformed part ends the whole count, so a total that is too low is never reported.
        throw ProtectedOrCorruptError("XML inválido no pacote: " + std::string(e.what()) + " (" + part + ")",
                                      std::current_exception());
    }
    return n;
}

}  // namespace

RawTags kept_content(const zip::Archive& package) {
    static const Regex notes(R"(\Appt/notesSlides/[^/]+\.xml\z)");
    std::size_t counts[3] = {0, 0, 0};
    for (const auto& [name, bytes] : package.data) {
        // One page for each part, even an empty one, since its XML is not scanned here.
        if (notes.search(name)) ++counts[static_cast<int>(Kept::Note)];
        for (const auto& rule : RULES())
            if (rule->parts.search(name))
                counts[static_cast<int>(rule->kind)] += count_elements(name, bytes, rule->elements);
    }
    std::vector<std::string> parts;
    // The order of `WORDS` sets the order of the text; with counts 1, 0, 2 the change entry is
    // skipped.
    for (const auto& [kind, one, many] : WORDS) {
        std::size_t n = counts[static_cast<int>(kind)];
        if (n) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    }
    if (parts.empty()) return {};
    return {{"Office:KeptContent", RawValue(text::join(parts))}};
}

}  // namespace skarvelin::packages
