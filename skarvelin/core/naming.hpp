#pragma once

#include <string>
#include <utility>

namespace skarvelin {

// Splits a file name into stem and extension. The extension runs from the last
// dot to the end, provided a character other than a dot comes before that dot:
// "arquivo.tar.gz" -> ("arquivo.tar", ".gz"), ".perfil" -> (".perfil", ""),
// "nota." -> ("nota", ".").
std::pair<std::string, std::string> split_name(const std::string& name);

}  // namespace skarvelin
