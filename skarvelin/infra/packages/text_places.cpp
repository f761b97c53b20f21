#include "infra/packages/text_places.hpp"

#include <memory>
#include <set>
#include <vector>

#include "core/regex.hpp"

namespace skarvelin::packages {

namespace {

// Attributes that name the people behind the document wherever they stand:
// cleaning neutralises them, so a removed value found there is a leak even in
// a part that is otherwise the document's own.
const std::set<std::string>& OWNED_ATTRIBUTES() {
    static const std::set<std::string> names = {"author",      "initials",   "userId",  "providerId",  "userName",
                                                "displayName", "lastAuthor", "contact", "refreshedBy", "ed"};
    return names;
}

// clang-format off
// Parts that hold nothing but the document's formatting, and the words that
// say so; any attribute or text of them is the document's own.
// part | words
constexpr std::pair<const char*, const char*> FORMATTING_PARTS[] = {
    {R"(\A(?:word/(?:glossary/)?(?:styles|stylesWithEffects)|xl/styles|ppt/tableStyles)\.xml\z)",
     "nos nomes de estilo do documento"},
    {R"(\A(?:word|xl|ppt)/theme/(?:theme|themeOverride)\d*\.xml\z)", "no tema do documento (nomes de tema e de fontes)"},
    {R"(\Aword/(?:glossary/)?fontTable\.xml\z)", "nos nomes de fonte do documento"},
    {R"(\Aword/(?:glossary/)?numbering\.xml\z)", "na formatação de listas do documento"},
    {R"(\Axl/pivotTables/[^/]+\.xml\z)", "nas tabelas dinâmicas da planilha"},
};

// Single places of other parts that are the document's own: sheet names, the
// names a workbook defines, the cells its formulas use, custom shows.
// part | element | attribute ("" the element's text, "*" any attribute or the text) | words
struct NamedPlace {
    const char* part;
    const char* element;
    const char* attribute;
    const char* words;
};
constexpr NamedPlace NAMED_PLACES[] = {
    {"xl/workbook.xml",      "sheet",       "name", "nos nomes das planilhas"},
    {"xl/workbook.xml",      "definedName", "*",    "nos nomes definidos da planilha"},
    {"xl/calcChain.xml",     "c",           "r",    "nas referências de célula da planilha"},
    {"ppt/presentation.xml", "custShow",    "name", "nos nomes de apresentações personalizadas"},
};

// Content parts by what a person sees in them.
// part | words for their text
constexpr std::pair<const char*, const char*> CONTENT_WORDS[] = {
    {R"((?:\A|/)(?:comments[A-Za-z]*\d*|threadedComments\d*|commentsExtended)\.xml\z|/(?:comments|threadedComments)/)",
     "no texto dos comentários"},
    {R"(\Aword/(?:footnotes|endnotes)\.xml\z)", "nas notas do documento"},
    {R"(/charts/)", "nos gráficos do documento"},
    {R"(\Appt/(?:slideLayouts|slideMasters|notesMasters|handoutMasters)/)", "nos layouts dos slides"},
};
// clang-format on

// The first of the rows whose part pattern matches, compiled once.
template <const auto& ROWS>
const char* first_match(const std::string& part) {
    static const auto compiled = [] {
        std::vector<std::unique_ptr<Regex>> out;
        for (const auto& row : ROWS) out.push_back(std::make_unique<Regex>(row.first));
        return out;
    }();
    for (std::size_t i = 0; i < compiled.size(); ++i)
        if (compiled[i]->search(part)) return ROWS[i].second;
    return nullptr;
}

std::string content_words(const TextPlace& p) {
    // OpenDocument's comments and tracked changes name their writers in
    // elements of their own, which cleaning owns.
    if (p.attribute.empty() && (p.element == "creator" || p.element == "creator-initials")) return "";
    if (!p.attribute.empty()) {
        if (OWNED_ATTRIBUTES().count(p.attribute)) return "";
        if (p.attribute == "descr" || p.attribute == "title") return "no texto alternativo de uma imagem ou forma";
        if (p.attribute == "name") return "nos nomes de objetos e marcadores do documento";
        return "na formatação do documento";
    }
    const char* words = first_match<CONTENT_WORDS>(p.part);
    return words ? words : "no texto do documento";
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string kept_as(const TextPlace& p) {
    if (p.content) return content_words(p);
    if (OWNED_ATTRIBUTES().count(p.attribute)) return "";
    if (const char* words = first_match<FORMATTING_PARTS>(p.part)) return words;
    // A book keeps its rights statement, which names its holder, often its author.
    if (p.part.ends_with(".opf") && p.element == "rights" && p.attribute.empty())
        return "na declaração de direitos do livro";
    for (const auto& n : NAMED_PLACES) {
        if (p.part != n.part || p.element != n.element) continue;
        if (std::string_view(n.attribute) == "*" || p.attribute == n.attribute) return n.words;
    }
    return "";
}

bool is_builtin_name(std::string_view value) {
    // clang-format off
    // Word's built-in styles, as its latent-style list and the styles pane
    // name them (compared without letter case).
    static const std::set<std::string> STYLES = {
        "normal", "normal (web)", "normal indent", "default paragraph font", "table normal", "no list", "title",
        "subtitle", "quote", "intense quote", "strong", "emphasis", "intense emphasis", "subtle emphasis",
        "subtle reference", "intense reference", "book title", "list paragraph", "no spacing", "caption",
        "header", "footer", "footnote text", "footnote reference", "endnote text", "endnote reference",
        "annotation text", "annotation reference", "annotation subject", "balloon text", "hyperlink",
        "followedhyperlink", "page number", "line number", "body text", "body text indent", "plain text",
        "table grid", "table of figures", "table of authorities", "toa heading", "index heading", "toc heading",
        "bibliography", "placeholder text", "revision", "document map", "macro", "envelope address",
        "envelope return", "signature", "closing", "salutation", "date", "block text", "html preformatted",
        "html code", "mention", "smart hyperlink", "hashtag", "unresolved mention", "smart link", "list",
        "list bullet", "list number", "list continue", "message header", "note heading", "e-mail signature",
        "body text first indent", "html address", "html cite", "html definition", "html keyboard",
        "html sample", "html typewriter", "html variable", "html acronym", "comment text", "comment reference",
        "comment subject", "outline list 1", "outline list 2", "outline list 3", "table theme", "table web 1",
        "default", "standard", "textbody", "text body", "heading", "index",
    };
    // Families of numbered built-in styles: headings, indexes, contents,
    // lists and Word's table styles with their accents.
    static const Regex STYLE_FAMILIES(
        R"(\A(?:heading|index|toc|list(?: bullet| number| continue)?|body text(?: first indent| indent)?|outline list) \d\z)"
        R"(|\A(?:(?:light|medium|dark|colorful) (?:shading|list|grid)(?: \d)?|(?:grid|list) table \d(?: light| dark| colorful)?|plain table \d)(?: accent \d)?\z)"
        R"(|\Atable (?:simple|classic|colorful|columns|grid|3d effects|contemporary|elegant|professional|subtle|web|list) ?\d?\z)");
    // Office's standard themes and designs, their fonts (the script fonts
    // every theme lists included) and slide layouts, in English and Portuguese.
    static const std::set<std::string> NAMES = {
        "office theme", "office", "tema do office", "office 2013 - 2022 theme", "office 2007 - 2010",
        "office theme 2013 - 2022", "retrospect", "facet", "ion", "ion boardroom", "integral", "wisp", "slice",
        "organic", "dividend", "berlin", "circuit", "damask", "depth", "droplet", "frame", "gallery",
        "main event", "mesh", "parallax", "quotable", "savon", "vapor trail", "view", "wood type", "basis",
        "celestial", "badge", "crop", "headlines", "madison", "metropolitan", "feathered", "atlas", "dividend",
        "civic", "clarity", "elemental", "flow", "foundry", "median", "module", "opulent", "oriel", "origin",
        "paper", "solstice", "technic", "trek", "urban", "verve", "aspect", "apex", "concourse", "equity",
        "calibri", "calibri light", "cambria", "cambria math", "aptos", "aptos display", "aptos narrow", "arial",
        "times new roman", "segoe ui", "consolas", "courier new", "symbol", "wingdings", "tahoma", "verdana",
        "georgia", "garamond", "century gothic", "trebuchet ms", "gill sans mt", "tw cen mt", "corbel",
        "candara", "constantia", "franklin gothic book", "franklin gothic medium", "rockwell", "palatino linotype",
        "book antiqua", "lucida sans", "arial black", "impact", "helvetica", "dengxian", "dengxian light",
        "angsana new", "cordia new", "browallia new", "nyala", "vrinda", "shruti", "moolboran", "daunpenh",
        "tunga", "raavi", "euphemia", "plantagenet cherokee", "microsoft yi baiti", "microsoft himalaya",
        "mv boli", "mangal", "gautami", "latha", "estrangelo edessa", "kalinga", "kartika", "dokchampa",
        "iskoola pota", "mongolian baiti", "microsoft uighur", "sylfaen", "leelawadee ui", "leelawadee",
        "microsoft jhenghei", "microsoft yahei", "javanese text", "myanmar text", "ebrima", "nirmala ui",
        "phagspa", "microsoft phagspa", "microsoft tai le", "microsoft new tai lue", "microsoft sans serif",
        "ms mincho", "ms gothic", "ms pgothic", "simsun", "simhei", "batang", "gulim", "malgun gothic",
        "meiryo", "yu gothic", "yu mincho", "yu gothic light", "pmingliu", "mingliu", "ｍｓ 明朝", "ｍｓ ゴシック",
        "ｍｓ ｐゴシック", "游ゴシック", "游ゴシック light", "游明朝", "맑은 고딕", "宋体", "黑体", "等线",
        "等线 light", "新細明體", "微軟正黑體", "微软雅黑",
        "title slide", "title and content", "section header", "two content", "comparison", "title only",
        "blank", "content with caption", "picture with caption", "title and vertical text",
        "vertical title and text", "slide de título", "título e conteúdo", "cabeçalho da seção",
        "duas partes de conteúdo", "comparação", "somente título", "em branco", "conteúdo com legenda",
        "imagem com legenda", "título e texto vertical", "título e texto verticais",
    };
    // clang-format on
    std::string v = lower_ascii(value);
    return STYLES.count(v) || NAMES.count(v) || STYLE_FAMILIES.search(v);
}

}  // namespace skarvelin::packages
