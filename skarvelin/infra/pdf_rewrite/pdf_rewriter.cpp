#include "infra/pdf_rewrite/pdf_rewriter.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/pdf_rewrite/xmp_editor.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

// key | information entry | XMP property and form
struct InfoKey {
    const char* key;
    const char* info;
    XmpProperty xmp;
};

const std::vector<InfoKey>& info_keys() {
    static const std::vector<InfoKey> keys = {
        {"author", "/Author", {"http://purl.org/dc/elements/1.1/", "dc", "creator", XmpForm::OrderedArray}},
        {"title", "/Title", {"http://purl.org/dc/elements/1.1/", "dc", "title", XmpForm::LanguageAlternative}},
        {"subject", "/Subject",
         {"http://purl.org/dc/elements/1.1/", "dc", "description", XmpForm::LanguageAlternative}},
        {"keywords", "/Keywords", {"http://ns.adobe.com/pdf/1.3/", "pdf", "Keywords", XmpForm::SimpleText}},
        {"creator_tool", "/Creator", {"http://ns.adobe.com/xap/1.0/", "xmp", "CreatorTool", XmpForm::SimpleText}},
        {"producer", "/Producer", {"http://ns.adobe.com/pdf/1.3/", "pdf", "Producer", XmpForm::SimpleText}},
    };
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
            throw ProtectedOrCorruptError("PDF protegido por senha.", std::current_exception());
        throw ProtectedOrCorruptError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    } catch (const std::exception& e) {
        throw ProtectedOrCorruptError(std::string("PDF inválido ou corrompido: ") + e.what(), std::current_exception());
    }
    return pdf;
}

// Writes the whole document anew beside the file, closes it, then renames
// over the file. The temporary file never survives.
void save_over(std::unique_ptr<QPDF> pdf, const Path& path) {
    Path tmp = path;
    tmp += ".rewrite-tmp";
    struct TmpGuard {
        Path p;
        ~TmpGuard() {
            std::error_code ec;
            fs::remove(p, ec);
        }
    } guard{tmp};
    {
        QPDFWriter writer(*pdf, tmp.c_str());
        writer.setLinearization(false);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.setDeterministicID(true);
        writer.write();
    }
    pdf.reset();  // releases the input file before the rename
    fs::rename(tmp, path);
}

void strip_objects(QPDF& pdf) {
    pdf.getTrailer().removeKey("/Info");
    QPDFObjectHandle root = pdf.getRoot();
    root.removeKey("/Metadata");
    root.removeKey("/PieceInfo");
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        dict.removeKey("/Metadata");
        dict.removeKey("/PieceInfo");
    }
}

std::string read_whole(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

void PdfRewriter::strip_all(const Path& path) const {
    auto pdf = open(path);
    if (pdf->isEncrypted()) throw ProtectedOrCorruptError("PDF criptografado; a limpeza não é suportada.");
    strip_objects(*pdf);
    save_over(std::move(pdf), path);
}

void PdfRewriter::write_info(const Path& path, const KeyValues& values) const {
    auto pdf = open(path);
    if (pdf->isEncrypted()) throw ProtectedOrCorruptError("PDF criptografado; a edição não é suportada.");
    std::string refused;
    for (const auto& [key, value] : values)
        if (!info_key(key)) refused += (refused.empty() ? "'" : ", '") + key + "'";
    if (!refused.empty()) throw InvalidValueError("Campos não editáveis em PDF: [" + refused + "]");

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
            const InfoKey* k = info_key(key);
            if (value)
                info.replaceKey(k->info, QPDFObjectHandle::newUnicodeString(*value));
            else
                info.removeKey(k->info);
        }
    }

    QPDFObjectHandle root = pdf->getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    bool has_packet = metadata.isStream();
    if (has_packet || any_set) {
        std::string packet;
        if (has_packet) {
            auto buffer = metadata.getStreamData(qpdf_dl_generalized);
            packet.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        }
        XmpEditor editor(packet);
        for (const auto& [key, value] : values) {
            const InfoKey* k = info_key(key);
            if (value)
                editor.set(k->xmp, *value);
            else
                editor.remove(k->xmp);
        }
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
    save_over(std::move(pdf), path);
}

std::vector<std::string> PdfRewriter::raw_contains(const Path& path, const std::vector<std::string>& needles) const {
    std::string bytes = read_whole(path);
    std::vector<std::string> found;
    for (const auto& needle : needles) {
        if (needle.empty()) continue;
        if (bytes.find(needle) != std::string::npos || bytes.find(text::utf16be(needle)) != std::string::npos)
            found.push_back(needle);
    }
    return found;
}

}  // namespace skarvelin
