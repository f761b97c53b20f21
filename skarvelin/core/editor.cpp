/*
 * Applies requested edits and removals of metadata fields to a copy of a file. Control runs from
 * analysing the source, through checking every request against the policy for the detected format,
 * to writing a staged copy and analysing that copy again. The commit comes last and is reached
 * only when the second analysis bears out each request. Nothing is staged until validation and the
 * destination checks have passed, so a refused request leaves no copy begun.
 */
#include "core/editor.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "core/keywords.hpp"
#include "core/naming.hpp"
#include "core/regex.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

const Regex& control_re() {
    static const Regex re(R"([\x00-\x1f\x7f])");
    return re;
}

// Keywords are read back as a list, so they are compared item by item.
bool shows(const std::string& key, const std::string& read_back, const std::string& wanted) {
    // "red,blue" and "red, blue" both split into red and blue, so spacing around the commas does
    // not fail the check. The order of the items still counts.
    if (key == "keywords") return keyword_items(read_back) == keyword_items(wanted);
    return read_back == wanted;
}

}  // namespace

void Editor::validate(Format fmt, const EditRequest& req) {
    FieldPolicy policy = registry::policy(req.key, fmt);
    std::string where = req.key + " em " + std::string(label(fmt));
    if (req.is_removal()) {
        if (!policy.removable) throw UnsupportedOperationError("Remoção não permitida: " + where);
        return;
    }
    if (!policy.editable) throw UnsupportedOperationError("Edição não permitida: " + where);
    const std::string& value = *req.value;
    // A value that sanitising would change holds invalid UTF-8, so it is refused instead of being
    // written altered. Tab, CR and LF fall in the 0x00 to 0x1f range and are refused too.
    if (text::sanitize_utf8(value) != value || control_re().search(value))
        throw InvalidValueError("O valor contém caracteres de controle ou quebras de linha.");
    if (text::length(value) > static_cast<std::size_t>(policy.max_length))
        throw InvalidValueError("O valor excede " + std::to_string(policy.max_length) + " caracteres.");
    if (text::is_blank(value))
        throw InvalidValueError("Use 'Remover' para apagar o campo em vez de salvar um valor vazio.");
}

FieldWrites Editor::field_writes(const std::vector<EditRequest>& requests) {
    FieldWrites values;
    for (const auto& r : requests) {
        // A linear search keeps the order of first appearance: title=A, author=B, title=C becomes
        // title=C, author=B.
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& kv) { return kv.first == r.key; });
        if (it == values.end())
            values.emplace_back(r.key, r.value);
        else
            it->second = r.value;
    }
    return values;
}

EditResult Editor::apply(const Path& path, const std::vector<EditRequest>& requests,
                         const std::optional<Path>& output) const {
    if (requests.empty()) throw InvalidValueError("Nenhuma alteração solicitada.");
    AnalysisResult before = analyzer_.analyze(path);
    const Format format = before.file.format;
    // Must stay outside the try block: InvalidValueError is not a SkarvelinError, so raised in
    // there it would come out as a SanitizeFailedError.
    for (const auto& r : requests) validate(format, r);
    const Path source = before.file.path;
    const Path destination = output ? *output : fs_.clean_output_path(source);
    if (fs_.same_file(destination, source))
        throw SanitizeFailedError("O destino não pode ser o próprio arquivo original.");
    check_output_name(destination.filename().string());
    try {
        std::unique_ptr<Staged> staged = fs_.stage(source, destination);
        handlers_.of(format).write(staged->path(), field_writes(requests));
        AnalysisResult interim = analyzer_.analyze(staged->path());
        for (const auto& r : requests) {
            // Null means that no field carries the key, which is the proof a removal needs and a
            // failure for an edit.
            const MetadataField* field = interim.get(r.key);
            if (r.is_removal() && field) throw VerificationFailedError("Campo ainda presente após remoção: " + r.key);
            if (r.is_removal()) continue;
            // Every tag that carries the key must show the new value, or an
            // old copy (an XMP dc:subject beside the PDF entry) would survive.
            bool confirmed = field != nullptr;
            for (const auto& f : interim.fields)
                if (f.key == r.key) confirmed = confirmed && shows(r.key, f.display_value, *r.value);
            if (!confirmed) throw VerificationFailedError("Campo não confirmado após edição: " + r.key);
        }
        // Any throw above skips this line, so an unconfirmed copy is not committed.
        staged->commit();
    } catch (const SkarvelinError&) {
        throw;
    } catch (const std::exception& e) {
        // The current exception goes along as the cause, so technical_detail can still report what
        // failed underneath.
        throw SanitizeFailedError(e.what(), std::current_exception());
    }
    AnalysisResult after = analyzer_.analyze(destination);
    std::vector<std::string> applied;
    for (const auto& r : requests) applied.push_back(r.key);
    return EditResult{source, destination, std::move(before), std::move(after), std::move(applied)};
}

}  // namespace skarvelin
