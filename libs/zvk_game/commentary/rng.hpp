#pragma once
// The commentary's random generator: six words added down a carry chain,
// with a 32-entry history of drawn clips that steers `draw` away from clips
// of the same bank heard lately. Plain data; every copy runs on alone.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_game::commentary {

struct Rng {
    struct Drawn {
        std::uint16_t value = 0xFFFF;
        std::uint16_t key = 0xFFFF;
    };

    std::array<Drawn, 32> history{};
    std::array<std::uint32_t, 6> s{};
    std::uint32_t cursor = 0;  // the history entry last written

    static Rng create(std::uint32_t seed);

    void step();
    // Below `range`, from the current s0: the product is taken in 32 bits,
    // so ranges above 65536 wrap (the weighted order relies on it).
    std::uint32_t uniform(std::uint32_t range) const;
    std::uint32_t percent() const { return uniform(100); }
    // A value below `range` that avoids the latest values drawn with `key`.
    std::uint16_t draw(std::uint32_t range, std::uint16_t key);
};

// Indices in a weighted random order without replacement, the weightless
// ones last in index order.
std::vector<std::size_t> weighted_order(Rng& rng, std::span<const std::uint32_t> weights);

}  // namespace zvk_game::commentary
