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

// A build folder names its checkout's resource root in this file, so that
// nothing of the checkout is compiled into the program: an installed copy
// finds its files from its own place only.
inline constexpr const char* SOURCE_MARKER = "skarvelin-source-root";

// The resource root named by the marker of the build holding the program,
// looked for in its folder and the two above it.
std::optional<std::filesystem::path> source_root_of_build(const std::filesystem::path& executable_dir);

// Decides from the executable's place: an installed layout first, else the
// checkout's resource root when the program belongs to a build.
AppPaths resolve_app_paths(const std::optional<std::filesystem::path>& executable_dir,
                           const std::optional<std::filesystem::path>& source_root);
const AppPaths& app_paths();

}  // namespace skarvelin
