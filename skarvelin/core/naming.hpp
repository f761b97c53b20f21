#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace skarvelin {

// Splits a file name into stem and extension. The extension runs from the last
// dot to the end, provided a character other than a dot comes before that dot:
// "arquivo.tar.gz" -> ("arquivo.tar", ".gz"), ".perfil" -> (".perfil", ""),
// "nota." -> ("nota", ".").
std::pair<std::string, std::string> split_name(const std::string& name);

// File names are limited to 255 bytes on the systems we run on.
inline constexpr std::size_t MAX_NAME_BYTES = 255;

// Refuses, before any work, an output name that no file system could hold
// (InvalidValueError with a message for the user).
void check_output_name(const std::string& file_name);

}  // namespace skarvelin
