/*
 * Checks the per-user folders and the reveal and open commands for Linux, macOS and Windows.
 * Platform, home and environment are passed as arguments, so one machine can test all three
 * without touching its own variables.
 */
#include "infra/platform/platform.hpp"

#include <gtest/gtest.h>

#include <map>

namespace skarvelin {
namespace {

namespace fs = std::filesystem;

EnvLookup env_of(std::map<std::string, std::string> values) {
    // The map is captured by copy, so the lookup outlives the argument. An absent name gives no
    // value, unlike one set to an empty string.
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Platform, PerUserFolders) {
    fs::path home = "/home/ana";
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({})), "/home/ana/.local/share/Skarvelin");
    // An empty variable counts as unset; used as it is, it would give a relative path.
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({{"XDG_DATA_HOME", ""}})), "/home/ana/.local/share/Skarvelin");
    EXPECT_EQ(app_data_dir(Platform::Linux, home, env_of({{"XDG_DATA_HOME", "/d"}})), "/d/Skarvelin");
    EXPECT_EQ(log_dir(Platform::Linux, home, env_of({})), "/home/ana/.local/share/Skarvelin/logs");
    EXPECT_EQ(app_data_dir(Platform::MacOS, home, env_of({})), "/home/ana/Library/Application Support/Skarvelin");
    EXPECT_EQ(log_dir(Platform::MacOS, home, env_of({})), "/home/ana/Library/Logs/Skarvelin");
    EXPECT_EQ(app_data_dir(Platform::Windows, home, env_of({{"LOCALAPPDATA", "/L"}})), "/L/Skarvelin");
    EXPECT_EQ(log_dir(Platform::Windows, home, env_of({})), "/home/ana/AppData/Local/Skarvelin/logs");
}

TEST(Platform, RevealAndOpenCommands) {
    using V = std::vector<std::string>;
    // The "--" ends the options, so a path starting with a dash is not taken for one.
    EXPECT_EQ(reveal_command(Platform::MacOS, "/a/b.pdf"), (V{"open", "-R", "--", "/a/b.pdf"}));
    EXPECT_EQ(open_command(Platform::MacOS, "/a/b.pdf"), (V{"open", "--", "/a/b.pdf"}));
    // The switch and the path form one argument, with slashes turned into backslashes.
    EXPECT_EQ(reveal_command(Platform::Windows, "C:/a/b c.pdf"), (V{"explorer", "/select,C:\\a\\b c.pdf"}));
    EXPECT_EQ(reveal_command(Platform::Windows, "C:\\a\\b.pdf"), (V{"explorer", "/select,C:\\a\\b.pdf"}));
    EXPECT_EQ(open_command(Platform::Windows, "C:/a/b.pdf"), V{});
    // The parent folder is opened, as xdg-open cannot select a file.
    EXPECT_EQ(reveal_command(Platform::Linux, "/a/b.pdf"), (V{"xdg-open", "/a"}));
    EXPECT_EQ(open_command(Platform::Linux, "/a/b.pdf"), (V{"xdg-open", "/a/b.pdf"}));
}

}  // namespace
}  // namespace skarvelin
