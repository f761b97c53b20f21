/*
 * Decides where the application keeps its data and logs, and how a file is shown or opened, for
 * each operating system. The rules take the platform, home folder and environment lookup as
 * arguments and only compute a path or an argument list. The overloads without a platform feed
 * them the running machine's values, while `reveal` and `open_file` hand the resulting command to
 * the `os` functions.
 */
#include "infra/platform/platform.hpp"

#include <algorithm>
#include <ctime>

#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

// Settled at compile time; a target that is neither Apple nor Windows follows the Linux rules.
Platform current_platform() {
#if defined(__APPLE__)
    return Platform::MacOS;
#elif defined(_WIN32)
    return Platform::Windows;
#else
    return Platform::Linux;
#endif
}

EnvLookup process_env() {
    return [](const std::string& name) { return os::environment(name); };
}

fs::path home_dir() { return os::home_folder(); }

fs::path app_data_dir(Platform platform, const fs::path& home, const EnvLookup& env) {
    switch (platform) {
        case Platform::MacOS:
            return home / "Library" / "Application Support" / "Skarvelin";
        case Platform::Windows: {
            auto local = env("LOCALAPPDATA");
            return (local ? fs::path(*local) : home / "AppData" / "Local") / "Skarvelin";
        }
        case Platform::Linux:
        default: {
            // An empty XDG_DATA_HOME counts as unset: with home `/home/u` both give
            // `/home/u/.local/share/Skarvelin`, while `/data` gives `/data/Skarvelin`.
            auto xdg = env("XDG_DATA_HOME");
            return (xdg && !xdg->empty() ? fs::path(*xdg) : home / ".local" / "share") / "Skarvelin";
        }
    }
}

fs::path log_dir(Platform platform, const fs::path& home, const EnvLookup& env) {
    if (platform == Platform::MacOS) return home / "Library" / "Logs" / "Skarvelin";
    // Outside macOS the logs sit inside the data folder, so they follow the same environment
    // variables.
    return app_data_dir(platform, home, env) / "logs";
}

fs::path app_data_dir() { return app_data_dir(current_platform(), home_dir(), process_env()); }
fs::path log_dir() { return log_dir(current_platform(), home_dir(), process_env()); }

std::vector<std::string> reveal_command(Platform platform, const fs::path& path) {
    switch (platform) {
        case Platform::MacOS:
            return {"open", "-R", "--", path.string()};
        case Platform::Windows: {
            // Explorer takes only its own separator after "/select,".
            std::string native = path.string();
            std::replace(native.begin(), native.end(), '/', '\\');
            // The prefix is joined after the replacement, which would otherwise turn its own
            // slash: `C:/a/b.txt` becomes `/select,C:\a\b.txt`.
            return {"explorer", "/select," + native};
        }
        case Platform::Linux:
        default:
            // xdg-open cannot select a file, so the folder holding it is opened instead.
            return {"xdg-open", path.parent_path().string()};
    }
}

std::vector<std::string> open_command(Platform platform, const fs::path& path) {
    switch (platform) {
        case Platform::MacOS:
            return {"open", "--", path.string()};
        case Platform::Windows:
            return {};
        case Platform::Linux:
        default:
            return {"xdg-open", path.string()};
    }
}

void reveal(const fs::path& path) { os::start_detached(reveal_command(current_platform(), path)); }
void open_file(const fs::path& path) {
    std::vector<std::string> argv = open_command(current_platform(), path);
    if (argv.empty())
        os::shell_open(path);
    else
        os::start_detached(argv);
}

std::string local_now() {
    std::time_t t = std::time(nullptr);
    std::tm local = os::local_time(t);
    char buf[32];
    // The text takes 19 characters and a terminator, well within the 32 bytes.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

}  // namespace skarvelin
