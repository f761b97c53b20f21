#include "infra/platform/platform.hpp"

#include <ctime>

#include "infra/platform/posix_handles.hpp"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace skarvelin {

namespace fs = std::filesystem;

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
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

fs::path home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::current_path();
}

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
            auto xdg = env("XDG_DATA_HOME");
            return (xdg && !xdg->empty() ? fs::path(*xdg) : home / ".local" / "share") / "Skarvelin";
        }
    }
}

fs::path log_dir(Platform platform, const fs::path& home, const EnvLookup& env) {
    if (platform == Platform::MacOS) return home / "Library" / "Logs" / "Skarvelin";
    return app_data_dir(platform, home, env) / "logs";
}

fs::path app_data_dir() { return app_data_dir(current_platform(), home_dir(), process_env()); }
fs::path log_dir() { return log_dir(current_platform(), home_dir(), process_env()); }

std::vector<std::string> reveal_command(Platform platform, const fs::path& path) {
    switch (platform) {
        case Platform::MacOS:
            return {"open", "-R", "--", path.string()};
        case Platform::Windows:
            return {"explorer", "/select," + path.string()};
        case Platform::Linux:
        default:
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

void start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnAttributes attr;
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, attr.get(), args.data(), environ);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), argv[0]);
    // Reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

void reveal(const fs::path& path) { start_detached(reveal_command(current_platform(), path)); }
void open_file(const fs::path& path) { start_detached(open_command(current_platform(), path)); }

std::string local_now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

}  // namespace skarvelin
