#include "container/services.hpp"

namespace skarvelin {

std::unique_ptr<Services> build_default(const std::optional<ExifToolLocation>& location, unsigned batch_workers) {
    // What a killed run left in the temporary folder goes first.
    sweep_stale_workspaces();
    auto s = std::make_unique<Services>();
    s->exiftool = std::make_unique<ExifToolAdapter>(location ? *location : locate());
    s->fs = std::make_unique<LocalFileSystem>();
    s->images_ = std::make_unique<ImageHandler>(*s->exiftool);
    s->ooxml_ = std::make_unique<OoxmlAdapter>();
    s->pdf_ = std::make_unique<PdfRewriter>();
    s->ocf_ = std::make_unique<OcfHandler>();
    s->movies_ = std::make_unique<MovieHandler>();
    s->sounds_ = std::make_unique<SoundHandler>();
    // Each family of the format rows, with the one handler that serves it.
    s->handlers_.add(Writer::Image, *s->images_);
    s->handlers_.add(Writer::Ooxml, *s->ooxml_);
    s->handlers_.add(Writer::Pdf, *s->pdf_);
    s->handlers_.add(Writer::Ocf, *s->ocf_);
    s->handlers_.add(Writer::Movie, *s->movies_);
    s->handlers_.add(Writer::Sound, *s->sounds_);
    // Members of containers go through the same handlers as files on disk.
    s->members_ = std::make_unique<ContainerMembers>(*s->exiftool, s->handlers_);
    s->ooxml_->use_members(*s->members_);
    s->ocf_->use_members(*s->members_);
    s->pdf_->use_members(*s->members_);
    s->analyzer = std::make_unique<Analyzer>(*s->exiftool, *s->fs, s->handlers_);
    s->sanitizer = std::make_unique<Sanitizer>(*s->analyzer, *s->fs, s->handlers_);
    s->editor = std::make_unique<Editor>(*s->analyzer, *s->fs, s->handlers_);
    s->scanner = std::make_unique<BatchScanner>(*s->fs);
    s->runner = std::make_unique<BatchRunner>(*s->sanitizer, *s->fs, *s->analyzer, batch_workers);
    return s;
}

}  // namespace skarvelin
