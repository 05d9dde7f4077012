// The options screens' sound levels: changes taken into the player's
// levels, and the request for all three written into the data store.
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"
#include "zvk_game/options/volumes.hpp"

namespace {

namespace opt = zvk_game::options;
namespace ev = zvk_vrell::frontend::engine_event;
using opt::VolumeEvent;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A front-end host with an entry set up for each of the three levels, so that a test can read back
// what `take` wrote.
struct Store : zvk_testing::fe_calls::Host {
    Store() {
        for (const std::uint32_t e : {opt::kSpeechEntry, opt::kEffectsEntry, opt::kMusicEntry}) entry(e, 2, 1);
    }
    // A missing entry reads as the bits 0xDEADBEEF, a huge negative float that equals no expected
    // level, so the comparison fails instead of passing by chance.
    float level(std::uint32_t e) { return std::bit_cast<float>(host.datastore_u32(vm.memory, e).value_or(0xDEADBEEF)); }
};

// Channel 3 comes before channel 1 to show that the result is not sorted; the two other kinds of
// event drop out.
TEST(VolumeEvents, OnlyTheVolumeKindInOrder) {
    const std::vector<zvk_vrell::frontend::EngineEvent> events = {
        ev::AudioVolume{3, 0.5f}, ev::PlayMovie{"m", 1}, ev::AudioVolume{1, 0.25f}, ev::ChangeDisplay{2}};
    EXPECT_EQ(opt::volume_events(events), (std::vector<VolumeEvent>{{3, 0.5f}, {1, 0.25f}}));
}

// The rows of `after` list music, effects and speech as their second, third and fourth values.
// Levels start at 1, which is why a change clamped to 1 or replaced by 1 reports false. Minus
// infinity gives 1 and not 0, because the finite test comes before the clamp.
TEST(TakeVolumes, ChangesAreClampedAndNotANumberIsFull) {
    const struct {
        const char* what;
        std::vector<VolumeEvent> changes;
        zvk_settings::Sound after;
        bool changed;
    } cases[] = {
        {"music to a half", {{3, 0.5f}}, {1, 0.5f, 1, 1}, true},
        {"above 1", {{2, 1.5f}}, {1, 1, 1, 1}, false},
        {"below 0", {{1, -0.2f}}, {1, 1, 1, 0}, true},
        {"not a number", {{3, kNan}}, {1, 1, 1, 1}, false},
        {"minus infinity", {{2, -kInf}}, {1, 1, 1, 1}, false},
        {"the last of one channel wins", {{1, 0.1f}, {1, 0.7f}}, {1, 1, 1, 0.7f}, true},
        {"other channels are ignored", {{0, 0.1f}, {4, 0.1f}}, {1, 1, 1, 1}, false},
        {"two of three channels are changes", {{1, 0.5f}, {2, 0.25f}}, {1, 1, 0.25f, 0.5f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store and new levels for each row, so that no row sees what an earlier one
        // changed.
        Store s;
        zvk_settings::Sound levels;
        EXPECT_EQ(opt::take(c.changes, levels, s.host, s.vm), c.changed);
        EXPECT_EQ(levels, c.after);
        EXPECT_EQ(s.level(opt::kMusicEntry), 0.0f) << "a change writes nothing into the data store";
    }
}

// Written levels treat non-finite values the other way round from changes: infinity and NaN become
// 0 here, but 1 when a script sets them. In the "clamped" row music 2 is written as 1 and effects
// -1 as 0.
TEST(TakeVolumes, AllThreeChannelsAskForTheLevels) {
    const struct {
        const char* what;
        zvk_settings::Sound levels;
        float speech, effects, music;
    } cases[] = {
        {"as they are", {1, 0.25f, 0.5f, 0.75f}, 0.75f, 0.5f, 0.25f},
        {"clamped", {1, 2, -1, 0.5f}, 0.5f, 0, 1},
        {"not a number is silence", {1, kInf, 0.5f, kNan}, 0, 0.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store s;
        zvk_settings::Sound levels = c.levels;
        // The 0.9 appears in no expected value, so a level taken from the request would be
        // noticed. The channels are out of order because only their presence matters.
        const std::vector<VolumeEvent> request = {{3, 0.9f}, {1, 0.9f}, {2, 0.9f}};
        EXPECT_FALSE(opt::take(request, levels, s.host, s.vm));
        // The player's own levels have to stay as they were, even out of range: only the written
        // copies are clamped. Bits are compared so that the check is exact.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(levels.music), std::bit_cast<std::uint32_t>(c.levels.music));
        // A NaN is unequal to itself, so the row with one needs the second condition.
        EXPECT_EQ(levels.speech == c.levels.speech || std::isnan(c.levels.speech), true);
        // Comparing bits also tells 0.0 from -0.0, which a plain float comparison would accept.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.level(opt::kSpeechEntry)), std::bit_cast<std::uint32_t>(c.speech));
        EXPECT_EQ(s.level(opt::kEffectsEntry), c.effects);
        EXPECT_EQ(s.level(opt::kMusicEntry), c.music);
    }
}

}  // namespace
