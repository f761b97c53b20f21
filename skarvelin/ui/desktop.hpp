#pragma once

#include <string>
#include <vector>

namespace skarvelin::ui {

// Runs the desktop interface and returns its exit status.
int run_desktop(const std::vector<std::string>& args);

}  // namespace skarvelin::ui
