#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace skarvelin::cli {

// Starts the desktop interface with the given argument list (program path only).
using DesktopStarter = std::function<int(const std::vector<std::string>&)>;

// The command line: parses, builds the services, runs one command and returns
// the exit status (0 done, 1 unexpected failure, 2 expected failure or usage).
int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const DesktopStarter& start_desktop, const std::string& program_path = "skarvelin");

}  // namespace skarvelin::cli
