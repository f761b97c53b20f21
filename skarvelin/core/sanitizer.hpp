#pragma once

#include <memory>
#include <optional>

#include "core/analyzer.hpp"
#include "core/format_handlers.hpp"
#include "core/models.hpp"
#include "core/ports/file_system_port.hpp"

namespace skarvelin {

inline constexpr const char* CLEAN_MESSAGE = "Limpeza concluída e verificada.";
inline constexpr const char* PARTIAL_MESSAGE =
    "Limpeza concluída; alguns campos identificáveis não puderam ser removidos.";

// A verified clean copy that lives only in a private workspace until it is
// saved. Leaving its scope while still active discards it.
class PendingSanitization {
public:
    PendingSanitization(SanitizationResult result, std::unique_ptr<Workspace> workspace, const FileSystemPort& fs);
    ~PendingSanitization();
    PendingSanitization(PendingSanitization&&) noexcept;
    PendingSanitization& operator=(PendingSanitization&&) = delete;
    PendingSanitization(const PendingSanitization&) = delete;

    const SanitizationResult& result() const { return result_; }
    // "{stem}_clean{ext}" of the original (the private copy's own name may be cut).
    std::string suggested_name() const;
    SanitizeStatus status() const { return result_.status; }
    bool active() const { return !done_; }

    // Publishes the copy atomically to `destination` and returns the result
    // with that output. Refuses the original itself, leaving this active.
    SanitizationResult save(const Path& destination);
    void discard();

private:
    SanitizationResult result_;
    std::unique_ptr<Workspace> workspace_;
    const FileSystemPort* fs_;
    bool done_ = false;
};

// Cleans one file: analyses it, strips a private copy, analyses and verifies
// the copy; the user's file is only ever read.
class Sanitizer {
public:
    Sanitizer(const Analyzer& analyzer, const FileSystemPort& fs, const FormatHandlers& handlers)
        : analyzer_(analyzer), fs_(fs), handlers_(handlers) {}

    // `save_in`: the folder the copy will be saved in, when known, so that the
    // working copy is made on its file system.
    PendingSanitization sanitize_to_temp(const Path& path, const std::optional<AnalysisResult>& before = std::nullopt,
                                         const std::optional<Path>& save_in = std::nullopt) const;
    SanitizationResult sanitize(const Path& path, const std::optional<Path>& output = std::nullopt) const;

    const FileSystemPort& fs() const { return fs_; }

private:
    const Analyzer& analyzer_;
    const FileSystemPort& fs_;
    const FormatHandlers& handlers_;
};

}  // namespace skarvelin
