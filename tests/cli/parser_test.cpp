#include "cli/parser.hpp"

#include <gtest/gtest.h>

#include "cli/json_output.hpp"
#include "infra/filesystem/report_file.hpp"
#include "launch/launcher.hpp"

namespace skarvelin::cli {
namespace {

CommandLine parsed(const std::vector<std::string>& args) {
    auto outcome = parse(args);
    if (auto* exit = std::get_if<ParserExit>(&outcome)) {
        ADD_FAILURE() << "parser exited: " << exit->err << exit->out;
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
    EXPECT_EQ(synopsis("ui"), "skarvelin ui [-h]");
}

TEST(Parser, OptionsInAnyOrderWithPrefixesAndEquals) {
    CommandLine c = parsed({"clean", "--rep=r.txt", "a.pdf", "--out", "x.pdf", "-o", "y.pdf"});
    EXPECT_EQ(c.cmd, "clean");
    EXPECT_EQ(c.file, "a.pdf");
    EXPECT_EQ(c.report, "r.txt");
    EXPECT_EQ(c.output, "y.pdf");  // last value wins

    CommandLine e = parsed({"edit", "f.pdf", "--set", "title=a=b", "--remove", "author", "--set=subject=", "--rem", "k"});
    EXPECT_EQ(e.set, (std::vector<std::string>{"title=a=b", "subject="}));
    EXPECT_EQ(e.remove, (std::vector<std::string>{"author", "k"}));

    CommandLine b = parsed({"batch", "--out", "saida", "pasta"});
    EXPECT_EQ(b.folder, "pasta");
    EXPECT_EQ(b.out, "saida");
    EXPECT_TRUE(parsed({"analyze", "--js", "x"}).json);
    EXPECT_EQ(parsed({"analyze", "--", "-arquivo.jpg"}).file, "-arquivo.jpg");
    EXPECT_EQ(parsed({"ui"}).cmd, "ui");
}

TEST(Parser, HelpAndVersion) {
    ParserExit v = exited({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "skarvelin 3.0.1\n");
    for (std::string level : {"", "analyze", "clean", "batch", "edit", "ui"}) {
        std::vector<std::string> args;
        if (!level.empty()) args.push_back(level);
        args.push_back("-h");
        ParserExit h = exited(args);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.out.rfind("uso: " + synopsis(level) + "\n", 0), 0u) << h.out;
        EXPECT_TRUE(h.err.empty());
    }
    EXPECT_NE(exited({"--help"}).out.find("Inspeção e limpeza local de metadados."), std::string::npos);
    EXPECT_NE(exited({"clean", "--help"}).out.find("Grava relatório TXT neste caminho"), std::string::npos);
}

TEST(Parser, UsageErrors) {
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
        EXPECT_TRUE(e.out.empty());
        EXPECT_EQ(e.err.rfind("uso: " + synopsis(c.level) + "\n", 0), 0u) << e.err;
        std::string prog = c.level.empty() ? "skarvelin: erro: " : "skarvelin " + c.level + ": erro: ";
        EXPECT_NE(e.err.find(prog), std::string::npos) << e.err;
    }
    EXPECT_NE(exited({}).err.find("cmd"), std::string::npos);
    EXPECT_EQ(exited({"analyze", "a", "--bogus"}).status, 2);
    EXPECT_EQ(exited({"analyze", "a", "b"}).status, 2);
    // A prefix that names one option is that option.
    EXPECT_EQ(parsed({"batch", "p", "--o", "x"}).out, "x");
    EXPECT_EQ(parsed({"edit", "f", "--re", "x"}).remove, std::vector<std::string>{"x"});
}

TEST(Launcher, ChoosesTheFrontEnd) {
    LaunchPlan none = plan_launch({"/bin/skarvelin"}, true, true);
    EXPECT_TRUE(none.desktop);
    EXPECT_EQ(none.args, std::vector<std::string>{"/bin/skarvelin"});
    EXPECT_TRUE(plan_launch({"/bin/skarvelin", "-psn_0_1234"}, true, true).desktop);
    LaunchPlan windowed = plan_launch({"/bin/skarvelin", "analyze", "x"}, false, true);
    EXPECT_TRUE(windowed.desktop);
    EXPECT_EQ(windowed.args, std::vector<std::string>{"/bin/skarvelin"});
    EXPECT_TRUE(plan_launch({"/bin/skarvelin", "analyze", "x"}, true, false).desktop);
    LaunchPlan cli = plan_launch({"/bin/skarvelin", "-psn_1", "analyze", "x"}, true, true);
    EXPECT_FALSE(cli.desktop);
    EXPECT_EQ(cli.args, (std::vector<std::string>{"analyze", "x"}));
}

TEST(Launcher, FilesOpenTheDesktopOnThem) {
    auto exists = [](const std::string& arg) { return arg == "/f/foto.jpg" || arg == "analyze" || arg == "pasta"; };
    struct Case {
        std::vector<std::string> argv;
        bool has_streams;
        bool desktop;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        // A file manager's "Abrir com": no terminal, the file goes along.
        {{"/bin/s", "/f/foto.jpg"}, false, true, {"/bin/s", "/f/foto.jpg"}},
        {{"/bin/s", "-psn_0_1", "/f/foto.jpg", "sumiu.pdf"}, false, true, {"/bin/s", "/f/foto.jpg"}},
        // From a terminal, arguments that are all files or folders.
        {{"/bin/s", "/f/foto.jpg", "pasta"}, true, true, {"/bin/s", "/f/foto.jpg", "pasta"}},
        // Commands stay commands, even beside a file of that name.
        {{"/bin/s", "analyze", "/f/foto.jpg"}, true, false, {"analyze", "/f/foto.jpg"}},
        {{"/bin/s", "/f/foto.jpg", "sumiu.pdf"}, true, false, {"/f/foto.jpg", "sumiu.pdf"}},
        {{"/bin/s", "sumiu.pdf"}, true, false, {"sumiu.pdf"}},
        {{"/bin/s", "--version"}, true, false, {"--version"}},
    };
    for (const auto& c : cases) {
        LaunchPlan plan = plan_launch(c.argv, c.has_streams, c.has_streams, exists);
        SCOPED_TRACE(c.argv.back());
        EXPECT_EQ(plan.desktop, c.desktop);
        EXPECT_EQ(plan.args, c.args);
    }
}

TEST(Json, StringEscaping) {
    AnalysisResult result;
    MetadataField field;
    field.key = "title";
    field.display_value = "ação \"x\" \\ \b\f\n\r\t \x01 \x1f";
    result.fields = {field};
    EXPECT_NE(analysis_json(result).find(
                  "\"value\": \"ação \\\"x\\\" \\\\ \\b\\f\\n\\r\\t \\u0001 \\u001f\","),
              std::string::npos)
        << analysis_json(result);
}

TEST(Json, AnalysisLayout) {
    AnalysisResult empty;
    EXPECT_EQ(analysis_json(empty), "[]\n");
    AnalysisResult r;
    MetadataField f;
    f.key = "author";
    f.label = "Autor";
    f.display_value = "Ana";
    f.category = Category::IDENTIFYING;
    f.sensitivity = Sensitivity::IDENTIFYING;
    f.policy = {true, true, true, 255};
    r.fields = {f, f};
    r.fields[1].policy = {};
    EXPECT_EQ(analysis_json(r),
              "[\n  {\n    \"key\": \"author\",\n    \"label\": \"Autor\",\n    \"value\": \"Ana\",\n"
              "    \"category\": \"identifying\",\n    \"sensitivity\": \"identifying\",\n    \"editable\": true,\n"
              "    \"removable\": true\n  },\n  {\n    \"key\": \"author\",\n    \"label\": \"Autor\",\n"
              "    \"value\": \"Ana\",\n    \"category\": \"identifying\",\n    \"sensitivity\": \"identifying\",\n"
              "    \"editable\": false,\n    \"removable\": false\n  }\n]\n");
}

}  // namespace
}  // namespace skarvelin::cli

namespace skarvelin {
namespace {

TEST(ReportFile, LineEndsFollowThePlatform) {
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::Windows), "a\r\nb\r\n");
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::Linux), "a\nb\n");
    EXPECT_EQ(with_line_ends("a\nb\n", Platform::MacOS), "a\nb\n");
}

}  // namespace
}  // namespace skarvelin
