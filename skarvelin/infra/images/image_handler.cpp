#include "infra/images/image_handler.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/picture_metadata.hpp"

namespace skarvelin {

namespace {

std::string read_whole(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw FileAccessError("Falha ao ler " + path.filename().string());
    return bytes;
}

}  // namespace

namespace {

// Pictures in the ISO box format keep their metadata as items beside the
// image items; ExifTool's writer removes those items and rewrites the item
// locations, which an allow-list of our own would have to do box by box.
constexpr Format WRITTEN_BY_EXIFTOOL[] = {Format::HEIC, Format::AVIF};

}  // namespace

void ImageHandler::strip(const Path& path, Format format) const {
    if (std::find(std::begin(WRITTEN_BY_EXIFTOOL), std::end(WRITTEN_BY_EXIFTOOL), format) !=
        std::end(WRITTEN_BY_EXIFTOOL)) {
        exiftool_.delete_all_but_profile(path);
        return;
    }
    // Our own lossless allow-list, not an ExifTool write: the compressed
    // pixels are copied as they are, and no Perl writer has to start.
    std::string name = path.filename().string();
    StrippedPicture stripped = strip_to_rendering(read_whole(path));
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
    try {
        replace_file(path, *stripped.bytes);
    } catch (const std::filesystem::filesystem_error& e) {
        throw SanitizeFailedError(std::string("Falha ao gravar a imagem: ") + e.code().message(),
                                  std::current_exception());
    }
}

FieldWrites ImageHandler::exact_tags(const FieldWrites& fields) {
    FieldWrites tags;
    for (const auto& [key, value] : fields) {
        const MetadataCapability* cap = registry::capability(key);
        if (!cap) continue;
        for (const auto& tag : cap->tags) {
            if (tag.rfind("*:", 0) == 0) continue;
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
    exiftool_.write_tags(path, exact_tags(fields));
}

RawTags ImageHandler::inspect(const Path& path) const {
    if (!picture_is_complete(read_whole(path)))
        throw TruncatedImageError("Imagem termina antes do fim: " + path.filename().string());
    return {};
}

std::vector<FoundText> ImageHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
