#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/models.hpp"

// A PDF as qpdf holds it: opened, written anew, walked object by object, and
// the kinds of objects the inspection, the cleaning and the text search all
// look for.
namespace skarvelin::pdf {

// Throws PasswordProtectedError, or DamagedFileError for a document qpdf
// cannot open or that has no catalog.
std::unique_ptr<QPDF> open(const Path& path);

// Refuses (ProtectedOrCorruptError) a PDF whose document or page metadata
// stream decodes to more than MAX_METADATA_BYTES, before any reader holds it,
// and says a password-protected one at once (PasswordProtectedError); any
// other file, or damage, is for the readers to report.
void screen(const Path& path);

// Writes the whole document anew beside `path`, flushed and closed, then
// renames it over; on any failure the file there is left as it was. The copy
// takes `mode` when given, else the bits of the file it replaces. Throws
// SanitizeFailedError when the file cannot be written.
void save_over(std::unique_ptr<QPDF> pdf, const Path& path, std::optional<unsigned> mode = std::nullopt);

// Decoded stream data can be far larger than the file (a deflate bomb), so
// what is read of a metadata stream is capped.
inline constexpr std::size_t MAX_METADATA_BYTES = 64u << 20;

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

// A metadata stream's decoded text, within the cap.
std::string metadata_text(QPDFObjectHandle stream);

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

// The same, without the owners.
template <typename OnDictionary, typename OnString>
void walk(QPDF& pdf, OnDictionary&& on_dictionary, OnString&& on_string) {
    walk_owned(
        pdf, [&](QPDFObjectHandle h, QPDFObjectHandle dict, QPDFObjectHandle) { on_dictionary(h, dict); },
        [&](QPDFObjectHandle s, QPDFObjectHandle) { on_string(s); });
}

bool is_metadata_stream(QPDFObjectHandle h, QPDFObjectHandle dict);

// Annotations whose /T names the person who made them (not form fields,
// whose /T is the field's name).
bool is_markup_annotation(QPDFObjectHandle dict);

// The object a text belongs to, as the person is told where it stays.
std::string place_of(QPDFObjectHandle owner);

// An item of the document's outline (its bookmarks): a title under a parent,
// with a place to go to or items of its own.
bool is_outline_item(QPDFObjectHandle dict);

// Document-information keys, as a figure imported from another PDF or a
// marked-content property list carries them outside the document's Info.
inline constexpr const char* INFO_KEYS[] = {"/Author",   "/Creator", "/Producer",     "/Title",   "/Subject",
                                            "/Keywords", "/Company", "/CreationDate", "/ModDate", "/SourceModified"};

// A dictionary that holds a person or a program in Info's own words. A title
// alone is an outline item's or a thread's (content), so it needs a date or a
// name beside it.
bool carries_info_keys(QPDFObjectHandle dict);

// The value dictionary of a signature field: who signed, where, how to
// reach them, why, when, and the certificate.
bool is_signature_field(QPDFObjectHandle dict);
inline constexpr const char* SIGNATURE_KEYS[] = {"/Name", "/Location", "/ContactInfo", "/Reason", "/M"};

// Producer-private keys that record where a figure came from.
inline constexpr const char* SOURCE_KEYS[] = {"/PTEX.FileName", "/PTEX.InfoDict", "/PTEX.PageNumber"};

// A string's text or a name without its slash; empty for anything else.
std::string text_of(QPDFObjectHandle h);

// A picture stored as a whole JPEG file: its raw data is the JPEG.
bool is_jpeg_stream(QPDFObjectHandle h, QPDFObjectHandle dict);
// A picture stored as a whole JPEG 2000 file, which may carry XML and UUID
// boxes of its own: judged by the picture rules, and reported when it does.
bool is_jpx_stream(QPDFObjectHandle h, QPDFObjectHandle dict);

// A stream's bytes as stored, not decoded.
std::string raw_data(QPDFObjectHandle stream);

// "objeto 12", or "objeto direto" for an object stored inside another.
std::string object_label(QPDFObjectHandle h);

// An attachment: a /Filespec dictionary that holds its file (/EF).
bool is_attachment(QPDFObjectHandle dict);

// The file an attachment holds, decoded, when it is no larger than what is
// read into memory anywhere else; nothing otherwise.
std::optional<std::string> attached_file(QPDFObjectHandle filespec);

// An attachment's file replaced by its clean copy: its size follows, the
// dates and checksum of the original go.
void replace_attached(QPDFObjectHandle filespec, const std::string& bytes);

}  // namespace skarvelin::pdf
