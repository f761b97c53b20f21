#include "infra/pdf_rewrite/pdf_rewriter.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/value_risk.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/pdf_rewrite/xmp_editor.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

// key | information entry | XMP property and form | a second XMP property
struct InfoKey {
    const char* key;
    const char* info;
    XmpProperty xmp;
    std::optional<XmpProperty> also_xmp;
};

const std::vector<InfoKey>& info_keys() {
    static const std::vector<InfoKey> keys = {
        {"author", "/Author", {"http://purl.org/dc/elements/1.1/", "dc", "creator", XmpForm::OrderedArray}},
        {"title", "/Title", {"http://purl.org/dc/elements/1.1/", "dc", "title", XmpForm::LanguageAlternative}},
        {"subject",
         "/Subject",
         {"http://purl.org/dc/elements/1.1/", "dc", "description", XmpForm::LanguageAlternative}},
        // ExifTool reads dc:subject as keywords too: both are kept in step.
        {"keywords",
         "/Keywords",
         {"http://ns.adobe.com/pdf/1.3/", "pdf", "Keywords", XmpForm::SimpleText},
         XmpProperty{"http://purl.org/dc/elements/1.1/", "dc", "subject", XmpForm::KeywordBag}},
        {"creator_tool", "/Creator", {"http://ns.adobe.com/xap/1.0/", "xmp", "CreatorTool", XmpForm::SimpleText}},
        {"producer", "/Producer", {"http://ns.adobe.com/pdf/1.3/", "pdf", "Producer", XmpForm::SimpleText}},
    };
    return keys;
}

constexpr const char* XMP_NS = "http://ns.adobe.com/xap/1.0/";
constexpr const char* XMP_MM_NS = "http://ns.adobe.com/xap/1.0/mm/";

// Keys that can be removed, not written: their information entry, if any,
// and their XMP properties.
// key | information entry | XMP properties
struct RemovedKey {
    const char* key;
    const char* info;
    std::vector<XmpProperty> xmp;
};

const std::vector<RemovedKey>& removed_keys() {
    static const std::vector<RemovedKey> keys = {
        {"create_date", "/CreationDate", {{XMP_NS, "xmp", "CreateDate", XmpForm::SimpleText}}},
        {"modify_date", "/ModDate", {{XMP_NS, "xmp", "ModifyDate", XmpForm::SimpleText}}},
        {"metadata_date", nullptr, {{XMP_NS, "xmp", "MetadataDate", XmpForm::SimpleText}}},
        {"copyright", nullptr, {{"http://purl.org/dc/elements/1.1/", "dc", "rights", XmpForm::LanguageAlternative}}},
        {"document_id",
         nullptr,
         {{XMP_MM_NS, "xmpMM", "DocumentID", XmpForm::SimpleText},
          {XMP_MM_NS, "xmpMM", "InstanceID", XmpForm::SimpleText},
          {XMP_MM_NS, "xmpMM", "OriginalDocumentID", XmpForm::SimpleText}}},
        {"history",
         nullptr,
         {{XMP_MM_NS, "xmpMM", "History", XmpForm::SimpleText},
          {XMP_MM_NS, "xmpMM", "DerivedFrom", XmpForm::SimpleText}}},
    };
    return keys;
}

const RemovedKey* removed_key(const std::string& key) {
    for (const auto& k : removed_keys())
        if (key == k.key) return &k;
    return nullptr;
}

// Keys whose values live in objects of the document, not in its properties:
// those a PDF may remove whose tags are this rewriter's own findings or its
// pictures'.
const std::set<std::string>& OBJECT_KEYS() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> k;
        for (const auto& cap : registry::REGISTRY())
            for (const auto& tag : cap.tags)
                if ((tag.rfind("PDF-Doc:", 0) == 0 || tag.rfind("Picture:", 0) == 0 || tag.rfind("Member:", 0) == 0) &&
                    cap.policy_for(Format::PDF).removable)
                    k.insert(cap.key);
        return k;
    }();
    return keys;
}

const InfoKey* info_key(const std::string& key) {
    for (const auto& k : info_keys())
        if (key == k.key) return &k;
    return nullptr;
}

std::unique_ptr<QPDF> open(const Path& path) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(path.c_str());
        // The catalog is looked up lazily; a document without one is damaged.
        pdf->getRoot();
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            throw PasswordProtectedError("PDF protegido por senha.", std::current_exception());
        throw DamagedFileError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    } catch (const std::exception& e) {
        throw DamagedFileError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    }
    return pdf;
}

// Feeds qpdf's output into a replacement file, so every write is checked and
// a full disk or an I/O error aborts the rewrite instead of leaving a
// truncated document behind.
class ReplacementPipeline : public Pipeline {
public:
    explicit ReplacementPipeline(ReplacementFile& file) : Pipeline("skarvelin-output", nullptr), file_(file) {}
    void write(unsigned char const* data, size_t len) override {
        file_.write(std::string_view(reinterpret_cast<const char*>(data), len));
    }
    void finish() override {}

private:
    ReplacementFile& file_;
};

// Writes the whole document anew beside the file, flushed and closed, then
// renames it over the file; on any failure the file is left as it was.
// Writes `pdf` as `path`, a new file with `mode` when given, else replacing
// the file there and keeping its bits.
void save_over(std::unique_ptr<QPDF> pdf, const Path& path, std::optional<unsigned> mode = std::nullopt) {
    // Without the old identifier qpdf derives both halves of /ID from the new
    // content, so nothing links the copy to the original.
    pdf->getTrailer().removeKey("/ID");
    try {
        ReplacementFile out(path, mode);
        {
            ReplacementPipeline pipeline(out);
            QPDFWriter writer(*pdf);
            writer.setOutputPipeline(&pipeline);
            writer.setLinearization(false);
            writer.setObjectStreamMode(qpdf_o_preserve);
            writer.setDeterministicID(true);
            writer.write();
        }
        pdf.reset();  // releases the input file before the rename
        out.commit();
    } catch (const fs::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar o PDF reescrito: ") + e.code().message(),
                                  std::current_exception());
    }
}

// Decoded stream data can be far larger than the file (a deflate bomb), so
// what is read of a metadata stream is capped.
constexpr std::size_t MAX_METADATA_BYTES = 64u << 20;

// Takes decoded data, held (`keep`) or only counted, and stops past the cap.
// qpdf turns a pipeline's exception into a failed decode: the count tells why.
class CappedData : public Pipeline {
public:
    explicit CappedData(bool keep) : Pipeline("skarvelin-capped", nullptr), keep_(keep) {}
    void write(unsigned char const* data, size_t len) override {
        count += len;
        if (count > MAX_METADATA_BYTES) throw too_large();
        if (keep_) bytes.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    static ProtectedOrCorruptError too_large() {
        return ProtectedOrCorruptError("Metadados do PDF grandes demais para serem lidos com segurança.");
    }
    // Decodes the stream; throws ProtectedOrCorruptError past the cap or when
    // it cannot be decoded.
    void take(QPDFObjectHandle stream) {
        bool decoded = stream.pipeStreamData(this, 0, qpdf_dl_generalized);
        if (count > MAX_METADATA_BYTES) throw too_large();
        if (!decoded) throw ProtectedOrCorruptError("Metadados do PDF não puderam ser decodificados.");
    }
    std::string bytes;
    std::size_t count = 0;

private:
    bool keep_;
};

std::string metadata_text(QPDFObjectHandle stream) {
    CappedData out(true);
    out.take(stream);
    return std::move(out.bytes);
}

// Visits every dictionary (of streams too) and every string of the document,
// wherever it is stored (object streams included), each object once, with
// the object that holds it (the trailer counts as a null owner). Uses no
// recursion, as nesting depth comes from the file.
template <typename OnDictionary, typename OnString>
void walk_owned(QPDF& pdf, OnDictionary&& on_dictionary, OnString&& on_string) {
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending;
    for (auto& h : pdf.getAllObjects()) pending.emplace_back(h, h);
    pending.emplace_back(pdf.getTrailer(), QPDFObjectHandle::newNull());
    while (!pending.empty()) {
        auto [h, owner] = pending.back();
        pending.pop_back();
        if (h.isString()) {
            on_string(h, owner);
        } else if (h.isArray()) {
            for (auto& item : h.getArrayAsVector())
                if (!item.isIndirect()) pending.emplace_back(item, owner);
        } else if (h.isDictionary() || h.isStream()) {
            QPDFObjectHandle dict = h.isStream() ? h.getDict() : h;
            on_dictionary(h, dict, owner);
            for (auto& key : dict.getKeys()) {
                QPDFObjectHandle item = dict.getKey(key);
                if (!item.isIndirect()) pending.emplace_back(item, owner);
            }
        }
    }
}

template <typename OnDictionary, typename OnString>
void walk(QPDF& pdf, OnDictionary&& on_dictionary, OnString&& on_string) {
    walk_owned(
        pdf, [&](QPDFObjectHandle h, QPDFObjectHandle dict, QPDFObjectHandle) { on_dictionary(h, dict); },
        [&](QPDFObjectHandle s, QPDFObjectHandle) { on_string(s); });
}

bool is_metadata_stream(QPDFObjectHandle h, QPDFObjectHandle dict) {
    return h.isStream() &&
           (dict.getKey("/Type").isNameAndEquals("/Metadata") || dict.getKey("/Subtype").isNameAndEquals("/XML"));
}

// Annotations whose /T names the person who made them (not form fields,
// whose /T is the field's name).
bool is_markup_annotation(QPDFObjectHandle dict) {
    static const std::set<std::string> MARKUP = {
        "/Text",     "/FreeText",  "/Line",           "/Square",   "/Circle",    "/Polygon",
        "/PolyLine", "/Highlight", "/Underline",      "/Squiggly", "/StrikeOut", "/Stamp",
        "/Caret",    "/Ink",       "/FileAttachment", "/Sound",    "/Redact",    "/Popup"};
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    return subtype.isName() && MARKUP.count(subtype.getName()) && !dict.hasKey("/FT");
}

// The object a text belongs to, as the person is told where it stays.
std::string place_of(QPDFObjectHandle owner) {
    if (owner.isNull() || owner.getObjectID() == 0) return "trailer";
    return "objeto " + std::to_string(owner.getObjectID());
}

constexpr const char* ANNOTATION_TEXT = "no texto de um comentário (anotação) do documento";
constexpr const char* OUTLINE_TEXT = "nos marcadores (sumário) do documento";

// An item of the document's outline (its bookmarks): a title under a parent,
// with a place to go to or items of its own.
bool is_outline_item(QPDFObjectHandle dict) {
    return dict.getKey("/Title").isString() && dict.hasKey("/Parent") &&
           (dict.hasKey("/Dest") || dict.hasKey("/A") || dict.hasKey("/First") || dict.hasKey("/Next") ||
            dict.hasKey("/Prev"));
}

// Every text a reader of the document meets, with its object and, for the
// text of a comment (what its author wrote, which cleaning keeps), the words
// that say so: each string object decoded from PDFDocEncoding or UTF-16, and
// the decoded data of metadata streams.
template <typename Visit>
void visit_texts(QPDF& pdf, Visit&& visit) {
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

// Document-information keys, as a figure imported from another PDF or a
// marked-content property list carries them outside the document's Info.
constexpr const char* INFO_KEYS[] = {"/Author",   "/Creator", "/Producer",     "/Title",   "/Subject",
                                     "/Keywords", "/Company", "/CreationDate", "/ModDate", "/SourceModified"};

// A dictionary that holds a person or a program in Info's own words. A title
// alone is an outline item's or a thread's (content), so it needs a date or a
// name beside it.
bool carries_info_keys(QPDFObjectHandle dict) {
    if (dict.hasKey("/Author") || dict.hasKey("/Creator") || dict.hasKey("/Producer") || dict.hasKey("/Company"))
        return true;
    bool described = dict.hasKey("/Title") || dict.hasKey("/Subject") || dict.hasKey("/Keywords");
    return described && (dict.hasKey("/CreationDate") || dict.hasKey("/ModDate"));
}

// The value dictionary of a signature field: who signed, where, how to
// reach them, why, when, and the certificate.
bool is_signature_field(QPDFObjectHandle dict) {
    return dict.getKey("/FT").isNameAndEquals("/Sig") && dict.getKey("/V").isDictionary();
}
constexpr const char* SIGNATURE_KEYS[] = {"/Name", "/Location", "/ContactInfo", "/Reason", "/M"};

// Producer-private keys that record where a figure came from.
constexpr const char* SOURCE_KEYS[] = {"/PTEX.FileName", "/PTEX.InfoDict", "/PTEX.PageNumber"};

std::string text_of(QPDFObjectHandle h) {
    if (h.isString()) return h.getUTF8Value();
    if (h.isName()) return h.getName().substr(1);
    return "";
}

// A picture stored as a whole JPEG file: its raw data is the JPEG.
bool has_single_filter(QPDFObjectHandle h, QPDFObjectHandle dict, const char* name) {
    if (!h.isStream()) return false;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    return filter.isNameAndEquals(name);
}

bool is_jpeg_stream(QPDFObjectHandle h, QPDFObjectHandle dict) { return has_single_filter(h, dict, "/DCTDecode"); }

// A picture stored as a whole JPEG 2000 file, which may carry XML and UUID
// boxes of its own: judged by the picture rules, and reported when it does.
bool is_jpx_stream(QPDFObjectHandle h, QPDFObjectHandle dict) { return has_single_filter(h, dict, "/JPXDecode"); }

std::string raw_data(QPDFObjectHandle stream) {
    auto buffer = stream.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string object_label(QPDFObjectHandle h) {
    return h.isIndirect() ? "objeto " + std::to_string(h.getObjectID()) : "objeto direto";
}

// What a document keeps beyond its Info and catalog XMP, as raw tags.
// The file an attachment holds, decoded, when it is no larger than what is
// read into memory anywhere else; nothing otherwise.
constexpr std::size_t MAX_ATTACHMENT = 256u << 20;

std::optional<std::string> attached_file(QPDFObjectHandle filespec) {
    QPDFObjectHandle file = filespec.getKey("/EF").getKey("/F");
    if (!file.isStream()) return std::nullopt;
    QPDFObjectHandle length = file.getDict().getKey("/Length");
    if (length.isInteger() && length.getIntValue() > static_cast<long long>(MAX_ATTACHMENT)) return std::nullopt;
    try {
        std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_generalized);
        if (data->getSize() > MAX_ATTACHMENT) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
        return std::nullopt;  // a stream that cannot be decoded is reported as an attachment, kept
    }
}

// An attachment's file replaced by its clean copy: its size follows, the
// dates and checksum of the original go.
void replace_attached(QPDFObjectHandle filespec, const std::string& bytes) {
    QPDFObjectHandle file = filespec.getKey("/EF").getKey("/F");
    file.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    QPDFObjectHandle params = file.getDict().getKey("/Params");
    if (!params.isDictionary()) return;
    for (const char* key : {"/ModDate", "/CreationDate", "/CheckSum"}) params.removeKey(key);
    params.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(bytes.size())));
}

bool is_attachment(QPDFObjectHandle dict) {
    return dict.getKey("/Type").isNameAndEquals("/Filespec") && dict.hasKey("/EF");
}

RawTags deep_tags(QPDF& pdf, const ContainerMembers* members) {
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

// Removes from the objects of the document what the wanted keys name; a
// whole cleaning (`document`) also drops the information dictionary and the
// document's XMP packet.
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

}  // namespace

void PdfRewriter::screen(const Path& path) const {
    {
        std::ifstream in(path, std::ios::binary);
        if (read_at(in, 0, 1024).find("%PDF-") == std::string::npos) return;
    }
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = open(path);
    } catch (const PasswordProtectedError&) {
        // Said at once: ExifTool would spend seconds on the encryption first.
        throw;
    } catch (const ProtectedOrCorruptError&) {
        return;  // the readers tell what is wrong with it
    }
    // ExifTool holds a metadata packet whole, several times over: a packet
    // far beyond any real one is refused before ExifTool reads it, counted as
    // it is decoded, never held.
    auto check = [](QPDFObjectHandle metadata) {
        if (!metadata.isStream()) return;
        QPDFObjectHandle length = metadata.getDict().getKey("/Length");
        if (length.isInteger() && length.getIntValue() > static_cast<long long>(MAX_METADATA_BYTES))
            throw CappedData::too_large();
        // A stream that cannot be decoded is for the readers to report.
        CappedData counted(false);
        metadata.pipeStreamData(&counted, 0, qpdf_dl_generalized);
        if (counted.count > MAX_METADATA_BYTES) throw CappedData::too_large();
    };
    try {
        check(pdf->getRoot().getKey("/Metadata"));
        for (auto& page : QPDFPageDocumentHelper(*pdf).getAllPages()) check(page.getObjectHandle().getKey("/Metadata"));
    } catch (const ProtectedOrCorruptError&) {
        throw;
    } catch (const std::exception&) {
        return;  // damage is for the readers to report
    }
}

// qpdf reads the original and writes the copy: no copy of the original first.
bool PdfRewriter::strip_into(const Path& source, const Path& target, Format) const {
    auto pdf = open(source);
    if (pdf->isEncrypted()) throw ProtectedOrCorruptError("PDF criptografado; a limpeza não é suportada.");
    strip_objects(
        *pdf, [](const char*) { return true; }, true, members_);
    save_over(std::move(pdf), target, os::file_mode(source).mode);
    return true;
}

RawTags PdfRewriter::inspect(const Path& path) const {
    auto pdf = open(path);
    try {
        return deep_tags(*pdf, members_);
    } catch (const SkarvelinError&) {
        throw;
    } catch (const std::exception& e) {
        throw ProtectedOrCorruptError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    }
}

void PdfRewriter::write(const Path& path, const FieldWrites& values) const {
    auto pdf = open(path);
    if (pdf->isEncrypted()) throw ProtectedOrCorruptError("PDF criptografado; a edição não é suportada.");
    std::string refused;
    std::set<std::string> objects;
    for (const auto& [key, value] : values) {
        if (info_key(key)) continue;
        if (!value && removed_key(key)) continue;
        if (!value && OBJECT_KEYS().count(key)) {
            objects.insert(key);
            continue;
        }
        refused += (refused.empty() ? "'" : ", '") + key + "'";
    }
    if (!refused.empty()) throw UnsupportedOperationError("Campos não editáveis em PDF: [" + refused + "]");

    bool any_set = false;
    for (const auto& [key, value] : values) any_set = any_set || value.has_value();

    QPDFObjectHandle trailer = pdf->getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary() && any_set) {
        info = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    if (info.isDictionary()) {
        for (const auto& [key, value] : values) {
            if (const RemovedKey* r = removed_key(key)) {
                if (r->info) info.removeKey(r->info);
                continue;
            }
            const InfoKey* k = info_key(key);
            if (!k) continue;
            if (value)
                info.replaceKey(k->info, QPDFObjectHandle::newUnicodeString(*value));
            else
                info.removeKey(k->info);
        }
    }

    // What a packet loses or takes; removals reach every packet ExifTool
    // reads (pages and objects keep their own), values are set in the
    // document's.
    auto edit = [&](XmpEditor& editor, bool document) {
        for (const auto& [key, value] : values) {
            if (const RemovedKey* r = removed_key(key))
                for (const auto& property : r->xmp) editor.remove(property);
            const InfoKey* k = info_key(key);
            if (!k || (value && !document)) continue;
            for (const auto* property : {&k->xmp, k->also_xmp ? &*k->also_xmp : nullptr}) {
                if (!property) continue;
                if (value)
                    editor.set(*property, *value);
                else
                    editor.remove(*property);
            }
        }
    };
    QPDFObjectHandle root = pdf->getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    bool has_packet = metadata.isStream();
    if (has_packet || any_set) {
        std::string packet;
        if (has_packet) packet = metadata_text(metadata);
        XmpEditor editor(packet);
        edit(editor, true);
        std::string edited = editor.packet();
        if (has_packet) {
            // Stored uncompressed, as XMP packets are meant to be findable.
            metadata.replaceStreamData(edited, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        } else {
            QPDFObjectHandle stream = QPDFObjectHandle::newStream(pdf.get(), edited);
            stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
            stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
            root.replaceKey("/Metadata", pdf->makeIndirectObject(stream));
        }
    }
    bool removals = std::any_of(values.begin(), values.end(), [](const auto& v) { return !v.second; });
    if (removals) {
        std::vector<QPDFObjectHandle> packets;
        walk(
            *pdf,
            [&](QPDFObjectHandle h, QPDFObjectHandle dict) {
                if (is_metadata_stream(h, dict) && !(has_packet && h.getObjGen() == metadata.getObjGen()))
                    packets.push_back(h);
            },
            [](QPDFObjectHandle) {});
        for (auto& h : packets) {
            std::string packet = metadata_text(h);
            if (text::is_blank(packet)) continue;
            std::string edited;  // a packet that cannot be read keeps nothing
            try {
                XmpEditor editor(packet);
                edit(editor, false);
                edited = editor.packet();
            } catch (const ProtectedOrCorruptError&) {}
            h.replaceStreamData(edited, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }
    if (!objects.empty())
        strip_objects(
            *pdf, [&](const char* key) { return objects.count(key) > 0; }, false, members_);
    save_over(std::move(pdf), path);
}

// What a PDF keeps as its own text sits in content streams, which are not
// searched as text, and in comments; every other place is one cleaning owns.
std::vector<FoundText> PdfRewriter::find_texts(const Path& path, const std::vector<std::string>& needles) const {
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

namespace {

// A value found in the bytes, except as a name of the file's own syntax: a
// document made by "Pages" always holds "/Pages", which is no trace of it.
bool found_outside_names(const std::string& bytes, const std::string& needle) {
    for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1))
        if (at == 0 || bytes[at - 1] != '/') return true;
    return false;
}

}  // namespace

std::vector<std::string> PdfRewriter::raw_contains(const Path& path, const std::vector<std::string>& needles) const {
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

}  // namespace skarvelin
