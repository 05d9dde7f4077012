#pragma once
// Bearer tokens and ids: random bytes from the operating system, and the
// SHA-256 under which a token is stored (its text never is).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_store {

struct CryptoError {
    std::string message;
    std::string text() const { return message; }
};

zvk_core::Result<std::vector<std::uint8_t>, CryptoError> random_bytes(std::size_t count);

// 32 random bytes as 64 lower-case hexadecimal characters.
zvk_core::Result<std::string, CryptoError> new_token();

// An account or collection id: a letter and random hexadecimal, so that it
// never reads as a number (a report's all-digit target id is a listing).
zvk_core::Result<std::string, CryptoError> new_id(char prefix);

std::string sha256_hex(std::string_view bytes);
// The raw 32 bytes of the SHA-256.
std::string sha256_bytes(std::string_view bytes);

// base64url without padding, as proof-key challenges are written.
std::string b64url(std::string_view bytes);
// 32 random bytes in base64url (43 characters): sign-in states and codes.
zvk_core::Result<std::string, CryptoError> new_b64url_secret();

// Equal texts, compared in a time that does not depend on where they differ.
bool constant_time_equal(std::string_view a, std::string_view b);

std::string hex(std::span<const std::uint8_t> bytes);

std::string base64(std::string_view bytes);
// None when the text is not base64 as `base64` writes it.
zvk_core::Result<std::string, CryptoError> from_base64(std::string_view text);

}  // namespace zvk_store
