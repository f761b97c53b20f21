#include "infra/pdf_rewrite/pdf_rewriter.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/pdf_rewrite/pdf_document.hpp"
#include "infra/pdf_rewrite/pdf_findings.hpp"
#include "infra/pdf_rewrite/pdf_strip.hpp"
#include "infra/pdf_rewrite/pdf_texts.hpp"
#include "infra/pdf_rewrite/xmp_editor.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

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

}  // namespace

void PdfRewriter::screen(const Path& path) const { pdf::screen(path); }

// qpdf reads the original and writes the copy: no copy of the original first.
bool PdfRewriter::strip_into(const Path& source, const Path& target, Format) const {
    auto pdf = pdf::open(source);
    if (pdf->isEncrypted()) throw ProtectedOrCorruptError("PDF criptografado; a limpeza não é suportada.");
    pdf::strip_objects(
        *pdf, [](const char*) { return true; }, true, members_);
    pdf::save_over(std::move(pdf), target, os::file_mode(source).mode);
    return true;
}

RawTags PdfRewriter::inspect(const Path& path) const {
    auto pdf = pdf::open(path);
    try {
        return pdf::findings(*pdf, members_);
    } catch (const SkarvelinError&) {
        throw;
    } catch (const std::exception& e) {
        throw ProtectedOrCorruptError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    }
}

void PdfRewriter::write(const Path& path, const FieldWrites& values) const {
    auto pdf = pdf::open(path);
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
        if (has_packet) packet = pdf::metadata_text(metadata);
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
        pdf::walk(
            *pdf,
            [&](QPDFObjectHandle h, QPDFObjectHandle dict) {
                if (pdf::is_metadata_stream(h, dict) && !(has_packet && h.getObjGen() == metadata.getObjGen()))
                    packets.push_back(h);
            },
            [](QPDFObjectHandle) {});
        for (auto& h : packets) {
            std::string packet = pdf::metadata_text(h);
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
        pdf::strip_objects(
            *pdf, [&](const char* key) { return objects.count(key) > 0; }, false, members_);
    pdf::save_over(std::move(pdf), path);
}

std::vector<FoundText> PdfRewriter::find_texts(const Path& path, const std::vector<std::string>& needles) const {
    return pdf::find_texts(path, needles);
}

std::vector<std::string> PdfRewriter::raw_contains(const Path& path, const std::vector<std::string>& needles) const {
    return pdf::raw_contains(path, needles);
}

}  // namespace skarvelin
