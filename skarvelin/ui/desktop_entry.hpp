#pragma once

// The one symbol of the desktop module: runs the desktop interface with the
// given arguments and returns its exit status.
extern "C" int skarvelin_run_desktop(int argc, const char* const* argv);

// The module's file name, found beside the program or in ../lib/skarvelin.
inline constexpr const char* DESKTOP_MODULE = "libskarvelin_desktop.so";
