#pragma once
// Number and string text in the forms the system's messages, checksums and
// files use: shortest round-trip digits, "1" for Display and "1.0" for
// Debug, exponent form in Debug only for very small or large magnitudes,
// and quoted, escaped strings. C's printf forms differ on every one of
// these points.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zvk_core {

// Buffer sizes for the writing forms below. Display never uses an exponent,
// so the smallest double needs over 300 places.
inline constexpr std::size_t display_text_max = 400;
inline constexpr std::size_t debug_text_max = 32;

// The forms of display() and debug() written into `out`, which holds at
// least display_text_max / debug_text_max characters, without allocating;
// return the length written, as std::to_chars does.
std::size_t write_display(char* out, double value);
std::size_t write_display(char* out, float value);
std::size_t write_debug(char* out, double value);
std::size_t write_debug(char* out, float value);

// `{}`: plain decimal, never an exponent ("1", "0.00001", "NaN", "inf").
std::string display(double value);
std::string display(float value);

// `{:?}`: always a fraction or an exponent ("1.0", "1e-5", "1.5e16").
std::string debug(double value);
std::string debug(float value);

// `{:?}` of a list of numbers: "[-157.5, 1.0, -60.0]".
std::string debug_list(std::span<const double> values);
std::string debug_list(std::span<const float> values);

// `{:.N}`: exactly `precision` digits after the point, rounded from the
// exact binary value with ties to even. A float converts to double exactly,
// so this serves both widths.
std::string fixed(double value, int precision);

// `{:?}` of a string: double quotes around, `\"`, `\\`, `\n`, `\r`, `\t`,
// `\0`, and `\u{hex}` for other control, format and combining characters.
// `text` is UTF-8; an invalid byte is written as U+FFFD.
std::string debug_str(std::string_view text);

// Appends the escaped body of a string or character literal, without
// quotes. `quote` ('"' or '\'') is the one quote character that is escaped.
void append_escaped(std::string& out, std::string_view text, char quote);

}  // namespace zvk_core
