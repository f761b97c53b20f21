#include "infra/pdf_rewrite/pdf_strip.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/pdf_rewrite/pdf_document.hpp"

namespace skarvelin::pdf {

void strip_objects(QPDF& pdf, const std::function<bool(const char*)>& wanted, bool document,
                   const ContainerMembers* members) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle root = pdf.getRoot();
    if (document) {
        // An information dictionary shared with another object would survive its
        // unlinking from the trailer: it is emptied first.
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (info.isDictionary() && !info.getKey("/Type").isName())
            for (auto& key : info.getKeys()) info.removeKey(key);
        trailer.removeKey("/Info");
        root.removeKey("/Metadata");
    }
    QPDFObjectHandle root_metadata = root.getKey("/Metadata");
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> objects;
    walk(
        pdf, [&](QPDFObjectHandle h, QPDFObjectHandle dict) { objects.emplace_back(h, dict); },
        [](QPDFObjectHandle) {});
    bool pictures = false;
    for (PictureKind kind : ALL_PICTURE_KINDS) pictures = pictures || wanted(picture_key(kind));
    bool signatures = false;
    for (auto& [h, dict] : objects) {
        // An attached photo loses what a photo in a page loses; an attached
        // film, sound or document is cleaned by its own family.
        if (is_attachment(dict) && (pictures || (members && wanted("embedded_media"))))
            if (auto data = attached_file(dict)) {
                std::optional<std::string> cleaned;
                if (pictures) cleaned = picture_without_metadata(*data);
                if (!cleaned && members && wanted("embedded_media") &&
                    ContainerMembers::might_be_member(std::string_view(*data).substr(0, 64)))
                    if (auto format = members->format_of(*data)) try {
                            cleaned = members->cleaned(*format, *data);
                        } catch (const ProtectedOrCorruptError&) {}
                if (cleaned) replace_attached(dict, *cleaned);
            }
        if (wanted("object_info") && !is_markup_annotation(dict) && carries_info_keys(dict))
            for (const char* key : INFO_KEYS) dict.removeKey(key);
        // The field stays (the form keeps its layout); the signature goes.
        if (wanted("pdf_signature") && is_signature_field(dict)) {
            dict.removeKey("/V");
            dict.removeKey("/M");
            signatures = true;
        }
        if (wanted("object_metadata")) {
            // The document's own packet belongs to the document's keys; an
            // edit of objects leaves it to them.
            bool documents_own = !document && root_metadata.isStream() && h.getObjGen() == root_metadata.getObjGen();
            bool is_root = h.getObjGen() == root.getObjGen();
            // A metadata stream still reached from a key other than /Metadata
            // (several packets over several revisions) keeps no text.
            if (is_metadata_stream(h, dict) && !documents_own)
                h.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            if (!is_root && dict.hasKey("/Metadata") && dict.getKey("/Metadata").isStream())
                dict.removeKey("/Metadata");
            // The date the private data was last changed, which a catalog
            // or page must carry beside it and which repeats the Info date.
            dict.removeKey("/PieceInfo");
            dict.removeKey("/LastModified");
        }
        // Pictures lose their EXIF, XMP and comments; the compressed pixels stay.
        if (pictures && is_jpeg_stream(h, dict))
            if (auto stripped = picture_without_metadata(raw_data(h)))
                h.replaceStreamData(*stripped, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
        if (wanted("source_file"))
            for (const char* key : SOURCE_KEYS) dict.removeKey(key);
        if (wanted("comment_author") && is_markup_annotation(dict)) {
            dict.removeKey("/T");
            dict.removeKey("/M");
        }
    }
    // Permissions name the signature that certifies the document.
    if (signatures) {
        root.removeKey("/Perms");
        QPDFObjectHandle form = root.getKey("/AcroForm");
        if (form.isDictionary()) form.removeKey("/SigFlags");
    }
}

}  // namespace skarvelin::pdf
