#pragma once
// The two small encodings of the account calls: a value out of a request
// target's query, and base64url.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zvk_launcher::account {

// The decoded value of `key` in the query of `target` (after its first
// "?"): the first "key=" piece only; "+" is a space, "%XY" a byte; a bad
// escape or a value that is not UTF-8 gives none.
std::optional<std::string> query_value(std::string_view target, std::string_view key);

// Base64 with the URL-safe alphabet and no trailing "=".
std::string b64url(std::span<const std::uint8_t> bytes);

}  // namespace zvk_launcher::account
