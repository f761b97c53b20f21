#include "cli/cli.hpp"

#include <exception>
#include <ostream>

#include "cli/json_output.hpp"
#include "cli/parser.hpp"
#include "cli/report_file.hpp"
#include "container/services.hpp"
#include "core/errors.hpp"
#include "core/reports.hpp"
#include "infra/logging/logger.hpp"

namespace skarvelin::cli {

namespace {

// A use case that has not been wired into this build yet.
class NotAvailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void run_analyze(const Services& services, const CommandLine& line, std::ostream& out) {
    AnalysisResult result = services.analyzer->analyze(*line.file);
    if (line.json)
        out << analysis_json(result);
    else
        out << render_analysis_txt(result) << "\n";
}

void run_command(const Services& services, const CommandLine& line, std::ostream& out) {
    if (line.cmd == "analyze") return run_analyze(services, line, out);
    throw NotAvailableError("O comando " + line.cmd + " ainda não está disponível nesta versão.");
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
    } catch (const NotAvailableError& e) {
        err << e.what() << "\n";
        return 2;
    } catch (const SkarvelinError& e) {
        logger.warning(line.cmd + " falhou para " + target_token(line) + ": " + e.kind());
        err << e.fixed_user_message() << "\n";
        return 2;
    } catch (const InvalidValueError& e) {
        logger.warning(line.cmd + " falhou para " + target_token(line) + ": " + e.kind());
        err << e.what() << "\n";
        return 2;
    } catch (const NotAFolderError& e) {
        logger.warning(line.cmd + " falhou para " + target_token(line) + ": " + e.kind());
        err << e.what() << "\n";
        return 2;
    } catch (...) {
        auto error = std::current_exception();
        logger.error("erro inesperado em " + line.cmd + ": " + error_kind(error), technical_detail(error, 10));
        err << "Ocorreu um erro inesperado.\n";
        return 1;
    }
}

}  // namespace skarvelin::cli
