#include "core/sanitizer.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "core/registry.hpp"
#include "core/same_file.hpp"
#include "core/verifier.hpp"

namespace skarvelin {

namespace {

std::string read_all(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}


}  // namespace

PendingSanitization::PendingSanitization(SanitizationResult result, std::unique_ptr<Workspace> workspace,
                                         const FileSystemPort& fs)
    : result_(std::move(result)), workspace_(std::move(workspace)), fs_(&fs) {}

PendingSanitization::PendingSanitization(PendingSanitization&& other) noexcept
    : result_(std::move(other.result_)), workspace_(std::move(other.workspace_)), fs_(other.fs_), done_(other.done_) {
    other.done_ = true;
}

PendingSanitization::~PendingSanitization() {
    if (!done_) discard();
}

void PendingSanitization::discard() {
    done_ = true;
    if (workspace_) workspace_->cleanup();
}

SanitizationResult PendingSanitization::save(const Path& destination) {
    if (done_) throw SanitizeFailedError("Esta limpeza já foi concluída ou descartada.");
    if (is_same_file(destination, result_.original))
        throw SanitizeFailedError("O destino não pode ser o próprio arquivo original.");
    struct DiscardOnExit {
        PendingSanitization& p;
        ~DiscardOnExit() { p.discard(); }
    } discard_on_exit{*this};
    done_ = true;
    std::string expected = fs_->sha256(result_.output);
    Path published = fs_->publish(result_.output, destination);
    if (fs_->sha256(published) != expected) {
        std::error_code ec;
        std::filesystem::remove(published, ec);
        throw VerificationFailedError("O arquivo gravado difere da cópia verificada.");
    }
    SanitizationResult saved = result_;
    saved.output = published;
    return saved;
}

void Sanitizer::strip(const Path& copy, Format format) const {
    switch (format) {
        case Format::PDF:
            pdf_.strip_all(copy);
            return;
        case Format::DOCX:
        case Format::XLSX:
        case Format::PPTX:
            ooxml_.sanitize(copy, registry::removable_keys(format));
            return;
        case Format::JPEG:
        case Format::PNG:
            image_writer_.strip_all(copy, true, true);
            return;
    }
    throw SanitizeFailedError("Sem estratégia de limpeza para " + std::string(label(format)));
}

PendingSanitization Sanitizer::sanitize_to_temp(const Path& path, const std::optional<AnalysisResult>& given) const {
    AnalysisResult before = given ? *given : analyzer_.analyze(path);
    const Path source = before.file.path;
    const Format format = before.file.format;
    std::unique_ptr<Workspace> workspace = fs_.workspace();
    const Path temp = workspace->dir() / fs_.clean_name(source);
    try {
        fs_.copy_content(source, temp);
        strip(temp, format);
        AnalysisResult after = analyzer_.analyze(temp);
        std::optional<std::string> raw;
        if (format == Format::PDF) raw = read_all(temp);
        Verification v = verify(before, after, raw ? std::optional<std::string_view>(*raw) : std::nullopt,
                                registry::removable_keys(format));
        if (v.status == SanitizeStatus::FAILED)
            throw VerificationFailedError("Metadados ainda presentes após a limpeza: " +
                                          text::join(v.leaked_values.empty() ? v.survivors : v.leaked_values));
        SanitizationResult result{source,
                                  temp,
                                  std::move(before),
                                  std::move(after),
                                  v.removed,
                                  v.remaining_identifying,
                                  v.status,
                                  v.status == SanitizeStatus::CLEAN ? CLEAN_MESSAGE : PARTIAL_MESSAGE};
        return PendingSanitization(std::move(result), std::move(workspace), fs_);
    } catch (const SkarvelinError&) {
        workspace->cleanup();
        throw;
    } catch (const std::exception& e) {
        workspace->cleanup();
        throw SanitizeFailedError(e.what(), std::current_exception());
    } catch (...) {
        workspace->cleanup();
        throw SanitizeFailedError("", std::current_exception());
    }
}

SanitizationResult Sanitizer::sanitize(const Path& path, const std::optional<Path>& output) const {
    PendingSanitization pending = sanitize_to_temp(path);
    Path destination = output ? *output : fs_.clean_output_path(pending.result().original);
    return pending.save(destination);
}

}  // namespace skarvelin
