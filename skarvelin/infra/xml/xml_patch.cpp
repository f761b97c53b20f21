/*
 * Edits XML by replacing byte ranges of the input instead of writing a tree out again. While expat
 * walks the document, on_start asks the rule about an element and on_end finishes those to be
 * dropped or given new text; both only record replacements. patch() then sorts these and copies
 * the untouched bytes between them. The ranges are expat's byte positions, so they fit only the
 * buffer that was parsed.
 */
#include "infra/xml/xml_patch.hpp"

#include <algorithm>

#include "infra/xml/safe_parser.hpp"

namespace skarvelin::xml {

namespace {

std::string escaped(const std::string& s, bool attribute) { return attribute ? escape_attribute(s) : escape_text(s); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One attribute as written in a start tag: where it starts (after the white
// space before it), where its value starts and ends (without quotes), its name.
struct RawAttribute {
    // Offsets within the tag; `lead` is where the white space before the name begins. In `<a
    // b="c">` they are 2, 6 and 7, so removing the attribute cuts bytes 2 to 7 and leaves `<a>`.
    std::size_t lead, value_begin, value_end;
    std::string name;
};

// The attributes of a well-formed start tag (expat has already accepted it).
std::vector<RawAttribute> raw_attributes(const std::string& tag) {
    std::vector<RawAttribute> out;
    std::size_t i = 1;
    while (i < tag.size() && !is_space(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;  // element name
    while (i < tag.size()) {
        std::size_t lead = i;
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '>' || tag[i] == '/') break;
        std::size_t name_begin = i;
        while (i < tag.size() && tag[i] != '=' && !is_space(tag[i])) ++i;
        std::string name = tag.substr(name_begin, i - name_begin);
        while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') ++i;
        if (i >= tag.size()) break;
        // The value runs to the same quote that opened it, so the other quote, ">" or "/" may
        // stand inside.
        char quote = tag[i++];
        std::size_t value_begin = i;
        while (i < tag.size() && tag[i] != quote) ++i;
        out.push_back({lead, value_begin, i, name});
        ++i;
    }
    return out;
}

// The bytes from `begin` up to but not including `end` give way to `text`; an empty text deletes
// them.
struct Replacement {
    std::size_t begin, end;
    std::string text;
};

// Skipped elements get an entry too, so that on_end pops in step with on_start. `drop` and `text`
// carry the rule's answer until the end tag is known.
struct Open {
    QName name;
    std::size_t start;    // offset of '<'
    std::size_t content;  // offset just after the start tag
    bool drop = false;
    std::optional<std::string> text;
};

struct Patcher {
    SafeParser* parser = nullptr;
    const std::string& bytes;
    const EditRule& rule;
    std::vector<Open> open;
    std::vector<QName> ancestors;
    std::vector<Replacement> replacements;
    // It is 1 for the edited element itself and one more for each open level below it.
    int skipping = 0;  // depth inside a dropped or replaced element
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* p = &SafeParser::client<Patcher>(data);
    if (!p->parser->enter(p->open.size())) return;
    XML_Parser parser = p->parser->get();
    auto start = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser));
    auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(parser));
    Open element{SafeParser::split(name), start, start + count, false, std::nullopt};
    if (p->skipping > 0) {
        ++p->skipping;
        p->open.push_back(std::move(element));
        return;
    }
    std::vector<Attribute> attributes;
    // Counts names and values together, hence the steps of two. Attributes defaulted by a document
    // type come after these and are left out, having no bytes in the tag to edit.
    int specified = XML_GetSpecifiedAttributeCount(parser);
    for (int i = 0; atts[i] && i < specified; i += 2) attributes.push_back({SafeParser::split(atts[i]), atts[i + 1]});
    ElementView view{element.name, attributes, p->ancestors};
    ElementEdit edit = p->rule(view);
    if (edit.drop || edit.text) {
        element.drop = edit.drop;
        element.text = edit.text;
        p->skipping = 1;
    }
    if (!edit.drop && !edit.attributes.empty()) {
        std::string tag = p->bytes.substr(start, count);
        // Expat does not report namespace declarations as attributes, so they are filtered out
        // here to keep both lists aligned by index: `<a xmlns:p="u" p:x="1">` leaves p:x at index
        // 0 in each.
        std::vector<RawAttribute> raw;
        for (auto& a : raw_attributes(tag))
            if (a.name != "xmlns" && a.name.rfind("xmlns:", 0) != 0) raw.push_back(a);
        for (std::size_t i = 0; i < raw.size() && i < attributes.size(); ++i)
            for (const auto& [target, value] : edit.attributes) {
                if (!(attributes[i].name == target)) continue;
                if (value)
                    p->replacements.push_back(
                        {start + raw[i].value_begin, start + raw[i].value_end, escaped(*value, true)});
                else
                    p->replacements.push_back({start + raw[i].lead, start + raw[i].value_end + 1, ""});
            }
    }
    // Pushed only after the rule has run, so a view never lists the element among its own
    // ancestors.
    p->ancestors.push_back(element.name);
    p->open.push_back(std::move(element));
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto* p = &SafeParser::client<Patcher>(data);
    Open element = std::move(p->open.back());
    p->open.pop_back();
    // Above 1 a descendant of the edited element is closing. It was never added to `ancestors`, so
    // nothing may be popped there.
    if (p->skipping > 1) {
        --p->skipping;
        return;
    }
    p->ancestors.pop_back();
    if (!element.drop && !element.text) return;
    p->skipping = 0;
    auto index = static_cast<std::size_t>(XML_GetCurrentByteIndex(p->parser->get()));
    auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(p->parser->get()));
    // An empty element's end comes with its start tag: nothing more to count.
    bool empty = count == 0;
    std::size_t end = empty ? element.content : index + count;
    if (element.drop) {
        p->replacements.push_back({element.start, end, ""});
    } else if (empty) {
        // "<a/>" gains its text: "<a>text</a>", keeping the start tag's attributes.
        std::string tag = p->bytes.substr(element.start, element.content - element.start);
        // The last slash is the one in "/>", even when a value holds others. With the text "t",
        // `<p:a b="1"/>` becomes `<p:a b="1">t</p:a>`.
        std::size_t slash = tag.rfind('/');
        std::string qualified = tag.substr(1, tag.find_first_of(" \t\r\n/>", 1) - 1);
        p->replacements.push_back(
            {element.start + slash, element.content, ">" + escaped(*element.text, false) + "</" + qualified + ">"});
    } else {
        // Only the bytes between the two tags change, so attribute edits in the start tag still
        // apply.
        p->replacements.push_back({element.content, index, escaped(*element.text, false)});
    }
}

}  // namespace

// The pointer leads into a list local to on_start, so a rule must not keep it after returning.
const std::string* ElementView::attribute(const QName& n) const {
    for (const auto& a : attributes)
        if (a.name == n) return &a.value;
    return nullptr;
}

std::string patch(const std::string& bytes, const EditRule& rule) {
    Patcher patcher{nullptr, bytes, rule, {}, {}, {}, 0};
    SafeParser parser(&patcher);
    patcher.parser = &parser;
    XML_SetElementHandler(parser.get(), on_start, on_end);
    parser.parse(bytes);

    auto& r = patcher.replacements;
    std::sort(r.begin(), r.end(), [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    for (const auto& rep : r) {
        // A range that begins exactly at `at` still applies: when two neighbouring attributes are
        // removed, the second range starts where the first ends.
        if (rep.begin < at) continue;  // inside an earlier replacement
        out.append(bytes, at, rep.begin - at);
        out += rep.text;
        at = rep.end;
    }
    out.append(bytes, at, std::string::npos);
    return out;
}

}  // namespace skarvelin::xml
