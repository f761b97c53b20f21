#include "infra/platform/app_paths.hpp"

#include <system_error>

#ifndef SKARVELIN_SOURCE_RESOURCE_ROOT
#define SKARVELIN_SOURCE_RESOURCE_ROOT "."
#endif

namespace skarvelin {

namespace fs = std::filesystem;

AppPaths resolve_app_paths(const std::optional<fs::path>& executable_dir, const fs::path& source_root) {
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
    paths.resource_root = source_root;
    paths.dev_root = source_root.parent_path();
    return paths;
}

const AppPaths& app_paths() {
    static const AppPaths paths = [] {
        std::error_code ec;
        fs::path exe = fs::canonical("/proc/self/exe", ec);
        std::optional<fs::path> dir;
        if (!ec) dir = exe.parent_path();
        return resolve_app_paths(dir, fs::path(SKARVELIN_SOURCE_RESOURCE_ROOT));
    }();
    return paths;
}

}  // namespace skarvelin
