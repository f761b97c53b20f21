/*
 * Looks for the ExifTool program in an ordered list of places and works out how to start it. A
 * context gathers the platform, the override and the known folders; the list is built from it
 * alone, and the first entry that is a regular file is returned with the environment and
 * interpreter words that suit it. The order of the list is therefore the order of preference. When
 * no entry is a file, the search throws an error naming the places tried.
 */
#include "infra/exiftool_locator/exiftool_locator.hpp"

#include <system_error>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/platform/app_paths.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

std::string exe_name(Platform platform) { return platform == Platform::Windows ? "exiftool.exe" : "exiftool"; }

std::vector<fs::path> candidates(const LocatorContext& c) {
    std::vector<fs::path> out;
    // An empty value counts as unset. The override comes first but does not end the list: if it
    // names no regular file, the search goes on to the places below.
    if (c.override_path && !c.override_path->empty()) out.emplace_back(*c.override_path);
    const std::string exe = exe_name(c.platform);
    if (c.packaged) {
        if (c.platform == Platform::MacOS && c.executable_dir) {
            const fs::path& d = *c.executable_dir;
            // For an executable in X.app/Contents/MacOS the parent is Contents, so the second and
            // third places lie in Contents/Frameworks and Contents/Resources.
            out.push_back(d / BUNDLE_DIR / "exiftool");
            out.push_back(d.parent_path() / "Frameworks" / BUNDLE_DIR / "exiftool");
            out.push_back(d.parent_path() / "Resources" / BUNDLE_DIR / "exiftool");
        }
        if (c.resource_dir) out.push_back(*c.resource_dir / BUNDLE_DIR / exe);
        if (c.platform == Platform::Windows && c.executable_dir) {
            out.push_back(*c.executable_dir / "_internal" / BUNDLE_DIR / "exiftool.exe");
            out.push_back(*c.executable_dir / BUNDLE_DIR / "exiftool.exe");
        }
    }
    // Added for packaged programs too, as the last resort, so the list is never empty.
    out.push_back(c.dev_root / "vendor" / BUNDLE_DIR / exe);
    return out;
}

std::vector<std::string> interpreter_for(Platform platform, const fs::path& path) {
    // The extension decides before the platform does, in any letter case: ExifTool.EXE gets no
    // interpreter even on Linux.
    if (text::ascii_lower(path.extension().string()) == ".exe") return {};
    switch (platform) {
        case Platform::Windows:
            return {};
        case Platform::MacOS:
            return {"/usr/bin/perl"};
        case Platform::Linux:
        default:
            return {"perl"};
    }
}

std::map<std::string, std::string> env_for(Platform platform, const fs::path& folder) {
    std::error_code ec;
    fs::path lib = folder / "lib" / "perl5";
    if (!fs::is_directory(lib, ec)) return {};
    std::string value = lib.string();
    fs::path arch = lib / "darwin-thread-multi-2level";
    // For the folder /t this gives /t/lib/perl5:/t/lib/perl5/darwin-thread-multi-2level.
    if (fs::is_directory(arch, ec)) value += (platform == Platform::Windows ? ";" : ":") + arch.string();
    return {{"PERL5LIB", value}};
}

ExifToolLocation locate(const LocatorContext& context) {
    std::vector<fs::path> list = candidates(context);
    for (const auto& candidate : list) {
        std::error_code ec;
        // A probing error counts as a missing file.
        if (fs::is_regular_file(candidate, ec)) {
            // Always the absolute path of what was found: a bare relative name
            // would otherwise be looked up on PATH when it is started.
            fs::path found = fs::absolute(candidate, ec);
            if (ec) found = candidate;
            return {found, env_for(context.platform, found.parent_path()), interpreter_for(context.platform, found)};
        }
    }
    std::string joined;
    for (const auto& candidate : candidates(context)) {
        if (!joined.empty()) joined += ", ";
        joined += candidate.string();
    }
    throw ExifToolError("ExifTool não encontrado. Procurado em: " + joined);
}

LocatorContext current_locator_context(const std::optional<fs::path>& repo_root) {
    const AppPaths& paths = app_paths();
    LocatorContext c;
    c.platform = current_platform();
    c.override_path = process_env()(OVERRIDE_VARIABLE);
    c.packaged = paths.packaged;
    c.executable_dir = paths.executable_dir;
    c.resource_dir = paths.package_resource_dir;
    // Only the last place in the list changes; an override or a packaged copy that exists still
    // comes before it.
    c.dev_root = repo_root ? *repo_root : paths.dev_root;
    return c;
}

ExifToolLocation locate(const std::optional<fs::path>& repo_root) { return locate(current_locator_context(repo_root)); }

}  // namespace skarvelin
