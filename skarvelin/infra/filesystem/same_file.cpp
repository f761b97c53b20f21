#include "infra/filesystem/same_file.hpp"

#include <filesystem>
#include <system_error>

namespace skarvelin {

bool is_same_file(const Path& destination, const Path& original) {
    std::error_code ec;
    if (!std::filesystem::exists(destination, ec)) return false;
    auto resolved_destination = std::filesystem::canonical(destination, ec);
    if (!ec) {
        std::error_code ec2;
        auto resolved_original = std::filesystem::canonical(original, ec2);
        if (!ec2 && resolved_destination == resolved_original) return true;
    }
    // Device and inode: catches every other way of naming the same file.
    std::error_code ec3;
    return std::filesystem::equivalent(destination, original, ec3) && !ec3;
}

}  // namespace skarvelin
