/*
 * Checks the generator against values worked out by hand, then against a Python model of it. The
 * hand cases set the state words directly to reach the carries and the 32-bit wrap, which a seed
 * would seldom hit. The tests of `draw` and `weighted_order` check properties that hold for the
 * whole run, such as no early repeats. The last test compares text, so `model_lines` has to print
 * just what the Python script prints, in the same order.
 */
#include "zvk_game/commentary/rng.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "testing/run_command.hpp"
#include "zvk_formats/speech.hpp"

namespace {

namespace zc = zvk_game::commentary;
using State = std::array<std::uint32_t, 6>;

// Runs one step from a chosen state; the history plays no part in it.
State stepped(State s) {
    zc::Rng rng;
    rng.s = s;
    rng.step();
    return rng.s;
}

TEST(CommentaryRng, SeedingAddsSixOffsetsToSeedTimes65537) {
    // 3 × 65537 is 0x00030003, so 0xF22D0E56 becomes 0xF2300E59.
    EXPECT_EQ(zc::Rng::create(3).s, (State{0xF2300E59, 0x883426EC, 0xC627DD32, 0x0705C49F, 0x9E383F80, 0x6FE23B67}));
    // 0xFFFFFFFF × 65537 is 0xFFFEFFFF modulo 2^32.
    EXPECT_EQ(zc::Rng::create(0xFFFFFFFF).s[0], 0xF22C0E55u);
    EXPECT_EQ(zc::Rng::create(0).s[5], 0x6FDF3B64u);
    const zc::Rng fresh = zc::Rng::create(9);
    EXPECT_EQ(fresh.cursor, 0u);
    EXPECT_EQ(fresh.history[31].value, 0xFFFF);
    EXPECT_EQ(fresh.history[0].key, 0xFFFF);
}

TEST(CommentaryRng, StepCarriesByHand) {
    struct Case {
        const char* what;
        State from, to;
    };
    // In the second case 7 + 0xFFFFFFFF leaves t4 = 6 with a carry, which makes t3 and the words
    // above it 7; then s5 wraps and lifts t4 to 7 as well.
    const Case cases[] = {
        // t4 = 0 with a carry, t3 = 0xFFFFFFFF + 0 + 1 wraps to 0 and carries on.
        {"carry out of s4 + s5 and down the chain", {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1}, {1, 1, 1, 0, 0, 2}},
        {"s5 wraps into t4", {0, 0, 0, 0, 7, 0xFFFFFFFF}, {7, 7, 7, 7, 7, 0}},
        // t4, t3, t2 all 0xFFFFFFFF, t1:t0 = 5:0xFFFFFFFF becomes 6:0.
        {"t2 wraps into t1:t0", {6, 0, 0, 0, 0, 0xFFFFFFFF}, {6, 0, 0, 0, 0, 0}},
        {"all ones wrap to zero", {0, 0, 0, 0, 0, 0xFFFFFFFF}, {0, 0, 0, 0, 0, 0}},
        {"no carries", {1, 2, 3, 4, 5, 6}, {21, 20, 18, 15, 11, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(stepped(c.from), c.to) << c.what;
}

TEST(CommentaryRng, UniformTakesTheProductIn32Bits) {
    zc::Rng rng;
    rng.s[0] = 0x80000000;
    EXPECT_EQ(rng.uniform(100), 50u);
    EXPECT_EQ(rng.percent(), 50u);
    rng.s[0] = 0xFFFF0000;
    EXPECT_EQ(rng.uniform(100), 99u);
    // The product 13107000000 is 222098112 modulo 2^32, and its upper half is 3388.
    EXPECT_EQ(rng.uniform(200000), 3388u);  // 0xFFFF × 200000 wraps
    // Only the lower half of s[0] is set here, and `uniform` drops it.
    rng.s[0] = 0xFFFF;
    EXPECT_EQ(rng.uniform(100), 0u);
}

TEST(CommentaryRng, DrawOfRangeOneIsZeroAndRecorded) {
    zc::Rng rng = zc::Rng::create(1);
    // Forty draws go past the 32 history entries, so the cursor wraps on the way.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(rng.draw(1, 7), 0);
        EXPECT_EQ(rng.history[rng.cursor].value, 0);
        EXPECT_EQ(rng.history[rng.cursor].key, 7);
    }
}

TEST(CommentaryRng, DrawAvoidsTheLatestValuesOfItsKey) {
    // With a window of 10 over a range of 20, no value repeats within the
    // last 10 draws of the same key, whatever other keys draw in between.
    zc::Rng rng = zc::Rng::create(5);
    std::vector<std::uint16_t> drawn;
    // The two keys take turns, so a full history still holds 16 draws of key 1, more than the
    // window of 10 needs.
    for (int i = 0; i < 300; ++i) {
        drawn.push_back(rng.draw(20, 1));
        (void)rng.draw(3, 2);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t k = i + 1; k < drawn.size() && k <= i + 10; ++k) {
            // Only a full history of collisions may repeat; with 10 of 20
            // values free a try succeeds long before 32.
            EXPECT_NE(drawn[i], drawn[k]) << i << " " << k;
        }
}

TEST(CommentaryRng, WeightedOrderPutsWeightlessVariantsLastAndGivesEachOnce) {
    zc::Rng rng = zc::Rng::create(2);
    for (int round = 0; round < 50; ++round) {
        const std::uint32_t weights[] = {zvk_formats::speech::weight_of(0x21), zvk_formats::speech::weight_of(0x01), 0};
        const auto order = zc::weighted_order(rng, weights);
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[2], 2u);
        // `uniform` gives at most 65535, less than one of these weights, so each pass takes the
        // first index left.
        const std::uint32_t heavy[] = {507904, 507904, 507904, 507904, 507904};  // code 0xFF, summing past 65536
        auto all = zc::weighted_order(rng, heavy);
        // Sorted because the check is that each index comes once, not in which order.
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    }
    EXPECT_TRUE(zc::weighted_order(rng, std::span<const std::uint32_t>{}).empty());
}

// The lines that testing/commentary_rng.py prints for a seed, from the C++
// generator.
std::string model_lines(std::uint32_t seed) {
    // Eight ranges against nine keys: the pairs repeat only after 72 draws, so each range meets
    // each key position within the 300.
    static constexpr std::uint32_t kRanges[] = {1, 2, 7, 200, 7, 2, 200, 7};
    static constexpr std::uint16_t kKeys[] = {0, 1, 0, 2, 1, 1, 0, 3, 2};
    static const std::vector<std::vector<std::uint8_t>> kCodes = {
        {0x21, 0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {3, 1, 4, 1, 5, 9, 2, 6}, {0, 0x40, 0, 0x1F}};
    std::string out;
    zc::Rng rng = zc::Rng::create(seed);
    for (int i = 0; i < 1000; ++i) {
        rng.step();
        out += fmt::format("s {:08x} {:08x} {:08x} {:08x} {:08x} {:08x} {} {}\n", rng.s[0], rng.s[1], rng.s[2],
                           rng.s[3], rng.s[4], rng.s[5], rng.uniform(100), rng.uniform(200000));
    }
    // Each section starts again from the seed with an empty history, so a difference in one does
    // not shift the lines of the next.
    rng = zc::Rng::create(seed);
    for (std::size_t i = 0; i < 300; ++i)
        out += fmt::format("d {}\n", rng.draw(kRanges[i % std::size(kRanges)], kKeys[i % std::size(kKeys)]));
    rng = zc::Rng::create(seed);
    // The generator runs on through the rounds, so the same weights are ordered from new states
    // each time.
    for (int round = 0; round < 10; ++round)
        for (const auto& codes : kCodes) {
            std::vector<std::uint32_t> weights;
            for (const auto c : codes) weights.push_back(zvk_formats::speech::weight_of(c));
            out += fmt::format("o {}\n", fmt::join(zc::weighted_order(rng, weights), " "));
        }
    rng = zc::Rng::create(seed);
    for (int i = 0; i < 10000; ++i) {
        rng.step();
        // Prints the step numbers at which a one in a hundred chance comes up.
        if (rng.percent() == 0) out += fmt::format("p {}\n", i);
    }
    return out;
}

TEST(CommentaryRng, MatchesThePythonModel) {
    if (zvk_testing::run_command("python3 -c 0").status != 0) GTEST_SKIP() << "no python3";
    // The two smallest seeds and the largest, whose product with 65537 wraps.
    for (const std::uint32_t seed : {0u, 1u, 0xFFFFFFFFu}) {
        const auto r = zvk_testing::run_command(fmt::format("python3 '{}' {}", ZVK_COMMENTARY_RNG_MODEL, seed));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string want = model_lines(seed);
        // The size is checked first, and the texts are compared as a bool, so a failure does not
        // print thousands of lines.
        ASSERT_EQ(r.output.size(), want.size()) << seed;
        EXPECT_TRUE(r.output == want) << seed;
        // The model's lines are not all alike: the test sees real draws.
        EXPECT_NE(want.find("\np "), std::string::npos);
    }
}

}  // namespace
