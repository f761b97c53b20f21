/*
 * Cleans a file by stripping a working copy, analysing the copy again and verifying it against the
 * first analysis. Sanitizer::sanitize_to_temp does that work in a workspace and hands the result
 * and the workspace to a PendingSanitization, which owns them until save publishes the copy or
 * discard drops it. Sanitizer::sanitize runs both halves in one call. done_ marks a pending copy
 * as used up, so it can be saved once at most.
 */
#include "core/sanitizer.hpp"

#include <filesystem>

#include "core/errors.hpp"
#include "core/naming.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/verifier.hpp"

namespace skarvelin {

namespace {

// The private copy keeps the clean name when it leaves room for the
// suffixes writers add to their own temporary names (ExifTool appends
// "_exiftool_tmp"); a longer one is cut before its extension, never inside a
// character, as the copy's name becomes the user's only once it is published.
std::string working_name(const std::string& clean_name, Format format) {
    // Leaves 32 bytes for suffixes; "_exiftool_tmp" takes 13 of them.
    constexpr std::size_t LIMIT = MAX_NAME_BYTES - 32;
    auto [stem, ext] = split_name(clean_name);
    // Writers go by the extension: a JPEG named ".png" is worked on as ".jpeg".
    if (format_from_extension(ext) != format) ext = "." + std::string(value(format));
    if (stem.size() + ext.size() <= LIMIT) return stem + ext;
    // Caps what the extension can take from the stem's share of LIMIT at 16 bytes.
    if (ext.size() > 16) ext.clear();
    // UTF-8 continuation bytes have the form 10xxxxxx. While the byte at the cut is one, the cut
    // moves back, so it lands before a lead byte: for "é" (C3 A9) with the cut on A9, it steps
    // back to C3 and the whole letter is left out.
    std::size_t end = LIMIT - ext.size();
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    return stem.substr(0, end) + ext;
}

}  // namespace

PendingSanitization::PendingSanitization(SanitizationResult result, std::unique_ptr<Workspace> workspace,
                                         const FileSystemPort& fs)
    : result_(std::move(result)), workspace_(std::move(workspace)), fs_(&fs) {}

PendingSanitization::PendingSanitization(PendingSanitization&& other) noexcept
    : result_(std::move(other.result_)), workspace_(std::move(other.workspace_)), fs_(other.fs_), done_(other.done_) {
    // Keeps the moved-from object's destructor from discarding a copy it no longer owns.
    other.done_ = true;
}

PendingSanitization::~PendingSanitization() {
    if (!done_) discard();
}

void PendingSanitization::discard() {
    // Set before the cleanup, so the destructor does not run it again. The workspace is null in a
    // moved-from object, hence the test.
    done_ = true;
    if (workspace_) workspace_->cleanup();
}

SanitizationResult PendingSanitization::save(const Path& destination) {
    if (done_) throw SanitizeFailedError("Esta limpeza já foi concluída ou descartada.");
    // The checks down to check_output_name run before the guard below exists, so a refusal here
    // leaves the copy in place and the caller can try another destination.
    if (fs_->same_file(destination, result_.original))
        throw SanitizeFailedError("O destino não pode ser o próprio arquivo original.");
    check_output_name(destination.filename().string());
    // From here on, every way out, by return or by exception, removes the workspace. A save that
    // fails after this point cannot be retried; the cleaning has to be run again.
    struct DiscardOnExit {
        PendingSanitization& p;
        ~DiscardOnExit() { p.discard(); }
    } discard_on_exit{*this};
    done_ = true;
    // A separate copy, because result_.output must go on naming the working file for the calls
    // below.
    SanitizationResult saved = result_;
    saved.output = destination;
    // On the destination's file system the verified copy itself takes the
    // name: nothing is read or written again.
    if (fs_->move_into_place(result_.output, destination)) return saved;
    // The hash is taken before publishing, so the published file is compared with the verified
    // copy and not with itself. On a mismatch that file is removed before the error is thrown.
    std::string expected = fs_->sha256(result_.output);
    Path published = fs_->publish(result_.output, destination, expected);
    if (fs_->sha256(published) != expected) {
        fs_->remove_file(published);
        throw VerificationFailedError("O arquivo gravado difere da cópia verificada.");
    }
    saved.output = published;
    return saved;
}

PendingSanitization Sanitizer::sanitize_to_temp(const Path& path, const std::optional<AnalysisResult>& given,
                                                const std::optional<Path>& save_in) const {
    // A given analysis replaces `path` altogether: the source and format used below come from it.
    AnalysisResult before = given ? *given : analyzer_.analyze(path);
    // Copied out because `before` is moved into the result further down.
    const Path source = before.file.path;
    const Format format = before.file.format;
    std::unique_ptr<Workspace> workspace = fs_.workspace(save_in);
    const Path temp = workspace->dir() / working_name(fs_.clean_name(source), format);
    try {
        const FormatHandler& handler = handlers_.of(format);
        // A handler that returns false has not written the stripped copy itself, so the content is
        // copied and stripped in place.
        if (!handler.strip_into(source, temp, format)) {
            fs_.copy_content(source, temp);
            handler.strip(temp, format);
        }
        AnalysisResult after = analyzer_.analyze(temp);
        // Holds references to `handler` and `temp`, so it must not be called after this block
        // ends.
        LeakSearch search = [&](const std::vector<std::string>& needles) { return handler.find_texts(temp, needles); };
        Verification v = verify(before, after, search, registry::removable_keys(format));
        // Names fields and places, never values: this text reaches the log.
        if (v.status == SanitizeStatus::FAILED) {
            std::vector<std::string> left = remnants(v, after);
            throw VerificationFailedError("Metadados ainda presentes após a limpeza: " + text::join(left), nullptr,
                                          left);
        }
        SanitizationResult result{source,
                                  temp,
                                  std::move(before),
                                  std::move(after),
                                  v.removed,
                                  v.remaining_identifying,
                                  v.status,
                                  v.status == SanitizeStatus::CLEAN ? CLEAN_MESSAGE : PARTIAL_MESSAGE,
                                  kept_notes(v)};
        return PendingSanitization(std::move(result), std::move(workspace), fs_);
    } catch (const SkarvelinError&) {
        // The project's own errors pass unchanged, while others are wrapped with their cause
        // attached. In each case the workspace is cleaned up first.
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

std::string PendingSanitization::suggested_name() const { return fs_->clean_name(result_.original); }

SanitizationResult Sanitizer::sanitize(const Path& path, const std::optional<Path>& output) const {
    // Checks the name before any analysis or stripping, so a bad one costs no work.
    check_output_name(output ? output->filename().string() : fs_.clean_name(path));
    // A bare name such as "a.jpg" has an empty parent path, which stands for the current folder.
    Path folder = (output ? *output : Path(path)).parent_path();
    PendingSanitization pending =
        sanitize_to_temp(path, std::nullopt, fs_.resolve(folder.empty() ? Path(".") : folder));
    Path destination = output ? *output : fs_.clean_output_path(pending.result().original);
    return pending.save(destination);
}

}  // namespace skarvelin
