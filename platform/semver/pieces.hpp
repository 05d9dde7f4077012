#pragma once
// The pieces that the version and the requirement readers share: numbers,
// identifier lists, and the error texts that name where reading stopped.

#include <cstdint>
#include <string>
#include <string_view>

#include "semver/version.hpp"

namespace semver {

enum class Place { Major, Minor, Patch, Pre, Build };

std::string_view place_name(Place place);

// Reads a number without leading zeros from the front of `text`.
Result<std::uint64_t> take_number(std::string_view& text, Place place);

// Reads dot-separated identifiers ([0-9A-Za-z-]+) from the front of `text`;
// numeric pre-release identifiers may not have leading zeros. Empty when
// `text` does not start with one.
Result<std::string> take_identifiers(std::string_view& text, Place place);

// "'x'" for the first character of `text`.
std::string first_char(std::string_view text);

Error unexpected_end(Place place);
Error unexpected_char(Place place, std::string_view text);
Error unexpected_after(Place place, std::string_view text);

}  // namespace semver
