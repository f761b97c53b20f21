/*
 * Looks for the graphical interface in a module loaded at run time and passes it the command line.
 * The candidates are tried in order, and the first that yields the entry function runs and
 * supplies the return value. If none does, the first failure is printed and the result is 1.
 */
#include "launch/desktop_loader.hpp"

#include <iostream>

#include "infra/platform/app_paths.hpp"
#include "infra/platform/os.hpp"
#include "ui/desktop_entry.hpp"

namespace skarvelin {

std::vector<std::filesystem::path> desktop_module_candidates(const std::filesystem::path& executable_dir) {
    return {executable_dir / DESKTOP_MODULE, executable_dir.parent_path() / "lib" / "skarvelin" / DESKTOP_MODULE};
}

int load_and_run_desktop(const std::vector<std::string>& args) {
    std::string why;
    const auto& dir = app_paths().executable_dir;
    for (const auto& candidate : desktop_module_candidates(dir ? *dir : std::filesystem::current_path())) {
        std::string failure;
        void* function = os::module_function(candidate, "skarvelin_run_desktop", failure);
        if (!function) {
            if (why.empty()) why = failure;
            continue;
        }
        using Entry = int (*)(int, const char* const*);
        auto entry = reinterpret_cast<Entry>(function);
        // The pointers borrow from `args`, which outlives the call. No null closes the array, so
        // the count alone marks its end.
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        // The module stays loaded until the program ends: Qt does not unload.
        return entry(static_cast<int>(argv.size()), argv.data());
    }
    std::cerr << "Não foi possível abrir a interface gráfica: " << why << "\n";
    return 1;
}

}  // namespace skarvelin
