// The desktop as a module the program loads only when it opens a window, so
// the command line starts without loading Qt.
#include "ui/desktop_entry.hpp"

#include <string>
#include <vector>

#include "ui/desktop.hpp"

extern "C" int skarvelin_run_desktop(int argc, const char* const* argv) {
    std::vector<std::string> args(argv, argv + argc);
    return skarvelin::ui::run_desktop(args);
}
