/*
 * Builds layer wipe files in memory: a four-byte header with the mask count, then the masks' bytes
 * in order.
 */
#include "testing/wipe_writer.hpp"

namespace zvk_testing::wipe {

Mask solid(std::uint8_t opacity) {
    Mask m;
    m.fill(opacity);
    return m;
}

std::vector<std::uint8_t> wipe_file(std::span<const Mask> masks) {
    return wipe_file(static_cast<std::uint8_t>(masks.size()), masks);
}

// The count is written as given: 3 with one mask still makes 1028 bytes.
std::vector<std::uint8_t> wipe_file(std::uint8_t count, std::span<const Mask> masks) {
    std::vector<std::uint8_t> out = {0, 0, count, 0};
    for (const Mask& m : masks) out.insert(out.end(), m.begin(), m.end());
    return out;
}

}  // namespace zvk_testing::wipe
