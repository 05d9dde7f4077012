/*
 * Shifts put the lowest byte first whatever the host's order: 0x01020304 is written as 04 03 02
 * 01.
 */
#include "testing/key_bindings_writer.hpp"

namespace zvk_testing {

std::vector<std::uint8_t> key_bindings_file(std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> out = {0x01, 0x01, 0x44, 0x50};
    for (std::uint32_t w : words)
        for (unsigned b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    return out;
}

}  // namespace zvk_testing
