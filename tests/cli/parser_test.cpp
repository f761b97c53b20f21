/*
 * Checks the command-line parser through its two outcomes, a filled CommandLine or a ParserExit
 * with status and texts. The helpers parsed and exited each demand one of them and record a test
 * failure on the other. The tests cover the usage lines, the forms an option may take, help and
 * version, and the errors with the level that reports them.
 */
#include "cli/parser.hpp"

#include <gtest/gtest.h>

namespace skarvelin::cli {
namespace {

CommandLine parsed(const std::vector<std::string>& args) {
    auto outcome = parse(args);
    if (auto* exit = std::get_if<ParserExit>(&outcome)) {
        ADD_FAILURE() << "parser exited: " << exit->err << exit->out;
        // ADD_FAILURE does not stop the test, so an empty command line goes back and the remaining
        // checks still run.
        return {};
    }
    return std::get<CommandLine>(outcome);
}

ParserExit exited(const std::vector<std::string>& args) {
    auto outcome = parse(args);
    if (auto* exit = std::get_if<ParserExit>(&outcome)) return *exit;
    ADD_FAILURE() << "parser did not exit";
    return {};
}

TEST(Parser, Synopses) {
    EXPECT_EQ(synopsis(""), "skarvelin [-h] [--version] {analyze,clean,batch,edit,ui} ...");
    EXPECT_EQ(synopsis("analyze"), "skarvelin analyze [-h] [--json] file");
    EXPECT_EQ(synopsis("clean"), "skarvelin clean [-h] [-o OUTPUT] [--report REPORT] file");
    EXPECT_EQ(synopsis("batch"), "skarvelin batch [-h] [--out OUT] [--report REPORT] folder");
    EXPECT_EQ(synopsis("edit"), "skarvelin edit [-h] [--set KEY=VALUE] [--remove KEY] [-o OUTPUT] file");
    EXPECT_EQ(synopsis("ui"), "skarvelin ui [-h] [path]");
}

TEST(Parser, OptionsInAnyOrderWithPrefixesAndEquals) {
    // "--rep" is short for --report and "--out" for --output, so "x.pdf" is stored first and then
    // replaced by the value of -o.
    CommandLine c = parsed({"clean", "--rep=r.txt", "a.pdf", "--out", "x.pdf", "-o", "y.pdf"});
    EXPECT_EQ(c.cmd, "clean");
    EXPECT_EQ(c.file, "a.pdf");
    EXPECT_EQ(c.report, "r.txt");
    EXPECT_EQ(c.output, "y.pdf");  // last value wins

    // Unlike -o, --set and --remove collect every value in order. Only the first "=" of
    // "--set=subject=" ends the option name; the second belongs to the value, which sets an empty
    // subject.
    CommandLine e =
        parsed({"edit", "f.pdf", "--set", "title=a=b", "--remove", "author", "--set=subject=", "--rem", "k"});
    EXPECT_EQ(e.set, (std::vector<std::string>{"title=a=b", "subject="}));
    EXPECT_EQ(e.remove, (std::vector<std::string>{"author", "k"}));

    CommandLine b = parsed({"batch", "--out", "saida", "pasta"});
    EXPECT_EQ(b.folder, "pasta");
    EXPECT_EQ(b.out, "saida");
    EXPECT_TRUE(parsed({"analyze", "--js", "x"}).json);
    // After "--" a leading dash no longer marks an option, so a file name may begin with one.
    EXPECT_EQ(parsed({"analyze", "--", "-arquivo.jpg"}).file, "-arquivo.jpg");
    EXPECT_EQ(parsed({"ui"}).cmd, "ui");
    EXPECT_EQ(parsed({"ui"}).file, std::nullopt);
    EXPECT_EQ(parsed({"ui", "foto.jpg"}).file, "foto.jpg");
}

TEST(Parser, HelpAndVersion) {
    ParserExit v = exited({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "skarvelin 3.0.1\n");
    // The empty level is the program itself, called with -h alone.
    for (std::string level : {"", "analyze", "clean", "batch", "edit", "ui"}) {
        std::vector<std::string> args;
        if (!level.empty()) args.push_back(level);
        args.push_back("-h");
        ParserExit h = exited(args);
        EXPECT_EQ(h.status, 0);
        // rfind from position 0 can match only at the start, so the help must open with the usage
        // line.
        EXPECT_EQ(h.out.rfind("uso: " + synopsis(level) + "\n", 0), 0u) << h.out;
        EXPECT_TRUE(h.err.empty());
    }
    EXPECT_NE(exited({"--help"}).out.find("Inspeção e limpeza local de metadados."), std::string::npos);
    EXPECT_NE(exited({"clean", "--help"}).out.find("Grava relatório TXT neste caminho"), std::string::npos);
}

TEST(Parser, UsageErrors) {
    // `level` is the command whose usage line the error must show; an unknown command or option
    // before any command belongs to the program itself.
    struct Case {
        std::vector<std::string> args;
        std::string level;
    } cases[] = {
        {{}, ""},
        {{"limpar"}, ""},
        {{"--nada"}, ""},
        {{"analyze"}, "analyze"},
        {{"clean", "a.pdf", "--report"}, "clean"},
        {{"clean", "a.pdf", "-o"}, "clean"},
        {{"edit", "f", "--set"}, "edit"},
    };
    for (const auto& c : cases) {
        ParserExit e = exited(c.args);
        EXPECT_EQ(e.status, 2);
        // Errors go to err alone, with status 2, while help and version use out with status 0.
        EXPECT_TRUE(e.out.empty());
        EXPECT_EQ(e.err.rfind("uso: " + synopsis(c.level) + "\n", 0), 0u) << e.err;
        std::string prog = c.level.empty() ? "skarvelin: erro: " : "skarvelin " + c.level + ": erro: ";
        EXPECT_NE(e.err.find(prog), std::string::npos) << e.err;
    }
    // An empty command line must name the missing argument.
    EXPECT_NE(exited({}).err.find("cmd"), std::string::npos);
    EXPECT_EQ(exited({"analyze", "a", "--bogus"}).status, 2);
    EXPECT_EQ(exited({"analyze", "a", "b"}).status, 2);
    // A prefix that names one option is that option.
    EXPECT_EQ(parsed({"batch", "p", "--o", "x"}).out, "x");
    // "--re" is enough in edit, where --remove is the one option that starts that way.
    EXPECT_EQ(parsed({"edit", "f", "--re", "x"}).remove, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace skarvelin::cli
