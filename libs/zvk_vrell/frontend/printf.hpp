#pragma once
// The formatting behind the scripts' debug print: a subset of C's printf
// over script values. Flags, widths and precisions are read over and have
// no effect.

#include <cstdint>
#include <span>
#include <string>

#include "zvk_vrell/memory.hpp"

namespace zvk_vrell::frontend {

// Every conversion but "%%" takes the next word (0 once they run out);
// "%s" reads a string out of script memory, empty where it is not mapped.
std::string printf(const memory::Memory& memory, std::span<const std::uint8_t> format,
                   std::span<const std::uint32_t> args);

}  // namespace zvk_vrell::frontend
