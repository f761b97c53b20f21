/*
 * Turns line feeds into the platform's terminator and writes the result in binary mode, so the
 * stream does no translation of its own.
 */
#include "infra/filesystem/report_file.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace skarvelin {

std::string with_line_ends(const std::string& text, Platform platform) {
    if (platform != Platform::Windows) return text;
    std::string out;
    for (char c : text) out += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    return out;
}

void write_report(const std::filesystem::path& path, const std::string& text, Platform platform) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::filesystem::filesystem_error("write_report", path, std::error_code(errno, std::generic_category()));
    out << with_line_ends(text, platform);
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still
    // reaches the check below.
    out.close();
    if (!out)
        throw std::filesystem::filesystem_error("write_report", path, std::error_code(EIO, std::generic_category()));
}

}  // namespace skarvelin
