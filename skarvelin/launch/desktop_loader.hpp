#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skarvelin {

// Where the desktop module is looked for, in order: beside the program, then
// in the installed library folder "../lib/skarvelin".
std::vector<std::filesystem::path> desktop_module_candidates(const std::filesystem::path& executable_dir);

// Loads the desktop module and runs the desktop; without the module (or Qt)
// it says so on standard error and returns 1.
int load_and_run_desktop(const std::vector<std::string>& args);

}  // namespace skarvelin
