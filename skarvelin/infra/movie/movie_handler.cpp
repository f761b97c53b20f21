#include "infra/movie/movie_handler.hpp"

#include <filesystem>
#include <fstream>

#include "core/errors.hpp"
#include "infra/movie/movie_boxes.hpp"

namespace skarvelin {

void MovieHandler::strip(const Path& path, Format) const {
    std::string name = path.filename().string();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) throw FileAccessError("Falha ao ler " + name);
    switch (movie::top_level_layout(in, size)) {
        case movie::Layout::CutShort:
            throw DamagedFileError("Vídeo termina antes do fim: " + name);
        case movie::Layout::NoMovie:
            throw DamagedFileError("Vídeo sem o índice de amostras (moov): " + name);
        case movie::Layout::Whole:
            break;
    }
    exiftool_.delete_all_of_movie(path);
}

void MovieHandler::write(const Path&, const FieldWrites& fields) const {
    if (fields.empty()) return;
    throw UnsupportedOperationError("Vídeos e sons não recebem campos editados");
}

RawTags MovieHandler::inspect(const Path&) const { return {}; }

std::vector<FoundText> MovieHandler::find_texts(const Path&, const std::vector<std::string>&) const { return {}; }

}  // namespace skarvelin
