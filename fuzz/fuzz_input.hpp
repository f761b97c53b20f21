#pragma once

// Shared pieces of the fuzz targets: the input as a temporary file for the
// adapters that read paths, and the error types that count as a refusal.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace skarvelin::fuzz {

// One file per process, rewritten for every input; removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& extension) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                ("skarvelin-fuzz-" + std::to_string(::getpid()) + extension);
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path_;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a file holds now, to compare a cleaned file with a second clean of it.
inline std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Strips the file at `path` twice through `handler`: the second strip of a
// cleaned file must change nothing, or the target stops on the input.
// The system's own refusals are for the caller to catch.
template <typename Handler, typename Format>
void strip_twice_alike(const Handler& handler, const std::filesystem::path& path, Format format) {
    handler.strip(path, format);
    std::string once = contents(path);
    handler.strip(path, format);
    if (contents(path) != once) __builtin_trap();
}

}  // namespace skarvelin::fuzz
