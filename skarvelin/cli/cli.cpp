#include "cli/cli.hpp"

#include <exception>
#include <ostream>

#include "cli/json_output.hpp"
#include "cli/parser.hpp"
#include "infra/filesystem/report_file.hpp"
#include "container/services.hpp"
#include "core/errors.hpp"
#include "core/reports.hpp"
#include "infra/logging/logger.hpp"

namespace skarvelin::cli {

namespace {

void run_analyze(const Services& services, const CommandLine& line, std::ostream& out) {
    AnalysisResult result = services.analyzer->analyze(*line.file);
    if (line.json)
        out << analysis_json(result);
    else
        out << render_analysis_txt(result) << "\n";
}

void run_clean(const Services& services, const CommandLine& line, std::ostream& out) {
    std::optional<Path> output;
    if (line.output) output = Path(*line.output);
    SanitizationResult result = services.sanitizer->sanitize(*line.file, output);
    out << "Limpeza concluída: " << result.output.filename().string() << "\n";
    out << result.removed.size() << " campos removidos (" << result.removed_identifying_count()
        << " potencialmente identificáveis). Verificação pós-limpeza: " << value(result.status) << ".\n";
    out.flush();
    if (line.report) write_report(*line.report, render_sanitization_txt(result));
}

std::vector<EditRequest> edit_requests(const CommandLine& line) {
    std::vector<EditRequest> requests;
    for (const auto& item : line.set) {
        auto eq = item.find('=');
        if (eq == std::string::npos)
            throw InvalidValueError("Use --set CHAVE=VALOR (faltou o sinal de igual em: " + item + ")");
        requests.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    for (const auto& key : line.remove) requests.push_back({key, std::nullopt});
    return requests;
}

void run_edit(const Services& services, const CommandLine& line, std::ostream& out) {
    std::vector<EditRequest> requests = edit_requests(line);
    std::optional<Path> output;
    if (line.output) output = Path(*line.output);
    EditResult result = services.editor->apply(*line.file, requests, output);
    std::string keys;
    for (const auto& key : result.applied) keys += (keys.empty() ? "" : ", ") + key;
    out << "Alterações aplicadas em " << result.output.filename().string() << ": " << keys << "\n";
}

void run_batch(const Services& services, const CommandLine& line, std::ostream& out) {
    BatchScan scan = services.scanner->scan(*line.folder);
    out << scan.supported().size() << " arquivos compatíveis, " << scan.ignored().size() << " ignorados.\n";
    out.flush();
    std::optional<Path> output_dir;
    if (line.out) output_dir = Path(*line.out);
    auto progress = [&](const BatchItem& item, int n, int total) {
        out << "[" << n << "/" << total << "] " << item.path.filename().string() << ": " << value(item.status) << "\n";
        out.flush();
    };
    BatchResult result = services.runner->run(scan, progress, nullptr, output_dir);
    if (line.report)
        write_report(*line.report, render_batch_txt(result));
    else
        out << render_batch_txt(result) << "\n";
}

void run_command(const Services& services, const CommandLine& line, std::ostream& out) {
    if (line.cmd == "analyze") return run_analyze(services, line, out);
    if (line.cmd == "clean") return run_clean(services, line, out);
    if (line.cmd == "edit") return run_edit(services, line, out);
    if (line.cmd == "batch") return run_batch(services, line, out);
    throw std::logic_error("unknown command " + line.cmd);
}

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
    if (line.cmd == "ui") return start_desktop({program_path});

    try {
        auto services = build_default();
        run_command(*services, line, out);
        out.flush();
        return 0;
    } catch (const ChainedError& e) {
        // The system's own errors, InvalidValueError and NotAFolderError: the
        // first show their fixed user message, the other two their own text.
        logger.warning(line.cmd + " falhou para " + target_token(line) + ": " + e.kind());
        auto* own = dynamic_cast<const SkarvelinError*>(&e);
        err << (own ? own->fixed_user_message() : e.what()) << "\n";
        return 2;
    } catch (...) {
        auto error = std::current_exception();
        logger.error("erro inesperado em " + line.cmd + ": " + error_kind(error), technical_detail(error, 10));
        err << "Ocorreu um erro inesperado.\n";
        return 1;
    }
}

}  // namespace skarvelin::cli
