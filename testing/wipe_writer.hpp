#pragma once
// Layer wipe files for tests: byte 2 the number of masks, the 32 x 32
// opacity masks from byte 4 on; bytes 0, 1 and 3 are not read.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_testing::wipe {

using Mask = std::array<std::uint8_t, 1024>;

// Every cell the same opacity.
Mask solid(std::uint8_t opacity);

// The masks with their own count.
std::vector<std::uint8_t> wipe_file(std::span<const Mask> masks);
// A count that need not match the masks, for broken files.
std::vector<std::uint8_t> wipe_file(std::uint8_t count, std::span<const Mask> masks);

}  // namespace zvk_testing::wipe
