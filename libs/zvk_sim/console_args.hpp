#pragma once
// The argument rules of console lines: splitting at white space outside
// double quotes, and the number forms of Int, Float and Bool arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_sim::console {

// Splits at Unicode white space outside double quotes; quotes toggle and are
// dropped; an argument is emitted when it received a character or a quote.
std::vector<std::string> split_arguments(std::string_view text);

// A 64-bit signed integer, decimal or (after "0x"/"0X") hexadecimal, each
// with an optional sign; none on overflow or any other character.
std::optional<std::int64_t> parse_int(std::string_view text);

// A decimal floating-point number, or "inf", "infinity", "nan" in any case,
// each with an optional sign.
std::optional<double> parse_float(std::string_view text);

// "1"/"true" or "0"/"false", ASCII letters in any case.
std::optional<bool> parse_bool(std::string_view text);

}  // namespace zvk_sim::console
