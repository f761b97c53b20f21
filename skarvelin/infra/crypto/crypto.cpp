/*
 * Computes SHA-1 and SHA-256 digests and random bytes through OpenSSL, giving digests as lowercase
 * hex. Digest owns the hashing context for Sha256 and for the one-call functions alike: the
 * constructor starts it, update may run many times, and finish comes once, at the end.
 */
#include "infra/crypto/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <system_error>

#include "infra/platform/os.hpp"

namespace skarvelin::crypto {

namespace {

std::string hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // High half first and two digits a byte, so leading zeros stay: 0x0A gives "0a".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

struct Digest {
    // As a member it is already built when the constructor body throws, so the context is freed
    // then too.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    explicit Digest(const EVP_MD* md) {
        if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) throw std::runtime_error("digest init");
    }
    void update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx.get(), data, n); }
    // Closes the context, so no update or second finish may follow. SHA-1 gives 40 digits, SHA-256
    // gives 64.
    std::string finish() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx.get(), out, &len);
        return hex(out, len);
    }
};

}  // namespace

struct Sha256::State : Digest {
    State() : Digest(EVP_sha256()) {}
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;
void Sha256::update(std::string_view bytes) { state_->update(bytes.data(), bytes.size()); }
std::string Sha256::hex() { return state_->finish(); }

std::string sha1_hex(std::string_view data) {
    Digest d(EVP_sha1());
    d.update(data.data(), data.size());
    return d.finish();
}

std::string sha256_file_hex(const std::filesystem::path& path, std::size_t chunk) {
    std::error_code ec;
    os::File file = os::open_for_reading(path, ec);
    if (ec) throw std::filesystem::filesystem_error("sha256", path, ec);
    Digest d(EVP_sha256());
    std::vector<char> buffer(chunk);
    while (std::size_t n = file.read(buffer.data(), buffer.size(), ec)) d.update(buffer.data(), n);
    // The loop also ends when a read fails with nothing read; this check keeps the digest of a
    // partly read file from being returned.
    if (ec) throw std::filesystem::filesystem_error("sha256", path, ec);
    return d.finish();
}

std::vector<std::uint8_t> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // A failure throws instead of handing out the zero-filled vector. The count must fit an int;
    // zero returns an empty vector without a call.
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) throw std::runtime_error("RAND_bytes failed");
    return out;
}

// Counts bytes, not digits: 16 gives 32 characters.
std::string random_hex(std::size_t bytes) {
    auto b = random_bytes(bytes);
    return hex(b.data(), b.size());
}

}  // namespace skarvelin::crypto
