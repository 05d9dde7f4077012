/*
 * Feeds small scripts to the fader table and checks which lines count, which of two values wins
 * and what the lookups give for absent names. The last test checks the sound draw against its own
 * arithmetic and over a run of counters.
 */
#include "zvk_game/audio/mix.hpp"

#include <gtest/gtest.h>

#include "testing/mix_writer.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/audio/draw.hpp"

namespace {

using zvk_game::audio::Faders;
using zvk_game::audio::read_mix;

// The table owns its names, so it stays valid after the text is gone.
Faders mix_of(std::string_view text) { return read_mix(zvk_core::as_bytes(text)); }

TEST(MixTable, CountsOnlyWholeFaderLinesWithFiniteValues) {
    struct Case {
        std::string text;
        // The gain expected for "Music", or nothing when the line must be skipped. The value 1e39
        // belongs to the second kind because it is beyond the range of a float.
        std::optional<float> music;
    };
    const std::vector<Case> cases = {
        {"Audio.Mixingdesk.FaderSetValue Music 0.5\n", 0.5f},
        {"Audio.Mixingdesk.FaderSetValue Music 0.5", 0.5f},
        {"Audio.Mixingdesk.FaderSetValue Music 0.5\r\n", 0.5f},
        {"  Audio.Mixingdesk.FaderSetValue\tMusic   .25 extra words\n", 0.25f},
        {"Audio.Mixingdesk.FaderSetValue Music +4E-1\n", 0.4f},
        {"audio.mixingdesk.fadersetvalue Music 0.5\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music 0.5x\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music nan\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music inf\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music 1e39\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music nan(1)\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue Music 0x1p-1\n", std::nullopt},
        {"Audio.Mixingdesk.FaderSetValue music 0.5\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const Faders f = mix_of(c.text);
        // Looked up directly, because fader() would give 1.0 for an absent name and hide the
        // difference from a stored 1.0.
        const auto it = f.find("Music");
        if (c.music) {
            ASSERT_NE(it, f.end()) << c.text;
            EXPECT_EQ(it->second, *c.music) << c.text;
        } else {
            EXPECT_EQ(it, f.end()) << c.text;
        }
    }
}

TEST(MixTable, LaterLinesReplaceAndAbsentNamesCountOne) {
    const Faders f = mix_of(zvk_testing::write_mix({{"Music", "0.5"}, {"GUI", "0.25"}, {"Music", "0.75"}}, true) +
                            "# a comment line\nAudio.Mixingdesk.FaderSetValue \xff\xfe 0.5\n");
    // Music, GUI and the name made of invalid bytes; the repeated Music adds no entry and the
    // comment line counts for nothing.
    EXPECT_EQ(f.size(), 3u);
    EXPECT_EQ(zvk_game::audio::fader(f, "Music"), 0.75f);
    EXPECT_EQ(zvk_game::audio::fader(f, "Crowd"), 1.0f);
    EXPECT_EQ(zvk_game::audio::fader(f, "\xef\xbf\xbd\xef\xbf\xbd"), 0.5f);  // invalid UTF-8 replaced
    EXPECT_EQ(zvk_game::audio::fader_gain(f, "GUI", "Music"), 0.25f * 0.75f);
    EXPECT_EQ(zvk_game::audio::fader_gain({}, "GUI", "Music"), 1.0f);
}

TEST(SoundDraw, SpreadsOverZeroToOne) {
    EXPECT_EQ(zvk_game::audio::sound_draw(0, 0), 0.0f);
    // ((65 << 32) ^ 7) × golden ratio, wrapped, top 24 bits over 2^24.
    const std::uint64_t x = ((std::uint64_t{65} << 32) ^ 7) * 0x9E3779B97F4A7C15ull;
    EXPECT_EQ(zvk_game::audio::sound_draw(65, 7), static_cast<float>(x >> 40) / 16777216.0f);
    float lo = 1.0f, hi = 0.0f;
    // Keeps the id fixed and moves only the counter, as successive draws for one sound would.
    for (std::uint64_t t = 0; t < 1000; ++t) {
        const float r = zvk_game::audio::sound_draw(65, t);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // A draw stuck in a narrow band would pass the range checks above but fail these two.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

}  // namespace
