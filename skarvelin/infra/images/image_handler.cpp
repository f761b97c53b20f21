#include "infra/images/image_handler.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "infra/images/picture_metadata.hpp"

namespace skarvelin {

void ImageHandler::strip(const Path& path, Format) const { exiftool_.strip(path, StripOptions{}); }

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
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw FileAccessError("Falha ao ler " + path.filename().string());
    if (!picture_is_complete(bytes))
        throw TruncatedImageError("Imagem termina antes do fim: " + path.filename().string());
    return {};
}

std::vector<std::string> ImageHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
