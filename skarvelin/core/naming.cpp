#include "core/naming.hpp"

namespace skarvelin {

std::pair<std::string, std::string> split_name(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') >= dot) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace skarvelin
