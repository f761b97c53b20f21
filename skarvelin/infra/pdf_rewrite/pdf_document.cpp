#include "infra/pdf_rewrite/pdf_document.hpp"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <set>

#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/read_at.hpp"

namespace skarvelin::pdf {

namespace fs = std::filesystem;

namespace {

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

// A picture stored as a whole file of the kind its one filter names.
bool has_single_filter(QPDFObjectHandle h, QPDFObjectHandle dict, const char* name) {
    if (!h.isStream()) return false;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    return filter.isNameAndEquals(name);
}

}  // namespace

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

void save_over(std::unique_ptr<QPDF> pdf, const Path& path, std::optional<unsigned> mode) {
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

std::string metadata_text(QPDFObjectHandle stream) {
    CappedData out(true);
    out.take(stream);
    return std::move(out.bytes);
}

bool is_metadata_stream(QPDFObjectHandle h, QPDFObjectHandle dict) {
    return h.isStream() &&
           (dict.getKey("/Type").isNameAndEquals("/Metadata") || dict.getKey("/Subtype").isNameAndEquals("/XML"));
}

bool is_markup_annotation(QPDFObjectHandle dict) {
    static const std::set<std::string> MARKUP = {
        "/Text",     "/FreeText",  "/Line",           "/Square",   "/Circle",    "/Polygon",
        "/PolyLine", "/Highlight", "/Underline",      "/Squiggly", "/StrikeOut", "/Stamp",
        "/Caret",    "/Ink",       "/FileAttachment", "/Sound",    "/Redact",    "/Popup"};
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    return subtype.isName() && MARKUP.count(subtype.getName()) && !dict.hasKey("/FT");
}

std::string place_of(QPDFObjectHandle owner) {
    if (owner.isNull() || owner.getObjectID() == 0) return "trailer";
    return "objeto " + std::to_string(owner.getObjectID());
}

bool is_outline_item(QPDFObjectHandle dict) {
    return dict.getKey("/Title").isString() && dict.hasKey("/Parent") &&
           (dict.hasKey("/Dest") || dict.hasKey("/A") || dict.hasKey("/First") || dict.hasKey("/Next") ||
            dict.hasKey("/Prev"));
}

bool carries_info_keys(QPDFObjectHandle dict) {
    if (dict.hasKey("/Author") || dict.hasKey("/Creator") || dict.hasKey("/Producer") || dict.hasKey("/Company"))
        return true;
    bool described = dict.hasKey("/Title") || dict.hasKey("/Subject") || dict.hasKey("/Keywords");
    return described && (dict.hasKey("/CreationDate") || dict.hasKey("/ModDate"));
}

bool is_signature_field(QPDFObjectHandle dict) {
    return dict.getKey("/FT").isNameAndEquals("/Sig") && dict.getKey("/V").isDictionary();
}

std::string text_of(QPDFObjectHandle h) {
    if (h.isString()) return h.getUTF8Value();
    if (h.isName()) return h.getName().substr(1);
    return "";
}

bool is_jpeg_stream(QPDFObjectHandle h, QPDFObjectHandle dict) { return has_single_filter(h, dict, "/DCTDecode"); }

bool is_jpx_stream(QPDFObjectHandle h, QPDFObjectHandle dict) { return has_single_filter(h, dict, "/JPXDecode"); }

std::string raw_data(QPDFObjectHandle stream) {
    auto buffer = stream.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string object_label(QPDFObjectHandle h) {
    return h.isIndirect() ? "objeto " + std::to_string(h.getObjectID()) : "objeto direto";
}

// Attachments are read into memory up to the size anything else is.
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

void screen(const Path& path) {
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

}  // namespace skarvelin::pdf
