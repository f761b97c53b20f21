/*
 * Checks how plan_launch chooses between the desktop and the command line, and what the ui command
 * passes on to the window. The first two tests compare the plan's desktop flag and arguments for
 * given command lines. The last one runs cli::main with a callback that records the arguments in
 * place of opening a window.
 */
#include "launch/launcher.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.hpp"

namespace skarvelin {
namespace {

TEST(Launcher, ChoosesTheFrontEnd) {
    LaunchPlan none = plan_launch({"/bin/skarvelin"}, true, true);
    EXPECT_TRUE(none.desktop);
    EXPECT_EQ(none.args, std::vector<std::string>{"/bin/skarvelin"});
    EXPECT_TRUE(plan_launch({"/bin/skarvelin", "-psn_0_1234"}, true, true).desktop);
    // Either flag being false is enough to choose the desktop, even with a command present, and
    // the command and its argument are then left out of the plan.
    LaunchPlan windowed = plan_launch({"/bin/skarvelin", "analyze", "x"}, false, true);
    EXPECT_TRUE(windowed.desktop);
    EXPECT_EQ(windowed.args, std::vector<std::string>{"/bin/skarvelin"});
    EXPECT_TRUE(plan_launch({"/bin/skarvelin", "analyze", "x"}, true, false).desktop);
    // A command-line plan drops the program path and the -psn_ argument, while a desktop plan
    // keeps the program path first.
    LaunchPlan cli = plan_launch({"/bin/skarvelin", "-psn_1", "analyze", "x"}, true, true);
    EXPECT_FALSE(cli.desktop);
    EXPECT_EQ(cli.args, (std::vector<std::string>{"analyze", "x"}));
}

TEST(Launcher, FilesOpenTheDesktopOnThem) {
    // Answers for the disk: "analyze" exists here as a file too, and "sumiu.pdf" does not.
    auto exists = [](const std::string& arg) { return arg == "/f/foto.jpg" || arg == "analyze" || arg == "pasta"; };
    struct Case {
        std::vector<std::string> argv;
        bool has_streams;
        bool desktop;
        std::vector<std::string> args;
    };
    // Without streams, a missing file is dropped and the window opens on the rest; with streams,
    // one missing file sends the whole line to the command line.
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

// "skarvelin ui FILE" opens the window on the file, as "skarvelin FILE" does.
TEST(Launcher, UiOpensTheWindowOnAFileOrFolderGiven) {
    // The empty entry is ui without a path, which must start the window with the program path
    // alone.
    for (const auto& given : std::vector<std::vector<std::string>>{{}, {"/f/foto.jpg"}, {"pasta"}}) {
        std::vector<std::string> args = {"ui"};
        args.insert(args.end(), given.begin(), given.end());
        std::vector<std::string> started;
        std::ostringstream out, err;
        int status = cli::main(
            args, out, err,
            [&](const std::vector<std::string>& desktop_args) {
                started = desktop_args;
                return 0;
            },
            "/bin/s");
        EXPECT_EQ(status, 0) << err.str();
        std::vector<std::string> expected = {"/bin/s"};
        expected.insert(expected.end(), given.begin(), given.end());
        EXPECT_EQ(started, expected);
    }
}

}  // namespace
}  // namespace skarvelin
