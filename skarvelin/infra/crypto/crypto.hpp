#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Digests and random bytes from OpenSSL's libcrypto.
namespace skarvelin::crypto {

std::string sha1_hex(std::string_view data);
// A SHA-256 digest fed piece by piece; `hex` ends it.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Reads the file in pieces of `chunk` bytes. Throws std::filesystem::filesystem_error.
std::string sha256_file_hex(const std::filesystem::path& path, std::size_t chunk = 1048576);
// Cryptographically secure random bytes.
std::vector<std::uint8_t> random_bytes(std::size_t count);
std::string random_hex(std::size_t bytes);

}  // namespace skarvelin::crypto
