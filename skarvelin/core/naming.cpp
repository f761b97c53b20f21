/*
 * Finds where a name's extension begins and rejects over-long output names, working on strings
 * alone.
 */
#include "core/naming.hpp"

#include "core/errors.hpp"

namespace skarvelin {

std::pair<std::string, std::string> split_name(const std::string& name) {
    auto dot = name.rfind('.');
    // For a name of dots alone, find_first_not_of gives npos, which also passes the >= test, so
    // "..." stays whole.
    if (dot == std::string::npos || name.find_first_not_of('.') >= dot) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

void check_output_name(const std::string& file_name) {
    if (file_name.size() > MAX_NAME_BYTES)
        throw InvalidValueError("O nome do arquivo de saída é longo demais (" + std::to_string(file_name.size()) +
                                " bytes; o limite é " + std::to_string(MAX_NAME_BYTES) +
                                "). Escolha um nome mais curto.");
}

}  // namespace skarvelin
