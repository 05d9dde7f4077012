/*
 * Turns a seed into a repeatable stream of numbers and builds two kinds of choice on it. `step`
 * moves the six words on, while `uniform` only scales the upper half of s[0], so the same number
 * comes back until the next step. `draw` and `weighted_order` step for themselves, which makes the
 * order of calls on one Rng part of the result.
 */
#include "zvk_game/commentary/rng.hpp"

#include <algorithm>

namespace zvk_game::commentary {

Rng Rng::create(std::uint32_t seed) {
    static constexpr std::uint32_t kOffsets[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F,
                                                  0x0702C49C, 0x9E353F7D, 0x6FDF3B64};
    Rng rng;
    // The product wraps modulo 2^32; for a small seed it repeats the seed in both halves, 3 giving
    // 0x00030003.
    const std::uint32_t x = seed * 65537u;
    for (std::size_t i = 0; i < 6; ++i) rng.s[i] = x + kOffsets[i];
    return rng;
}

void Rng::step() {
    // The carries are tested as the old generator tests them: each sum
    // against the word just added, so a carry in that wraps exactly is lost.
    std::uint32_t t4 = s[4] + s[5];
    std::uint32_t c = t4 < s[4] ? 1 : 0;
    std::uint32_t t3 = t4 + s[3] + c;
    c = t3 < s[3] ? 1 : 0;
    std::uint32_t t2 = t3 + s[2] + c;
    c = t2 < s[2] ? 1 : 0;
    std::uint32_t t1 = t2 + s[1] + c;
    c = t1 < s[1] ? 1 : 0;
    std::uint32_t t0 = s[0] + t1 + c;
    const std::uint32_t t5 = s[5] + 1;
    // s[5] counts up by one, and each `++` runs only if the word before it has just wrapped to 0.
    if (t5 == 0 && ++t4 == 0 && ++t3 == 0 && ++t2 == 0) {
        const std::uint64_t high = (std::uint64_t{t0} << 32 | t1) + 1;
        t0 = static_cast<std::uint32_t>(high >> 32);
        t1 = static_cast<std::uint32_t>(high);
    }
    s = {t0, t1, t2, t3, t4, t5};
}

std::uint32_t Rng::uniform(std::uint32_t range) const { return ((s[0] >> 16) * range) >> 16; }

std::uint16_t Rng::draw(std::uint32_t range, std::uint16_t key) {
    step();
    // A range of 20 gives 10 and a range of 7 gives 3; a range of 1 gives 0, so the first try is
    // accepted.
    const std::uint32_t window = std::min<std::uint32_t>(range / 2, 10);
    bool have = false;
    std::uint32_t best = 0, best_distance = 0;
    std::uint16_t result = 0;
    bool accepted = false;
    for (int attempt = 0; attempt < 32 && !accepted; ++attempt) {
        step();
        const auto v = static_cast<std::uint16_t>(uniform(range));
        std::uint32_t count = 0;
        bool collided = false;
        for (std::uint32_t i = 0; i < 32 && count < window; ++i) {
            // Runs from the newest entry back; adding 32 keeps the unsigned index from going below
            // zero.
            const Drawn& e = history[(cursor + 32 - i) % 32];
            if (e.key != key) continue;
            if (e.value == v) {
                collided = true;
                break;
            }
            ++count;
        }
        if (!collided) {
            result = v;
            accepted = true;
        } else if (!have || count > best_distance) {
            // `count` is how many newer draws of this key there are, so the fallback is the value
            // heard longest ago.
            have = true;
            best = v;
            best_distance = count;
        }
    }
    if (!accepted) result = static_cast<std::uint16_t>(best);
    cursor = (cursor + 1) % 32;
    history[cursor] = {result, key};
    return result;
}

std::vector<std::size_t> weighted_order(Rng& rng, std::span<const std::uint32_t> weights) {
    std::vector<std::uint32_t> left(weights.begin(), weights.end());
    std::uint64_t total = 0;
    for (const std::uint32_t w : left) total += w;
    std::vector<std::size_t> order;
    order.reserve(left.size());
    // Each pass takes one weighted index out, so this ends within
    // `weights.size()` passes.
    while (total > 0) {
        rng.step();
        // Signed, so that the subtraction can pass zero: with weights 2, 0, 3 and u = 3 it goes 1,
        // 1, -2 and takes index 2.
        std::int64_t u = rng.uniform(static_cast<std::uint32_t>(total));
        std::size_t chosen = left.size();
        for (std::size_t i = 0; i < left.size(); ++i) {
            u -= left[i];
            if (u < 0) {
                chosen = i;
                break;
            }
        }
        // u is below the total (at most 65535 once the total passes 65536),
        // so some index is always chosen.
        if (chosen == left.size()) break;
        order.push_back(chosen);
        total -= left[chosen];
        // A weight of 0 cannot bring u below zero, so this index is not chosen again.
        left[chosen] = 0;
    }
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] == 0) order.push_back(i);
    return order;
}

}  // namespace zvk_game::commentary
