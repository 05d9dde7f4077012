// Where the front-end screen lands in a target, how many frames a tool's
// --time runs, and the texture ids of disc pictures.

#include "zvk_game/fe/screen_fit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "zvk_assets/siphash.hpp"
#include "zvk_game/fe/texture_ids.hpp"

namespace {

using zvk_game::fe::frame_count;
using zvk_game::fe::screen_fit;

// At 1600 x 900 the 4:3 picture is 1200 wide, leaving 200 pixels a side, and 200 / 1200 x 512 is
// the 85.33 the span gains there. At 800 x 800 the same share appears above and below. "1 " and
// "true" don't stretch.
TEST(ScreenFit, StretchedOnlyForExactlyOneElseFourThreeCentred) {
    struct Case {
        std::uint32_t w, h;
        std::optional<std::string_view> stretch;
        std::array<float, 4> span;
        std::pair<std::uint32_t, std::uint32_t> pixels;
    };
    const float e = 85.333336f;  // (16/9 / 4/3 - 1) x 256
    const Case cases[] = {
        {1600, 900, std::nullopt, {-e, 0, 512 + e, 512}, {1200, 900}},
        {1600, 900, "1", {0, 0, 512, 512}, {1600, 900}},
        {1600, 900, "1 ", {-e, 0, 512 + e, 512}, {1200, 900}},
        {1600, 900, "true", {-e, 0, 512 + e, 512}, {1200, 900}},
        {1600, 900, "", {-e, 0, 512 + e, 512}, {1200, 900}},
        {800, 800, std::nullopt, {0, -e, 512, 512 + e}, {800, 600}},
        {640, 480, std::nullopt, {0, 0, 512, 512}, {640, 480}},
        // A side of 0 is fitted as 1, and the pixel size never falls below 1.
        {0, 480, std::nullopt, {0, -163584, 512, 512 + 163584}, {1, 1}},
        {1, 0, "1", {0, 0, 512, 512}, {1, 1}},
    };
    for (const Case& c : cases) {
        const auto fit = screen_fit(c.w, c.h, c.stretch);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::string(c.stretch.value_or("unset"));
        // The tolerance grows with the value: about 1.65 at 163584, where a fixed 0.01 would be
        // finer than the spacing of floats.
        EXPECT_NEAR(fit.min[0], c.span[0], 0.01f + 1e-5f * std::abs(c.span[0])) << at;
        EXPECT_NEAR(fit.min[1], c.span[1], 0.01f + 1e-5f * std::abs(c.span[1])) << at;
        EXPECT_NEAR(fit.max[0], c.span[2], 0.01f + 1e-5f * std::abs(c.span[2])) << at;
        EXPECT_NEAR(fit.max[1], c.span[3], 0.01f + 1e-5f * std::abs(c.span[3])) << at;
        EXPECT_EQ(fit.area(c.w, c.h), c.pixels) << at;
    }
}

TEST(FrameCount, TwentyFourASecondAtLeastOneAndTwoSecondsWithoutATime) {
    // 1.99 s is 47.76 frames and is cut to 47, while 0.01 s is 0.24 and is raised to 1. 1e30 is
    // past 64 bits and stays at the largest value.
    const std::pair<double, std::uint64_t> cases[] = {
        {0.01, 1}, {1.99, 47}, {2.0, 48}, {0.0, 48}, {-3.0, 48}, {std::nan(""), 48},
        {1e30, UINT64_MAX}, {1.0 / 24.0, 1}, {10.0, 240},
    };
    for (const auto& [seconds, frames] : cases) EXPECT_EQ(frame_count(seconds), frames) << seconds;
}

// Rebuilds the id of the empty key by hand: nothing but the end byte is written, then the top bit
// is masked off.
TEST(TextureId, SipHashOfTheKeyAndAnEndByteWithTheTopBitClear) {
    zvk_assets::SipHash13 h(std::array<std::uint8_t, 16>{});
    const std::uint8_t end = 0xFF;
    h.write({&end, 1});
    EXPECT_EQ(zvk_game::fe::hash(""), h.finish() & 0x7FFFFFFFFFFFFFFFull);

    std::set<std::uint64_t> ids;
    // Different keys must give different ids, which the set's size shows at the end; the same text
    // held in another string must give the same id.
    for (const std::string key : {"frontend/title/backdrop.fsh", "frontend/title/crest.fsh", "crop:logo", "a", "b"}) {
        const std::uint64_t id = zvk_game::fe::hash(key);
        EXPECT_EQ(id, zvk_game::fe::hash(std::string(key))) << key;
        EXPECT_LT(id, zvk_game::fe::glyph_base << 2) << "the top bit is clear: " << key;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5u);
    // The other kinds keep to their own ranges.
    EXPECT_EQ(zvk_game::fe::glyph_texture(~std::uint64_t{0}) >> 61, 1u);
    // An atlas id carries the top bit that hash() clears, so the two kinds can't meet.
    EXPECT_EQ(zvk_game::fe::atlas_texture(0xFFFFFFFF) >> 63, 1u);
}

}  // namespace
