/*
 * Checks the script reader from single lines up to a file opened through the virtual file system.
 * `applied` runs a text over fresh defaults, so a field that keeps its default shows that a line
 * was skipped. The table covers spacing, comments and odd numbers, the second test covers the full
 * list of keys, and the last one covers `load` with and without the script.
 */
#include "zvk_game/flyer/tunings.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::flyer {
namespace {

Tunings applied(std::string_view text) {
    Tunings t;
    t.apply(zvk_core::as_bytes(text));
    return t;
}

TEST(Tunings, LinesSetTheirFieldsAndTheRestIsSkipped) {
    // A row states the expected value of both an integer and a float field, so a line that sets
    // one is also shown to leave the other at its default of 500 or 1.5.
    struct Case {
        const char* text;
        std::int32_t blend_ms;
        float roll;
    } cases[] = {
        {"AnimCtrl.ANIM_EVENT_BLEND_TIME_MS 250.9 # note\n", 250, 1.5f},
        {"AnimCtrl.ANIM_EVENT_BLEND_TIME_MS -3.9", -3, 1.5f},
        {"animctrl.BANKING_ROLL_FACTOR 2\n", 500, 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR\n", 500, 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR abc\n", 500, 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR 2x\n", 500, 1.5f},
        {"# AnimCtrl.BANKING_ROLL_FACTOR 2\n", 500, 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR#2\n", 500, 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR_X 2\nAnimCtrl. 2\n", 500, 1.5f},
        {"  AnimCtrl.BANKING_ROLL_FACTOR\t 2 3 ignored\n", 500, 2.0f},
        {"AnimCtrl.BANKING_ROLL_FACTOR 2\nAnimCtrl.BANKING_ROLL_FACTOR 3\n", 500, 3.0f},
        {"AnimCtrl.BANKING_ROLL_FACTOR 2\r\nAnimCtrl.ANIM_EVENT_BLEND_TIME_MS 7\r\n", 7, 2.0f},
        {"AnimCtrl.BANKING_ROLL_FACTOR\xc2\xa0" "2", 500, 2.0f},  // no-break space separates
        {"AnimCtrl.BANKING_ROLL_FACTOR \xff", 500, 1.5f},
        {"AnimCtrl.ANIM_EVENT_BLEND_TIME_MS nan\n", 0, 1.5f},
        {"AnimCtrl.ANIM_EVENT_BLEND_TIME_MS 1e12\n", 2147483647, 1.5f},
        {"AnimCtrl.ANIM_EVENT_BLEND_TIME_MS -inf\n", std::numeric_limits<std::int32_t>::min(), 1.5f},
        {"AnimCtrl.BANKING_ROLL_FACTOR +1E1\n", 500, 10.0f},
    };
    for (const Case& c : cases) {
        const Tunings t = applied(c.text);
        // The script text is added to the failure message, since the loop alone wouldn't tell
        // which row failed.
        EXPECT_EQ(t.ANIM_EVENT_BLEND_TIME_MS, c.blend_ms) << c.text;
        EXPECT_EQ(t.BANKING_ROLL_FACTOR, c.roll) << c.text;
    }
    // Float fields take NaN and infinity as they come, unlike the integer field, where NaN becomes
    // 0. NaN is unequal to itself, so `isnan` has to do the check.
    EXPECT_TRUE(std::isnan(applied("AnimCtrl.BOOST_VEL_FACTOR NaN").BOOST_VEL_FACTOR));
    EXPECT_TRUE(std::isinf(applied("AnimCtrl.BOOST_VEL_FACTOR infinity").BOOST_VEL_FACTOR));
}

TEST(Tunings, EveryKeyAndWindowsLineEnds) {
    const std::string text =
        "AnimCtrl.BlendHairSwishValueUD 1\nAnimCtrl.BlendHairSwishValueLR 2\nAnimCtrl.BlendBroomSwishValueUD 3.5\n"
        "AnimCtrl.BlendBroomSwishValueLR 4\nAnimCtrl.BlendHairDamping 5\nAnimCtrl.BlendBroomDamping 6\n"
        "AnimCtrl.ANIM_EVENT_BLEND_TIME_MS 7\nAnimCtrl.FLYING_POSITION_EARLY_FADE_TIME_MS 8\n"
        "AnimCtrl.FLYING_POSITION_BLEND_FACTOR_VELOCITY 9\nAnimCtrl.BANKING_BLEND_FACTOR_VELOCITY 10\n"
        "AnimCtrl.FLYING_POSITION_BLEND_FACTOR_OVERRIDE -11\n"
        "AnimCtrl.FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER 12\nAnimCtrl.BANKING_ROLL_FACTOR 13\n"
        "AnimCtrl.BOOST_VEL_FACTOR 14\nAnimCtrl.MIN_BRAKING_VEL_FACTOR 15\nAnimCtrl.MIN_BRAKING_DECCEL 16\n"
        "AnimCtrl.ANIM_GLOBAL_PLAYBACK_SPEED 17\nAnimCtrl.ANIM_COORD_SCALING_FACTOR 18";
    // The values follow the declaration order of `Tunings`, so moving or inserting a field there
    // means changing this list too. No two are equal, which exposes a key tied to the wrong field.
    const Tunings want{1, 2, 3.5f, 4, 5, 6, 7, 8, 9, 10, -11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(applied(text), want);
    std::string crlf;
    for (char c : text) {
        // Puts a carriage return before each line feed; the last line has neither, so it also
        // tests a final line without an end.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(applied(crlf), want);
}

TEST(Tunings, LoadReadsTheScriptAndIsSilentWithoutIt) {
    zvk_testing::TempDir dir;
    // The file gives the game directory some content while leaving the script out.
    dir.write("game/README", std::string_view("data"));
    const auto empty = zvk_assets::vfs::Vfs::open(dir.path() / "game");
    ASSERT_TRUE(empty);
    // Capturing starts just before `load`, so the empty result speaks for that call alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Tunings::load(*empty), Tunings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // "//" doesn't start a comment in the script; these words are ignored because the reader stops
    // after the second word.
    dir.write("game/root/CLI/AnimCtrl.cli", std::string_view("AnimCtrl.BOOST_VEL_FACTOR 2 // fast\n"));
    // The directory is opened again after the write, so the result doesn't depend on whether an
    // already open one notices new files.
    const auto with = zvk_assets::vfs::Vfs::open(dir.path() / "game");
    ASSERT_TRUE(with);
    EXPECT_EQ(Tunings::load(*with).BOOST_VEL_FACTOR, 2.0f);
}

}  // namespace
}  // namespace zvk_game::flyer
