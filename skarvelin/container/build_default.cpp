#include "container/services.hpp"

namespace skarvelin {

std::unique_ptr<Services> build_default(const std::optional<ExifToolLocation>& location) {
    auto services = std::make_unique<Services>();
    services->exiftool = std::make_unique<ExifToolAdapter>(location ? *location : locate());
    services->fs = std::make_unique<LocalFileSystem>();
    services->analyzer = std::make_unique<Analyzer>(*services->exiftool, *services->fs);
    return services;
}

}  // namespace skarvelin
