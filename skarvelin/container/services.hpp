#pragma once

#include <memory>
#include <optional>

#include "core/analyzer.hpp"
#include "core/batch.hpp"
#include "core/editor.hpp"
#include "core/format_handlers.hpp"
#include "core/sanitizer.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/exiftool_locator/exiftool_locator.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "infra/images/image_handler.hpp"
#include "infra/movie/movie_handler.hpp"
#include "infra/ocf/ocf_handler.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/pdf_rewrite/pdf_rewriter.hpp"
#include "infra/sound/sound_handler.hpp"

namespace skarvelin {

// The wired services of one front end. Nothing in it changes after
// construction, so it may be shared by tasks on several threads.
class Services {
public:
    std::unique_ptr<ExifToolAdapter> exiftool;
    std::unique_ptr<LocalFileSystem> fs;
    std::unique_ptr<Analyzer> analyzer;
    std::unique_ptr<Sanitizer> sanitizer;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<BatchScanner> scanner;
    std::unique_ptr<BatchRunner> runner;

private:
    friend std::unique_ptr<Services> build_default(const std::optional<ExifToolLocation>&, unsigned);
    // Owned here, reached only through the sanitizer and the editor.
    std::unique_ptr<ImageHandler> images_;
    std::unique_ptr<OoxmlAdapter> ooxml_;
    std::unique_ptr<OcfHandler> ocf_;
    std::unique_ptr<MovieHandler> movies_;
    std::unique_ptr<SoundHandler> sounds_;
    std::unique_ptr<PdfRewriter> pdf_;
    FormatHandlers handlers_;
    std::unique_ptr<ContainerMembers> members_;
};

// Locates ExifTool (unless a location is given) and wires every service; a
// batch cleans `batch_workers` documents at once (0: one per core). Throws
// ExifToolError when ExifTool cannot be found.
std::unique_ptr<Services> build_default(const std::optional<ExifToolLocation>& location = std::nullopt,
                                        unsigned batch_workers = 0);

}  // namespace skarvelin
