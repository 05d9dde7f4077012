// The player's sound levels as the front end's scripts read them.

#include "zvk_game/fe/start.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using zvk_game::fe::effects_level_entry;
using zvk_game::fe::music_level_entry;
using zvk_game::fe::speech_level_entry;

// A session whose data store holds the three level entries, in words of
// the machine's stack.
zvk_frontend::session::Flow flow_with_levels() {
    zvk_frontend::session::Flow flow;
    std::uint32_t at = zvk_vrell::memory::kStackBase + 0x100;
    for (const std::uint32_t entry : {speech_level_entry, effects_level_entry, music_level_entry}) {
        flow.host.datastore.push_back({.hash = entry, .type = 0, .address = at, .count = 1, .size = 4});
        at += 4;
    }
    return flow;
}

float level(const zvk_frontend::session::Flow& flow, std::uint32_t entry) {
    const auto bits = flow.host.datastore_u32(flow.vm.memory, entry);
    EXPECT_TRUE(bits);
    return std::bit_cast<float>(bits.value_or(0xFFFFFFFF));
}

TEST(StartLevels, ClampedToOneAndZeroWithNotANumberAsZeroAndTheMasterLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        zvk_settings::Sound sound;
        float speech, effects, music;
    };
    const Case cases[] = {
        {{.master = 1, .music = 0.25f, .effects = 0.5f, .speech = 1.7f}, 1.0f, 0.5f, 0.25f},
        {{.master = 0.5f, .music = 0.3f, .effects = -0.2f, .speech = 0.8f}, 0.8f, 0.0f, 0.3f},
        {{.master = 1, .music = inf, .effects = -inf, .speech = nan}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        zvk_frontend::session::Flow flow = flow_with_levels();
        zvk_game::fe::write_levels(flow.host, flow.vm, c.sound);
        // Bit for bit: a NaN must not reach the scripts, and 0.0 is not -0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(level(flow, speech_level_entry)), std::bit_cast<std::uint32_t>(c.speech));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(level(flow, effects_level_entry)), std::bit_cast<std::uint32_t>(c.effects));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(level(flow, music_level_entry)), std::bit_cast<std::uint32_t>(c.music));
    }
}

}  // namespace
