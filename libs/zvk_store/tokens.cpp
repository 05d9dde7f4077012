/*
 * Makes random tokens and ids and does the hashing and text encodings around them, on top of
 * OpenSSL. The token, id and secret makers draw from random_bytes, pass its error on unchanged,
 * and write the bytes through hex or b64url. Failures come back as a CryptoError in the result.
 */
#include "zvk_store/tokens.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace zvk_store {

zvk_core::Result<std::vector<std::uint8_t>, CryptoError> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // RAND_bytes returns 1 only on success; otherwise the buffer is dropped and OpenSSL's queued
    // error becomes the message.
    if (RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        return zvk_core::fail(CryptoError{std::string("no random numbers: ") + text});
    }
    return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High half first, so the byte 0xAF is written "af".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

zvk_core::Result<std::string, CryptoError> new_token() {
    auto bytes = random_bytes(32);
    if (!bytes) return zvk_core::fail(bytes.error());
    return hex(*bytes);
}

// Eight bytes give 16 hexadecimal digits, so an id is 17 characters long with its prefix.
zvk_core::Result<std::string, CryptoError> new_id(char prefix) {
    auto bytes = random_bytes(8);
    if (!bytes) return zvk_core::fail(bytes.error());
    return std::string(1, prefix) + hex(*bytes);
}

std::string sha256_hex(std::string_view bytes) {
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(digest);
}

std::string sha256_bytes(std::string_view bytes) {
    std::string digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string b64url(std::string_view bytes) {
    // 32 bytes encode to 44 characters with one '=' at the end; without it 43 remain.
    std::string out = base64(bytes);
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

zvk_core::Result<std::string, CryptoError> new_b64url_secret() {
    auto bytes = random_bytes(32);
    if (!bytes) return zvk_core::fail(bytes.error());
    return b64url(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    // The lengths are public (a challenge is always 43 characters).
    if (a.size() != b.size()) return false;
    // CRYPTO_memcmp looks at all the bytes, where memcmp or == may stop at the first difference
    // and so tell its place by the time taken.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64(std::string_view bytes) {
    // Each started group of 3 bytes takes 4 characters: 32 bytes make 11 groups, hence 44.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

zvk_core::Result<std::string, CryptoError> from_base64(std::string_view text) {
    if (text.size() % 4 != 0) return zvk_core::fail(CryptoError{"not base64"});
    std::string out(3 * (text.size() / 4), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return zvk_core::fail(CryptoError{"not base64"});
    // EVP_DecodeBlock keeps the padding's zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    // Each '=' stands for one byte that was not in the input: "TQ==" decodes to 3 bytes, and
    // taking off two leaves the single "M".
    if (!text.empty() && text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

}  // namespace zvk_store
