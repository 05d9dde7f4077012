#pragma once
// A 3 x 5 pixel face of digits, capital letters, "s" and some punctuation,
// drawn here for the synthetic fonts and the HUD's numerals.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zvk_testing {

inline constexpr int kFaceWidth = 3;
inline constexpr int kFaceHeight = 5;

// Every character the face draws, in ascending code order.
std::string_view face_characters();

// Rows top to bottom, bit 2 the left column; nothing for a character the face lacks.
std::optional<std::array<std::uint8_t, kFaceHeight>> face_rows(char c);

}  // namespace zvk_testing
