#include "infra/pdf_rewrite/pdf_findings.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/text.hpp"
#include "core/value_risk.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/pdf_rewrite/pdf_document.hpp"

namespace skarvelin::pdf {

RawTags findings(QPDF& pdf, const ContainerMembers* members) {
    std::map<std::string, std::vector<std::string>> found;
    auto add = [&](const std::string& tag, const std::string& value) {
        auto& list = found[tag];
        if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    };
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    auto is_info = [&](QPDFObjectHandle h) {
        return info.isIndirect() && h.isIndirect() && h.getObjGen() == info.getObjGen();
    };
    PictureFindings pictures;
    std::vector<std::pair<std::string, std::string>> member_lines;  // attachment and finding
    std::vector<std::pair<std::string, std::string>> strings;       // text and where, looked at once all is known
    walk_owned(
        pdf,
        [&](QPDFObjectHandle h, QPDFObjectHandle dict, QPDFObjectHandle owner) {
            if (!is_info(h) && !is_markup_annotation(dict) && carries_info_keys(dict))
                for (const char* key : INFO_KEYS) {
                    std::string value = text_of(dict.getKey(key));
                    std::string where = object_label(owner.isNull() ? h : owner) + ", " + (key + 1);
                    if (!text::is_blank(value)) add("PDF-Doc:ObjectInfo", located(text::trim(value), where));
                }
            if (is_signature_field(dict)) {
                QPDFObjectHandle signature = dict.getKey("/V");
                for (const char* key : SIGNATURE_KEYS) {
                    std::string value = text_of(signature.getKey(key));
                    if (!text::is_blank(value))
                        add("PDF-Doc:Signature", located(text::trim(value), "assinatura, " + std::string(key + 1)));
                }
                if (signature.hasKey("/Contents") || signature.hasKey("/Cert"))
                    add("PDF-Doc:Signature", located("certificado", "assinatura"));
                // The field's own widget dates itself when it is signed.
                std::string signed_at = text_of(dict.getKey("/M"));
                if (!text::is_blank(signed_at))
                    add("PDF-Doc:Signature", located(text::trim(signed_at), "campo de assinatura, M"));
            }
            if (is_jpeg_stream(h, dict) || is_jpx_stream(h, dict))
                pictures.add("imagem (" + object_label(h) + ")", raw_data(h));
            if (dict.hasKey("/Metadata") && !(h.isIndirect() && h.getObjGen() == root.getObjGen()))
                add("PDF-Doc:ObjectMetadata", object_label(h));
            if (dict.hasKey("/PieceInfo")) add("PDF-Doc:ObjectMetadata", object_label(h) + " (PieceInfo)");
            if (dict.hasKey("/LastModified")) add("PDF-Doc:ObjectMetadata", object_label(h) + " (LastModified)");
            if (dict.hasKey("/PTEX.FileName")) add("PDF-Doc:SourceFile", text_of(dict.getKey("/PTEX.FileName")));
            if (is_markup_annotation(dict) && dict.hasKey("/T"))
                add("PDF-Doc:AnnotationAuthor", text_of(dict.getKey("/T")));
            if (dict.getKey("/Type").isNameAndEquals("/Filespec") && dict.hasKey("/EF")) {
                std::string name = text_of(dict.hasKey("/UF") ? dict.getKey("/UF") : dict.getKey("/F"));
                QPDFObjectHandle params = dict.getKey("/EF").getKey("/F");
                if (params.isStream() && params.getDict().getKey("/Params").isDictionary()) {
                    QPDFObjectHandle p = params.getDict().getKey("/Params");
                    std::string date = text_of(p.hasKey("/ModDate") ? p.getKey("/ModDate") : p.getKey("/CreationDate"));
                    if (!date.empty()) name += " (" + date + ")";
                }
                add("PDF-Doc:EmbeddedFile", name.empty() ? object_label(h) : name);
                // What the attached file holds, as a picture or as any file of the lookup.
                std::string place =
                    "anexo " + (name.empty() ? object_label(h)
                                             : text_of(dict.hasKey("/UF") ? dict.getKey("/UF") : dict.getKey("/F")));
                if (auto data = attached_file(dict)) {
                    pictures.add(place, *data);
                    if (members && ContainerMembers::might_be_member(std::string_view(*data).substr(0, 64))) try {
                            if (auto reading = members->read(*data))
                                for (const auto& line : reading->lines) member_lines.emplace_back(place, line);
                        } catch (const ProtectedOrCorruptError&) {
                            add("Office:UnopenedPackage", place);
                        }
                }
            }
        },
        [&](QPDFObjectHandle s, QPDFObjectHandle owner) {
            if (owner.isNull() || is_info(owner)) return;  // Info is read and shown as document properties
            std::string value = s.getUTF8Value();
            if (value.size() <= 4096) strings.emplace_back(std::move(value), object_label(owner));
        });
    // Every string, for places on a disk and e-mail addresses that no
    // finding above already names.
    std::set<std::string> known;
    for (const auto& [tag, values] : found)
        for (const auto& v : values) known.insert(std::string(unlocated(v)));
    for (const auto& [value, where] : strings) {
        std::string shown = text::trim(text::sanitize_utf8(value));
        if (known.count(shown)) continue;
        if (reveals_local_place(shown)) {
            known.insert(shown);
            add("PDF-Doc:HiddenPath", located(text::prefix(shown, 200), where));
        }
        for (const auto& address : email_addresses(shown))
            if (known.insert(address).second) add("PDF-Doc:Email", located(address, where));
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    for (const char* tag :
         {"PDF-Doc:AnnotationAuthor", "PDF-Doc:ObjectMetadata", "PDF-Doc:SourceFile", "PDF-Doc:EmbeddedFile",
          "PDF-Doc:ObjectInfo", "PDF-Doc:Signature", "PDF-Doc:HiddenPath", "PDF-Doc:Email"})
        if (auto it = found.find(tag); it != found.end() && !it->second.empty()) lists.emplace_back(tag, it->second);
    pictures.append_to(lists);
    if (auto it = found.find("Office:UnopenedPackage"); it != found.end()) lists.emplace_back(it->first, it->second);
    RawTags tags = text_tags(lists);
    // Each attachment's findings a tag of its own, as in packages.
    std::map<std::string, std::vector<std::string>> by_attachment;
    std::vector<std::string> order;
    for (const auto& [place, line] : member_lines) {
        if (!by_attachment.count(place)) order.push_back(place);
        by_attachment[place].push_back(located(line, place));
    }
    for (const auto& place : order)
        for (auto& tag : text_tags({{"Member:Metadata", by_attachment[place]}})) tags.push_back(std::move(tag));
    return tags;
}

}  // namespace skarvelin::pdf
