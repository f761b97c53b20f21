/*
 * Parses the arguments, runs one subcommand and turns its outcome into text and an exit status.
 * Help and usage errors are printed and returned before anything else is set up, and "ui" goes to
 * the desktop starter. For the rest, main builds the services, run_command finds the handler in
 * HANDLERS, and the handler calls the services and prints to out. Handlers signal failure by
 * throwing, and main alone maps exceptions to a message, a log entry and a status. Report paths
 * are checked before any cleaning starts, because the report itself is written last.
 */
#include "cli/cli.hpp"

#include <exception>
#include <filesystem>
#include <ostream>

#include "cli/json_output.hpp"
#include "cli/parser.hpp"
#include "container/services.hpp"
#include "core/errors.hpp"
#include "core/reports.hpp"
#include "core/shown_fields.hpp"
#include "core/text.hpp"
#include "infra/filesystem/report_file.hpp"
#include "infra/filesystem/same_file.hpp"
#include "infra/logging/logger.hpp"
#include "infra/platform/interrupts.hpp"
#include "infra/platform/platform.hpp"

namespace skarvelin::cli {

namespace {

void run_analyze(const Services& services, const CommandLine& line, std::ostream& out) {
    AnalysisResult result = services.analyzer->analyze(*line.file);
    if (line.json)
        out << analysis_json(result);
    else
        out << render_analysis_txt(result, local_now) << "\n";
}

constexpr const char* REPORT_OVER_FILE =
    "O relatório não pode ser gravado sobre o arquivo de entrada, sobre a cópia limpa nem sobre um arquivo da "
    "pasta processada. Escolha outro caminho para --report.";

// Two paths are one place if is_same_file says so or if their absolute, canonical forms are equal:
// "./a.txt" and "a.txt" match even before a.txt exists.
bool same_place(const Path& a, const Path& b) {
    if (is_same_file(a, b)) return true;
    // Names that do not exist yet (the cleaned copy) are compared as paths.
    std::error_code ec1, ec2;
    Path ra = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ec1);
    Path rb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), ec2);
    // A failed resolution yields an empty path, so without the error checks two unresolvable paths
    // would compare equal.
    return !ec1 && !ec2 && ra == rb;
}

// Refused before any work: a report written over one of these would destroy
// a file the user has or is about to get.
void check_report_path(const std::optional<std::string>& report, const std::vector<Path>& protected_files) {
    if (!report) return;
    for (const auto& p : protected_files)
        if (same_place(Path(*report), p)) throw InvalidValueError(REPORT_OVER_FILE);
}

std::string shown_name(const Path& p) { return text::visible(p.filename().string()); }

void run_clean(const Services& services, const CommandLine& line, std::ostream& out) {
    std::optional<Path> output;
    if (line.output) output = Path(*line.output);
    // A folder given as the output receives the copy under its usual name, as cp does.
    if (output && services.fs->is_folder(*output)) {
        Path input = services.fs->validate_input(*line.file);
        // From here on output names a file, not the folder, so the report check below compares the
        // real target.
        output = services.fs->free_name(*output, services.fs->clean_name(input));
    }
    if (line.report) {
        Path input = services.fs->validate_input(*line.file);
        // The default name is fixed now, so the report can be checked against it.
        if (!output) output = services.fs->clean_output_path(input);
        check_report_path(line.report, {input, *output});
    }
    // With neither --output nor --report, output is still empty here and the choice of target is
    // left to the sanitizer.
    SanitizationResult result = services.sanitizer->sanitize(*line.file, output);
    out << "Limpeza concluída: " << shown_name(result.output) << "\n";
    CleaningCounts counts = count_cleaning(result);
    out << counts.removed << " campos removidos (" << counts.removed_identifying
        << " potencialmente identificáveis). Verificação pós-limpeza: " << value(result.status) << ".\n";
    if (!result.kept_elsewhere.empty()) {
        out << "Valores removidos que permanecem no conteúdo do documento:\n";
        for (const auto& note : result.kept_elsewhere) out << "  " << note << "\n";
    }
    // Flushed first so that the outcome is already visible if writing the report throws.
    out.flush();
    if (line.report) write_report(*line.report, render_sanitization_txt(result, local_now));
}

// Splits each --set item at its first equals sign: "title=a=b" gives the key "title" and the value
// "a=b". "title=" gives an empty value, which is not the same request as a removal, marked by
// nullopt.
std::vector<EditRequest> edit_requests(const CommandLine& line) {
    std::vector<EditRequest> requests;
    for (const auto& item : line.set) {
        auto eq = item.find('=');
        if (eq == std::string::npos)
            throw InvalidValueError("Use --set CHAVE=VALOR (faltou o sinal de igual em: " + item + ")");
        requests.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    // Removals follow all the --set items whatever their order on the command line, because the
    // parser keeps the two in separate lists.
    for (const auto& key : line.remove) requests.push_back({key, std::nullopt});
    return requests;
}

void run_edit(const Services& services, const CommandLine& line, std::ostream& out) {
    std::vector<EditRequest> requests = edit_requests(line);
    std::optional<Path> output;
    if (line.output) output = Path(*line.output);
    EditResult result = services.editor->apply(*line.file, requests, output);
    out << "Alterações aplicadas em " << shown_name(result.output) << ": " << text::visible(text::join(result.applied))
        << "\n";
}

void run_batch(const Services& services, const CommandLine& line, std::ostream& out) {
    BatchScan scan = services.scanner->scan(*line.folder);
    if (line.report) {
        // The check covers all of scan.items rather than just scan.supported(), so a report cannot
        // replace a file that the batch would ignore either.
        std::vector<Path> tree;
        for (const auto& item : scan.items) tree.push_back(item.path);
        check_report_path(line.report, tree);
        if (line.out && same_place(Path(*line.report), Path(*line.out))) throw InvalidValueError(REPORT_OVER_FILE);
    }
    out << scan.supported().size() << " arquivos compatíveis, " << scan.ignored().size() << " ignorados.\n";
    out.flush();
    std::optional<Path> output_dir;
    if (line.out) output_dir = Path(*line.out);
    // With n = 3 and total = 12 the line starts with "[3/12]". Flushing after each item keeps the
    // progress current when the output is piped.
    auto progress = [&](const BatchItem& item, int n, int total) {
        out << "[" << n << "/" << total << "] " << shown_name(item.path) << ": " << value(item.status);
        // A copy that keeps the document's own content says so where it is announced.
        if (item.content_kept) out << " - " << item.error;
        out << "\n";
        out.flush();
    };
    BatchResult result = services.runner->run(scan, progress, nullptr, output_dir);
    // With --report the summary goes to the file only, and the output keeps just the count and
    // progress lines.
    if (line.report)
        write_report(*line.report, render_batch_txt(result, local_now));
    else
        out << render_batch_txt(result, local_now) << "\n";
}

using Handler = void (*)(const Services&, const CommandLine&, std::ostream&);
constexpr std::pair<std::string_view, Handler> HANDLERS[] = {
    {"analyze", run_analyze}, {"clean", run_clean}, {"edit", run_edit}, {"batch", run_batch}};

void run_command(const Services& services, const CommandLine& line, std::ostream& out) {
    for (const auto& [name, handler] : HANDLERS)
        if (name == line.cmd) return handler(services, line, out);
    // The parser accepts only names from its own table and main diverts "ui", so this is reached
    // when a command is in that table but not in HANDLERS. It ends as status 1.
    throw std::logic_error("unknown command " + line.cmd);
}

// Names the command's target for the log, after redact; "-" stands for a command line with neither
// file nor folder.
std::string target_token(const CommandLine& line) {
    if (line.file) return redact(*line.file);
    if (line.folder) return redact(*line.folder);
    return "-";
}

}  // namespace

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const DesktopStarter& start_desktop, const std::string& program_path) {
    ParseOutcome outcome = parse(args);
    if (auto* exit = std::get_if<ParserExit>(&outcome)) {
        out << exit->out;
        err << exit->err;
        return exit->status;
    }
    const CommandLine& line = std::get<CommandLine>(outcome);
    Logger& logger = get_logger();
    // The window opens on a file or folder given, as "skarvelin FILE" does.
    if (line.cmd == "ui") {
        std::vector<std::string> desktop_args{program_path};
        if (line.file) desktop_args.push_back(*line.file);
        return start_desktop(desktop_args);
    }

    // Ctrl-C, a kill or a closed terminal ends a command without leaving
    // children or files behind.
    InterruptCleanup interrupts;
    // Building the services is inside the try, so a failure there is logged and mapped to a status
    // like one from the command itself.
    try {
        auto services = build_default();
        run_command(*services, line, out);
        out.flush();
        return 0;
    } catch (const ChainedError& e) {
        // The system's own errors, InvalidValueError and NotAFolderError: the
        // first show their fixed user message, the other two their own text.
        logger.warning(line.cmd + " falhou para " + target_token(line) + ": " + e.kind());
        // An error that is not a SkarvelinError may quote the user's arguments, as the one for a
        // --set item without an equals sign does, so its text goes through text::visible.
        auto* own = dynamic_cast<const SkarvelinError*>(&e);
        err << (own ? own->user_text() : text::visible(e.what())) << "\n";
        return 2;
    } catch (...) {
        auto error = std::current_exception();
        // The technical detail goes to the log alone; the user sees a fixed sentence.
        logger.error("erro inesperado em " + line.cmd + ": " + error_kind(error), technical_detail(error, 10));
        err << "Ocorreu um erro inesperado.\n";
        return 1;
    }
}

}  // namespace skarvelin::cli
