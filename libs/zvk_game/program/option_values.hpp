#pragma once
// Readers of the command line's option values; each gives nothing for a
// value it does not accept.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zvk_game/program/args.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_game {

// Decimal digits with at most one leading "+"; no sign, blank or other
// character, and within the type's range.
std::optional<std::uint32_t> read_u32(std::string_view text);
std::optional<std::uint16_t> read_u16(std::string_view text);
std::optional<std::uint64_t> read_u64(std::string_view text);

// Decimal notation with optional sign, fraction and exponent, no blanks
// around. A time may be "inf" (a window run without end), never NaN;
// beyond the range it saturates to infinity or zero. An angle or a zoom
// must be finite.
std::optional<double> read_f64(std::string_view text);
std::optional<float> read_f32(std::string_view text);

// "WxH", split at the first lower-case "x"; neither side 0.
std::optional<Size> read_size(std::string_view text);

// Comma-separated pieces, each trimmed; pieces that are not numbers are
// dropped and exactly three numbers must remain.
std::optional<std::array<float, 3>> read_look_at(std::string_view text);

// ASCII letter case ignored.
std::optional<zvk_settings::WindowMode> read_window(std::string_view text);
std::optional<zvk_settings::Look> read_look(std::string_view text);

}  // namespace zvk_game
