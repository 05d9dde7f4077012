#pragma once
// The formatting behind the scripts' debug print: a subset of C's printf
// over script values. Flags, widths and precisions are read over and have
// no effect.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "zvk_vrell/memory.hpp"

namespace zvk_vrell::frontend {

// The longest line `printf` makes: a format of 4,096 bytes of "%s" would
// otherwise make one of megabytes.
inline constexpr std::size_t kPrintfLimit = 4096;

// Every conversion but "%%" takes the next word (0 once they run out);
// "%s" reads a string out of script memory, empty where it is not mapped.
// The text is cut to at most kPrintfLimit bytes, at a character.
std::string printf(const memory::Memory& memory, std::span<const std::uint8_t> format,
                   std::span<const std::uint32_t> args);

}  // namespace zvk_vrell::frontend
