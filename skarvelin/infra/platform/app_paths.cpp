#include "infra/platform/app_paths.hpp"

#include <fstream>
#include <string>
#include <system_error>

#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

std::optional<fs::path> source_root_of_build(const fs::path& executable_dir) {
    // Programs of a build live in its folder or one or two levels below it
    // (tests/, tools/, bench/).
    fs::path dir = executable_dir;
    for (int level = 0; level < 3 && !dir.empty(); ++level, dir = dir.parent_path()) {
        std::ifstream in(dir / SOURCE_MARKER);
        std::string line;
        if (in && std::getline(in, line) && !line.empty()) return fs::path(line);
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

AppPaths resolve_app_paths(const std::optional<fs::path>& executable_dir, const std::optional<fs::path>& source_root) {
    AppPaths paths;
    paths.executable_dir = executable_dir;
    std::error_code ec;
    if (executable_dir) {
        fs::path package = executable_dir->parent_path() / "share" / "skarvelin";
        if (fs::is_directory(package / "skarvelin" / "ui", ec)) {
            paths.packaged = true;
            paths.package_resource_dir = package;
            paths.resource_root = package / "skarvelin";
            paths.dev_root = package;
            return paths;
        }
    }
    // Neither installed nor built from a checkout: the program's own folder,
    // where start-up then finds nothing and says so.
    paths.resource_root = source_root ? *source_root : executable_dir.value_or(fs::current_path(ec));
    paths.dev_root = paths.resource_root.parent_path();
    return paths;
}

const AppPaths& app_paths() {
    static const AppPaths paths = [] {
        std::optional<fs::path> dir;
        if (auto exe = os::executable_path()) dir = exe->parent_path();
        return resolve_app_paths(dir, dir ? source_root_of_build(*dir) : std::nullopt);
    }();
    return paths;
}

}  // namespace skarvelin
