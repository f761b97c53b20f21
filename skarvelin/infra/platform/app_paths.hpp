#pragma once

#include <filesystem>
#include <optional>

namespace skarvelin {

// Where the running program finds its own files. In a source checkout the
// resource root is the checkout's "skarvelin" folder (holding ui/ and
// resources/) and the development root, where vendor/ lies, is its parent.
// An installed build keeps the same layout below
// {prefix}/share/skarvelin, which is then the package resource directory.
struct AppPaths {
    std::filesystem::path resource_root;
    std::filesystem::path dev_root;
    bool packaged = false;
    std::optional<std::filesystem::path> package_resource_dir;
    std::optional<std::filesystem::path> executable_dir;
};

// Decides from the executable's place; `source_root` is the checkout's
// resource root known at build time.
AppPaths resolve_app_paths(const std::optional<std::filesystem::path>& executable_dir,
                           const std::filesystem::path& source_root);
const AppPaths& app_paths();

}  // namespace skarvelin
