#include "infra/images/image_handler.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/formats/read_at.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/images/svg_drawing.hpp"
#include "infra/platform/os.hpp"
#include "infra/xml/xml_tree.hpp"

namespace skarvelin {

namespace {

std::string read_whole(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw FileAccessError("Falha ao ler " + path.filename().string());
    return bytes;
}

// Writes `bytes` as `path`, a new file with `mode` when given, else
// replacing the file there and keeping its bits.
void publish(const Path& path, const std::string& bytes, std::optional<unsigned> mode = std::nullopt) {
    try {
        replace_file(path, bytes, mode);
    } catch (const std::filesystem::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar a imagem: ") + e.code().message(),
                                  std::current_exception());
    }
}

// No picture starts with "<": what does is markup, a drawing or what is
// left of one.
bool starts_as_markup(std::string_view head) {
    std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    start = head.find_first_not_of(" \t\r\n", start);
    return start != std::string_view::npos && head[start] == '<';
}

// Told by its content, as working copies carry another extension: XML with
// an svg element near its start.
bool looks_like_drawing(std::string_view head) {
    head = head.substr(0, 64 * 1024);
    return starts_as_markup(head) && head.find("<svg") != std::string_view::npos;
}

bool is_drawing(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return looks_like_drawing(read_at(in, 0, 64 * 1024));
}

// A drawing that is not well-formed XML is damaged: no reader draws it whole.
template <typename Read>
auto read_drawing(const Read& read) {
    try {
        return read();
    } catch (const xml::XmlError& e) {
        throw DamagedFileError(std::string("SVG ilegível: ") + e.what());
    }
}

}  // namespace

// Our own strippers read the original and write the copy.
bool ImageHandler::strip_into(const Path& source, const Path& target, Format format) const {
    std::optional<unsigned> mode = os::file_mode(source).mode;
    if (format == Format::SVG) {
        publish(target, read_drawing([&] { return svg::without_metadata(read_whole(source)); }), mode);
        return true;
    }
    // Our own lossless allow-list, not an ExifTool write: the compressed
    // pixels are copied as they are, and no Perl writer has to start.
    std::string name = source.filename().string();
    StrippedPicture stripped = strip_to_rendering(read_whole(source));
    if (!stripped.bytes) {
        switch (stripped.refusal) {
            case StripRefusal::Truncated:
                throw TruncatedImageError("Imagem termina antes do fim: " + name);
            case StripRefusal::UnknownCriticalChunk:
                throw ProtectedOrCorruptError("PNG com bloco crítico desconhecido: " + name);
            case StripRefusal::Damaged:
                throw ProtectedOrCorruptError("Imagem danificada (CRC): " + name);
            case StripRefusal::Unsupported:
                throw UnsupportedFormatError("Variante de imagem não suportada: " + name);
            case StripRefusal::NotAPicture:
                break;
        }
        throw ProtectedOrCorruptError("Imagem em formato inesperado: " + name);
    }
    publish(target, *stripped.bytes, mode);
    return true;
}

FieldWrites ImageHandler::exact_tags(const FieldWrites& fields) {
    // Names ExifTool gives what it reads of a drawing or a package (Office's
    // and OpenDocument's properties, a book's), which it never writes into a
    // picture; nor a film's or a sound file's groups (registry::is_media_tag).
    static constexpr std::string_view READ_ONLY[] = {"*:", "SVG", "XMP-cc:Work", "XML", "XMP-meta:"};
    FieldWrites tags;
    for (const auto& [key, value] : fields) {
        const MetadataCapability* cap = registry::capability(key);
        if (!cap) continue;
        for (const auto& tag : cap->tags) {
            if (registry::is_media_tag(tag) ||
                std::any_of(std::begin(READ_ONLY), std::end(READ_ONLY), [&](auto p) { return tag.starts_with(p); }))
                continue;
            auto it = std::find_if(tags.begin(), tags.end(), [&](const auto& t) { return t.first == tag; });
            if (it == tags.end())
                tags.emplace_back(tag, value);
            else
                it->second = value;
        }
    }
    return tags;
}

void ImageHandler::write(const Path& path, const FieldWrites& fields) const {
    if (is_drawing(path)) throw UnsupportedOperationError("ExifTool não grava desenhos SVG");
    exiftool_.write_tags(path, exact_tags(fields));
}

RawTags ImageHandler::inspect(const Path& path) const {
    std::string bytes = read_whole(path);
    // A drawing cut before its svg element is read as one, and refused as
    // damaged as its cleaning would be.
    if (starts_as_markup(bytes)) {
        auto links = read_drawing([&] { return svg::local_references(bytes); });
        return text_tags({{"SVG:ExternalLink", links}});
    }
    if (!picture_is_complete(bytes))
        throw TruncatedImageError("Imagem termina antes do fim: " + path.filename().string());
    return {};
}

std::vector<FoundText> ImageHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
