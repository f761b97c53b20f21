/*
 * Turns the argument list into a CommandLine to run, or a ParserExit holding the text to print and
 * the status to return. The table in commands() drives everything: parse reads the subcommand name
 * and hands the remaining arguments to parse_command, while synopsis and help_text build their
 * texts from the same rows. Errors are returned as values through usage_error, not thrown. Some
 * are returned on the spot, but unrecognized arguments are collected and reported together at the
 * end, after the check for a missing positional.
 */
#include "cli/parser.hpp"

#include <algorithm>

#include "container/version.hpp"
#include "core/text.hpp"

namespace skarvelin::cli {

namespace {

constexpr const char* PROG = "skarvelin";
constexpr const char* DESCRIPTION = "Inspeção e limpeza local de metadados.";
constexpr const char* HELP_HELP = "mostra esta mensagem de ajuda e sai";

// Where an option goes: Help and Version end the parse; Json is a flag; the
// others take a value.
enum class Dest { Help, Version, Json, Output, Out, Report, Set, Remove };

// One option of a subcommand: its flags, where its value goes, the name shown
// for the value (empty for a flag) and its help text.
struct Option {
    // Order matters: the first flag is the one shown in the synopsis, and the last is the one
    // named when a flag is wrongly given a value.
    std::vector<std::string> flags;
    Dest dest;
    std::string metavar;
    std::string help;
    bool takes_value() const { return !metavar.empty(); }
};

struct Command {
    std::string name;
    std::string help;
    std::string positional;  // "file", "folder", "path" or empty
    std::string positional_help;
    std::vector<Option> options;
    bool positional_optional = false;
};

// Built on the first call and never changed, so pointers from find_command stay valid. Row order
// is the order shown in the help. A new row also needs an entry in HANDLERS in cli/cli.cpp, or a
// branch in main as "ui" has.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"analyze", "Analisa um arquivo", "file", "", {{{"--json"}, Dest::Json, "", ""}}},
        {"clean",
         "Cria uma cópia _clean sem metadados e verifica",
         "file",
         "",
         {{{"-o", "--output"}, Dest::Output, "OUTPUT", ""},
          {{"--report"}, Dest::Report, "REPORT", "Grava relatório TXT neste caminho"}}},
        {"batch",
         "Limpa todos os arquivos suportados de uma pasta (cópias _clean)",
         "folder",
         "",
         {{{"--out"}, Dest::Out, "OUT", "Pasta de saída (espelha a estrutura)"},
          {{"--report"}, Dest::Report, "REPORT", ""}}},
        {"edit",
         "Edita/remove campos permitidos, gravando em uma cópia",
         "file",
         "",
         {{{"--set"}, Dest::Set, "KEY=VALUE", ""},
          {{"--remove"}, Dest::Remove, "KEY", ""},
          {{"-o", "--output"}, Dest::Output, "OUTPUT", ""}}},
        {"ui", "Abre a interface gráfica", "path", "Arquivo a analisar ou pasta a limpar em lote", {}, true},
    };
    return table;
}

const Command* find_command(const std::string& name) {
    for (const auto& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

std::string choices() {
    std::vector<std::string> names;
    for (const auto& c : commands()) names.push_back(c.name);
    return "{" + text::join(names, ",") + "}";
}

std::string option_synopsis(const Option& o) {
    std::string s = "[" + o.flags.front();
    if (o.takes_value()) s += " " + o.metavar;
    return s + "]";
}

// Repeats the value name after each flag, as in "-o OUTPUT, --output OUTPUT".
std::string option_invocation(const Option& o) {
    std::string s;
    for (const auto& f : o.flags) {
        if (!s.empty()) s += ", ";
        s += f;
        if (o.takes_value()) s += " " + o.metavar;
    }
    return s;
}

// Help texts start at column 24. "-h, --help" makes a line of 12 characters, so 12 spaces follow.
std::string help_line(const std::string& invocation, const std::string& help) {
    std::string line = "  " + invocation;
    if (help.empty()) return line + "\n";
    // The limit of 22 leaves at least two spaces between the columns and keeps the unsigned
    // subtraction from wrapping; a longer invocation gets its help on the next line.
    if (line.size() <= 22) return line + std::string(24 - line.size(), ' ') + help + "\n";
    return line + "\n" + std::string(24, ' ') + help + "\n";
}

// An empty level means the program itself. Status 2 goes with text for the error stream only.
ParserExit usage_error(const std::string& level, const std::string& message) {
    std::string prog = level.empty() ? PROG : std::string(PROG) + " " + level;
    return {2, "", "uso: " + synopsis(level) + "\n" + prog + ": erro: " + message + "\n"};
}

// Resolves a long option written in full or as an unambiguous prefix.
std::variant<const Option*, std::string> match_long(const std::vector<Option>& options, const std::string& name) {
    std::vector<const Option*> hits;
    for (const auto& o : options)
        for (const auto& f : o.flags)
            if (f == name) return &o;
    std::vector<std::string> names;
    for (const auto& o : options)
        for (const auto& f : o.flags)
            if (f.size() > 2 && f.rfind("--", 0) == 0 && f.rfind(name, 0) == 0) {
                hits.push_back(&o);
                names.push_back(f);
            }
    if (hits.size() == 1) return hits.front();
    if (hits.empty()) return std::string();
    return "opção ambígua: " + name + " pode corresponder a " + text::join(names);
}

ParseOutcome parse_command(const Command& cmd, const std::vector<std::string>& args) {
    CommandLine line;
    line.cmd = cmd.name;
    std::vector<Option> options = cmd.options;
    // Help is added to a local copy of the options, so that it matches by prefix like the others.
    // The pointer is taken after the insertion, which would invalidate an earlier one, and options
    // must not change from then on.
    options.insert(options.begin(), Option{{"-h", "--help"}, Dest::Help, "", HELP_HELP});
    const Option* help_option = &options.front();
    std::vector<std::string> unknown;
    bool only_positionals = false;
    std::optional<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a positional, and after "--" everything does.
        bool looks_like_option = !only_positionals && arg.size() > 1 && arg[0] == '-';
        if (!only_positionals && arg == "--") {
            only_positionals = true;
            continue;
        }
        if (!looks_like_option) {
            // The first positional is kept; a further one is unrecognized, not a replacement.
            if (!positional && !cmd.positional.empty())
                positional = arg;
            else
                unknown.push_back(arg);
            continue;
        }
        const Option* option = nullptr;
        std::optional<std::string> inline_value;
        if (arg.rfind("--", 0) == 0) {
            std::string name = arg;
            // Only the first equals sign splits: "--set=title=a=b" gives the name "--set" and the
            // value "title=a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inline_value = arg.substr(eq + 1);
            }
            auto match = match_long(options, name);
            if (auto* message = std::get_if<std::string>(&match)) {
                if (!message->empty()) return usage_error(cmd.name, *message);
                unknown.push_back(arg);
                continue;
            }
            option = std::get<const Option*>(match);
        } else {
            // A short flag is the first two characters and the rest is its value: "-oout.pdf"
            // means "-o" with "out.pdf". An equals sign is not stripped here, so "-o=x" gives
            // "=x".
            std::string flag = arg.substr(0, 2);
            for (const auto& o : options)
                if (std::find(o.flags.begin(), o.flags.end(), flag) != o.flags.end()) option = &o;
            if (!option) {
                unknown.push_back(arg);
                continue;
            }
            if (arg.size() > 2) inline_value = arg.substr(2);
        }
        // Help ends the parse at once, even after unrecognized arguments or without the required
        // positional.
        if (option == help_option) {
            if (inline_value) return usage_error(cmd.name, "argumento " + arg + ": não aceita valor");
            return ParserExit{0, help_text(cmd.name), ""};
        }
        if (!option->takes_value()) {
            if (inline_value) return usage_error(cmd.name, "argumento " + option->flags.back() + ": não aceita valor");
            if (option->dest == Dest::Json) line.json = true;
            continue;
        }
        std::string value;
        if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1][0] == '-')) {
            value = args[++i];
        } else {
            return usage_error(cmd.name, "argumento " + text::join(option->flags, "/") + ": esperava um valor");
        }
        // For single values the last occurrence wins, while --set and --remove accumulate in
        // order. The last three cases take no value and only complete the switch.
        switch (option->dest) {
            case Dest::Output:
                line.output = value;
                break;
            case Dest::Out:
                line.out = value;
                break;
            case Dest::Report:
                line.report = value;
                break;
            case Dest::Set:
                line.set.push_back(value);
                break;
            case Dest::Remove:
                line.remove.push_back(value);
                break;
            case Dest::Help:
            case Dest::Version:
            case Dest::Json:
                break;
        }
    }
    if (!cmd.positional.empty() && !positional && !cmd.positional_optional)
        return usage_error(cmd.name, "os seguintes argumentos são obrigatórios: " + cmd.positional);
    // The empty level makes this error show the program's synopsis instead of the subcommand's.
    if (!unknown.empty()) {
        return usage_error("", "argumentos não reconhecidos: " + text::join(unknown, " "));
    }
    // The "path" of "ui" is stored as the file even when it names a folder; nothing here looks at
    // the disk.
    if (cmd.positional == "file" || cmd.positional == "path") line.file = positional;
    if (cmd.positional == "folder") line.folder = positional;
    return line;
}

}  // namespace

bool is_command(const std::string& word) { return find_command(word) != nullptr; }

// The level must be empty or a name from commands(), because the row found is used directly.
// "clean" gives "skarvelin clean [-h] [-o OUTPUT] [--report REPORT] file", and an optional
// positional appears in brackets, as in "skarvelin ui [-h] [path]".
std::string synopsis(const std::string& level) {
    if (level.empty()) return std::string(PROG) + " [-h] [--version] " + choices() + " ...";
    const Command* cmd = find_command(level);
    std::string s = std::string(PROG) + " " + level + " [-h]";
    for (const auto& o : cmd->options) s += " " + option_synopsis(o);
    if (!cmd->positional.empty()) s += cmd->positional_optional ? " [" + cmd->positional + "]" : " " + cmd->positional;
    return s;
}

std::string help_text(const std::string& level) {
    std::string out = "uso: " + synopsis(level) + "\n\n";
    if (level.empty()) {
        out += std::string(DESCRIPTION) + "\n\n";
        out += "argumentos posicionais:\n  " + choices() + "\n";
        // The two extra spaces indent the names below the list of choices, and they count towards
        // the column width.
        for (const auto& c : commands()) out += help_line("  " + c.name, c.help);
        out += "\nopções:\n";
        out += help_line("-h, --help", HELP_HELP);
        out += help_line("--version", "mostra a versão do programa e sai");
        return out;
    }
    const Command* cmd = find_command(level);
    if (!cmd->positional.empty()) {
        out += "argumentos posicionais:\n";
        out += help_line(cmd->positional, cmd->positional_help);
        out += "\n";
    }
    out += "opções:\n";
    // Written separately because the rows in commands() do not list help; parse_command adds it
    // only to its own copy.
    out += help_line("-h, --help", HELP_HELP);
    for (const auto& o : cmd->options) out += help_line(option_invocation(o), o.help);
    return out;
}

// The first argument settles the outcome: a top-level option, a subcommand or an error. Options of
// a subcommand must therefore follow its name.
ParseOutcome parse(const std::vector<std::string>& args) {
    static const std::vector<Option> top = {{{"-h", "--help"}, Dest::Help, "", HELP_HELP},
                                            {{"--version"}, Dest::Version, "", ""}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || (arg.size() > 2 && arg.rfind("--", 0) == 0)) {
            // The whole argument is matched with no split at an equals sign, so "--v" finds
            // "--version" but "--version=1" is unrecognized.
            auto match = match_long(top, arg);
            if (auto* message = std::get_if<std::string>(&match)) {
                if (!message->empty()) return usage_error("", *message);
                return usage_error("", "argumentos não reconhecidos: " + arg);
            }
            const Option* o = std::get<const Option*>(match);
            if (o->dest == Dest::Help) return ParserExit{0, help_text(""), ""};
            return ParserExit{0, std::string(PROG) + " " + VERSION + "\n", ""};
        }
        if (arg.size() > 1 && arg[0] == '-') return usage_error("", "argumentos não reconhecidos: " + arg);
        const Command* cmd = find_command(arg);
        if (!cmd) {
            std::string list;
            for (const auto& c : commands()) list += (list.empty() ? "'" : ", '") + c.name + "'";
            return usage_error("", "argumento cmd: escolha inválida: '" + arg + "' (escolha entre " + list + ")");
        }
        return parse_command(*cmd, std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
    }
    return usage_error("", "os seguintes argumentos são obrigatórios: cmd");
}

}  // namespace skarvelin::cli
