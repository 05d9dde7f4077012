/*
 * Checks the parsing and the pad presses by running them over short tables and comparing whole
 * results. The press tests keep one input through a run of frames, as the tool does, because a
 * release only shows in what an earlier frame left behind.
 */
#include "zvk_game/fe/screen_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace zvk_game::fe;

// Presses keep the order and the repeats of the text, as with the two at frame 0. The largest
// 64-bit number is a valid frame; one more is dropped.
TEST(ScreenInput, KeyScriptItems) {
    struct Case {
        std::string text;
        std::vector<KeyPress> want;
    };
    const Case cases[] = {
        {"35:Choose,80:Down,82:Choose", {{35, kChoose}, {80, kDown}, {82, kChoose}}},
        {"50:Down, 52:Choose", {{50, kDown}, {52, kChoose}}},  // a blank before the frame is trimmed
        {" +7 :Cancel", {{7, kCancel}}},
        {"50:down,50:Down:x,50: Down,50:Down ", {}},  // the word is taken exactly
        {"Down,:Down,-1:Up,x:Up,1.5:Up,18446744073709551616:Up,", {}},
        {"18446744073709551615:Left,0:Right,0:Up", {{18446744073709551615u, kLeft}, {0, kRight}, {0, kUp}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(key_script(c.text), c.want) << c.text;
}

// Each press lasts one frame; one at the last frame is never released.
TEST(ScreenInput, PressesLastOneFrame) {
    const auto script = key_script("0:Up,2:Down,3:Down,5:Choose");
    zvk_vrell::pad::Input input{};
    std::vector<std::string> seen;
    for (std::uint64_t f = 0; f < 6; ++f) {
        apply_key_script(script, f, input);
        // One digit each for Up, Down and Choose, so "010" means only Down is held.
        seen.push_back(std::to_string(input[kUp]) + std::to_string(input[kDown]) + std::to_string(input[kChoose]));
    }
    // At frame 3 the release of frame 2's press comes first, then the new press.
    EXPECT_EQ(seen, (std::vector<std::string>{"100", "000", "010", "010", "000", "001"}));
}

TEST(ScreenInput, BootPressesUntilTheLimit) {
    // A limit of 36 ends the writing just after the press at 35, before the release, so Choose
    // stays down for the rest.
    std::vector<std::uint64_t> held_on;  // from frame 35 to the end
    for (std::uint64_t f = 35; f < 108; ++f) held_on.push_back(f);
    struct Case {
        std::optional<std::uint64_t> until;
        std::vector<std::uint64_t> down;  // frames of 0..107 with Choose down
    };
    // The limit itself is excluded: with 71 the press due at that frame never comes, while the one
    // at 35 was released at 36.
    const Case cases[] = {{std::nullopt, {35, 71, 107}}, {36, held_on}, {0, {}}, {71, {35}}};
    for (const Case& c : cases) {
        zvk_vrell::pad::Input input{};
        std::vector<std::uint64_t> down;
        for (std::uint64_t f = 0; f < 108; ++f) {
            boot_press(f, c.until, input);
            if (input[kChoose] != 0) down.push_back(f);
        }
        EXPECT_EQ(down, c.down) << (c.until ? std::to_string(*c.until) : "none");
    }
}

TEST(ScreenInput, TheVariablesValues) {
    EXPECT_EQ(boot_until("36"), 36u);
    EXPECT_EQ(boot_until("+0"), 0u);
    // A blank is refused here, though the key script trims one around its frames.
    EXPECT_EQ(boot_until(" 36"), std::nullopt);
    EXPECT_EQ(boot_until("x"), std::nullopt);
    EXPECT_EQ(boot_until(std::nullopt), std::nullopt);

    using Pair = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(briefing("2,3"), (Pair{{2, 3}}));
    EXPECT_EQ(briefing(" 2 , x, 3 "), (Pair{{2, 3}}));
    // 2^32 doesn't fit and is skipped like any other text, which leaves exactly two numbers.
    EXPECT_EQ(briefing("2,4294967296,3"), (Pair{{2, 3}}));
    EXPECT_EQ(briefing("1,2,3"), Pair{});
    EXPECT_EQ(briefing("2"), Pair{});

    EXPECT_EQ(blend_factor("0.25"), 0.25f);
    EXPECT_EQ(blend_factor(std::nullopt), std::nullopt);
    // "1e40" is a proper number but too large for a 32-bit float.
    for (const char* text : {"nan", "inf", "-inf", "1e40", "half", ""}) EXPECT_EQ(blend_factor(text), std::nullopt) << text;
}

TEST(ScreenInput, SamplesAreLimitedAndCut) {
    // -1 gives -32767, so the range is even on both sides, and halves are cut towards zero with
    // either sign. Infinity is limited like any loud sample, but NaN becomes silence.
    const std::pair<float, std::int16_t> cases[] = {
        {0.0f, 0},        {1.0f, 32767},  {-1.0f, -32767}, {2.5f, 32767},
        {-7.0f, -32767},  {0.5f, 16383},  {-0.5f, -16383}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 32767},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(pcm_sample(in), out) << in;
}

}  // namespace
