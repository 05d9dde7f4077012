#include "zvk_launcher/setup/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace zvk_launcher::setup {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
};

// OpenSSL fails here only when it cannot allocate: as out of memory
// anywhere else, that ends the program.
Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) std::abort();
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_->md); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) std::abort();
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> out{};
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(context_->md, out.data(), &n) != 1 || n != out.size()) std::abort();
    return out;
}

std::array<std::uint8_t, 32> Sha256::of(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finish();
}

}  // namespace zvk_launcher::setup
