#include "infra/pdf_rewrite/pdf_texts.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/pdf_rewrite/pdf_document.hpp"

namespace skarvelin::pdf {

namespace {

constexpr const char* ANNOTATION_TEXT = "no texto de um comentário (anotação) do documento";
constexpr const char* OUTLINE_TEXT = "nos marcadores (sumário) do documento";

// A text, the place it was found in, and the words that say it is kept ("" when it is not).
using VisitText = std::function<void(const std::string& text, const std::string& place, const char* kept_as)>;

// Every text a reader of the document meets, with its object and, for the
// text of a comment (what its author wrote, which cleaning keeps), the words
// that say so: each string object decoded from PDFDocEncoding or UTF-16, and
// the decoded data of metadata streams.
void visit_texts(QPDF& pdf, const VisitText& visit) {
    std::set<std::pair<int, std::string>> comments;  // (object, text) of annotations' /Contents
    std::set<std::pair<int, std::string>> outline;   // (object, text) of bookmarks' /Title
    walk_owned(
        pdf,
        [&](QPDFObjectHandle h, QPDFObjectHandle dict, QPDFObjectHandle owner) {
            if (is_metadata_stream(h, dict)) visit(metadata_text(h), place_of(owner) + ", XMP", "");
            QPDFObjectHandle contents = dict.getKey("/Contents");
            const int id = owner.isNull() ? 0 : owner.getObjectID();
            if (is_markup_annotation(dict) && contents.isString()) comments.emplace(id, contents.getUTF8Value());
            if (is_outline_item(dict)) outline.emplace(id, dict.getKey("/Title").getUTF8Value());
        },
        [&](QPDFObjectHandle s, QPDFObjectHandle owner) {
            std::string text = s.getUTF8Value();
            const int id = owner.isNull() ? 0 : owner.getObjectID();
            const char* kept = comments.count({id, text})  ? ANNOTATION_TEXT
                               : outline.count({id, text}) ? OUTLINE_TEXT
                                                           : "";
            visit(text, place_of(owner), kept);
        });
}

// A value found in the bytes, except as a name of the file's own syntax: a
// document made by "Pages" always holds "/Pages", which is no trace of it.
bool found_outside_names(const std::string& bytes, const std::string& needle) {
    for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1))
        if (at == 0 || bytes[at - 1] != '/') return true;
    return false;
}

}  // namespace

// What a PDF keeps as its own text sits in content streams, which are not
// searched as text, and in comments; every other place is one cleaning owns.
std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) {
    std::unique_ptr<QPDF> pdf = open(path);
    std::vector<FoundText> found;
    std::set<std::string> placed;
    try {
        // A copy qpdf cannot read back cleanly is damaged, whatever ExifTool says.
        pdf->getAllPages();
        visit_texts(*pdf, [&](const std::string& text, const std::string& place, const char* kept_as) {
            for (const auto& needle : needles) {
                if (needle.empty() || text.find(needle) == std::string::npos) continue;
                FoundText hit{needle, place, kept_as};
                if (std::find(found.begin(), found.end(), hit) == found.end()) found.push_back(std::move(hit));
                placed.insert(needle);
            }
        });
    } catch (const std::exception& e) {
        throw ProtectedOrCorruptError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    }
    if (pdf->anyWarnings()) throw ProtectedOrCorruptError("PDF reescrito não pôde ser relido sem avisos.");
    for (const auto& needle : raw_contains(path, needles))
        if (!placed.count(needle)) found.push_back({needle, "bytes do arquivo", ""});
    return found;
}

std::vector<std::string> raw_contains(const Path& path, const std::vector<std::string>& needles) {
    std::vector<std::string> spellings;
    std::size_t longest = 0;
    for (const auto& needle : needles)
        for (const auto& s : {needle, text::utf16be(needle)}) longest = std::max(longest, s.size());
    // Read in blocks that overlap by the longest spelling, so memory stays
    // small whatever the size of the document.
    std::ifstream in(path, std::ios::binary);
    std::set<std::string> found;
    std::string window;
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        window.append(block.data(), static_cast<std::size_t>(in.gcount()));
        for (const auto& needle : needles)
            if (!needle.empty() && !found.count(needle) &&
                (found_outside_names(window, needle) || window.find(text::utf16be(needle)) != std::string::npos))
                found.insert(needle);
        // One byte more than the longest spelling: the one before a match decides a name.
        if (window.size() > longest + 1) window.erase(0, window.size() - longest - 1);
    }
    std::vector<std::string> out;
    for (const auto& needle : needles)
        if (found.count(needle)) out.push_back(needle);
    return out;
}

}  // namespace skarvelin::pdf
