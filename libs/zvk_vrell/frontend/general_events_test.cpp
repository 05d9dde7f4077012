// The requests the front end leaves for the engine and the state kept
// with them, called as a script calls them.
#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace ev = fe::engine_event;
using zvk_testing::fe_calls::Host;
using zvk_testing::fe_calls::word;
using Events = std::vector<fe::EngineEvent>;

// The tests call natives by their script names through a Host and compare the host's event list
// and state with what is expected. A call's reply comes back from h.ok and a fault's text from
// h.error. Calls append to the event list and do not empty it, so a test either clears it between
// steps or compares the whole sequence. The order of calls inside a test therefore matters, while
// each test starts from a Host of its own.
TEST(EngineEvents, FrontEndEntryAndVisibility) {
    Host h;
    h.ok("General_FrontendEntry", {0});
    EXPECT_EQ(h.host.engine_events, (Events{ev::FrontendEntry{false}, ev::FrontendVisible{false}}));
    EXPECT_FALSE(h.host.frontend_entered);
    h.host.engine_events.clear();
    h.ok("General_FrontendEntry", {1});
    EXPECT_EQ(h.host.engine_events, (Events{ev::FrontendEntry{true}, ev::FrontendVisible{true}, ev::ScreenFade{false}}));
    EXPECT_TRUE(h.host.frontend_entered);
    EXPECT_TRUE(h.host.frontend_visible);
    h.ok("General_FrontendEntry", {0});
    EXPECT_TRUE(h.host.frontend_entered);
    EXPECT_FALSE(h.host.frontend_visible);

    h.host.engine_events.clear();
    h.ok("General_FrontendCutSceneEntry", {1});
    EXPECT_FALSE(h.host.frontend_visible);
    h.ok("General_FrontendCutSceneEntry", {});
    EXPECT_TRUE(h.host.frontend_visible);
    EXPECT_EQ(h.host.engine_events, (Events{ev::FrontendVisible{false}, ev::FrontendVisible{true}}));

    h.host.engine_events.clear();
    h.ok("General_LoadScreen", {5});
    EXPECT_TRUE(h.host.engine_events.empty());
    h.ok("General_LoadScreen");
    EXPECT_EQ(h.host.engine_events, Events{ev::LoadScreen{}});
}

// One row per native that passes its words on: the arguments and the one
// event raised.
TEST(EngineEvents, WordsPassedOn) {
    // The script passes floats as raw words, so the volume has to be given as the bits of 0.5.
    const std::uint32_t half = word(0.5f);
    // Several rows pin down how words are narrowed: channel 0x1203 keeps its low byte 3,
    // 0x7FC00000 is a NaN and becomes volume 0, and 0x100 is on for the screen fade but off for
    // wide screen. The rows for frontend and cut-scene speech show a missing word read as 0 and a
    // surplus one ignored.
    const struct {
        std::string_view name;
        std::vector<std::uint32_t> args;
        fe::EngineEvent event;
    } cases[] = {
        {"General_SetPaused", {2}, ev::Paused{true}},
        {"General_TimeoutEnable", {0xFEED}, ev::TimeoutEnable{0xFEED}},
        {"General_AudioVolumeEvent", {0x1203, half}, ev::AudioVolume{3, 0.5f}},
        {"General_AudioVolumeEvent", {1, 0x7FC00000}, ev::AudioVolume{1, 0.0f}},
        {"General_PlayResultsSpeech", {1, 2, 3}, ev::ResultsSpeech{1, 2, 3}},
        {"General_PlayFrontendSpeech", {4, 5}, ev::FrontendSpeech{4, 5, 0}},
        {"General_PlayCutSceneSpeech", {6, 7, 8}, ev::CutSceneSpeech{6, 7}},
        {"General_PlayChallengeSpeech", {9, 10}, ev::ChallengeSpeech{9, 10}},
        {"General_PlayCutScene", {11}, ev::PlayCutScene{11}},
        {"General_RefreshWavyFlags", {}, ev::RefreshWavyFlags{}},
        {"General_ScreenFade", {0x100}, ev::ScreenFade{true}},
        {"General_EnableWideScreen", {0x100}, ev::WideScreen{false}},
        {"General_DeInitMatch", {}, ev::DeInitMatch{}},
        {"General_LoadSet", {0xAB}, ev::LoadSetRequest{0xAB}},
        {"General_UnloadSet", {0xCD}, ev::UnloadSetRequest{0xCD}},
        {"General_GameInitGameAudio", {}, ev::GameInitGameAudio{}},
        {"General_ChangeDisplay", {2}, ev::ChangeDisplay{2}},
    };
    // A fresh Host for each row keeps the list down to that row's event, so an extra event would
    // fail the comparison too. The name is printed because the loop shares one source line.
    for (const auto& c : cases) {
        Host h;
        EXPECT_EQ(h.ok(c.name, c.args), 0u) << c.name;
        EXPECT_EQ(h.host.engine_events, Events{c.event}) << c.name;
    }
}

TEST(EngineEvents, StateReadBack) {
    Host h;
    EXPECT_EQ(h.ok("General_IsPaused"), 0u);
    // 7 is stored as a bool, so the reply below is 1.
    h.ok("General_SetPaused", {7});
    EXPECT_EQ(h.ok("General_IsPaused"), 1u);
    h.ok("General_EnableWideScreen", {1});
    EXPECT_TRUE(h.host.wide_screen);
    h.ok("General_ChangeDisplay", {3});
    EXPECT_EQ(h.ok("General_GetCurrentDisplaymode"), 3u);

    // The first mode has a depth that is refused although listed, and the last repeats the second
    // to show that the lowest index wins.
    h.host.display_modes = {{640, 480, 24}, {640, 480, 32}, {800, 600, 16}, {640, 480, 32}};
    // This would be index 0 if listing alone counted; the depth check comes first.
    EXPECT_EQ(h.ok("General_VerifyDisplay", {640, 480, 24}), 0xFFFFFFFFu);
    EXPECT_EQ(h.ok("General_VerifyDisplay", {640, 480, 32}), 1u);
    EXPECT_EQ(h.ok("General_VerifyDisplay", {800, 600, 16}), 2u);
    EXPECT_EQ(h.ok("General_VerifyDisplay", {800, 600, 32}), 0xFFFFFFFFu);
    // Two arguments are too few, so the reply is the same as for a mode that is not found.
    EXPECT_EQ(h.ok("General_VerifyDisplay", {800, 600}), 0xFFFFFFFFu);

    h.ok("General_SendAudioEvent", {0x51});
    // Without an argument the native still queues an event, number 0.
    h.ok("General_SendAudioEvent");
    EXPECT_EQ(h.host.audio_events, (std::vector<std::uint32_t>{0x51, 0}));

    // The list only grows: readers count the flag refreshes over it.
    h.ok("General_RefreshWavyFlags");
    h.ok("General_RefreshWavyFlags");
    EXPECT_EQ(std::count(h.host.engine_events.begin(), h.host.engine_events.end(), fe::EngineEvent{ev::RefreshWavyFlags{}}),
              2);
}

TEST(EngineEvents, Language) {
    Host h;
    // Starts from a known language, so that the first change really is a change.
    h.host.language = 0xE11;
    // No tables: stored and announced.
    EXPECT_EQ(h.ok("General_ChangeLanguage", {0xF00}), 0u);
    EXPECT_EQ(h.host.language, 0xF00u);
    EXPECT_EQ(h.host.engine_events, Events{ev::ChangeLanguage{0xF00}});

    h.host.engine_events.clear();
    // From here on there is one table, so changes to a language without one are refused.
    h.host.languages.push_back({0xE11, {}, {}});
    // The current one, even without a table of it: nothing happens.
    EXPECT_EQ(h.ok("General_ChangeLanguage", {0xF00}), 0u);
    EXPECT_TRUE(h.host.engine_events.empty());
    // The refusal arrives as a reply, hence h.ok and not h.error; the stored language and the
    // events stay untouched.
    EXPECT_EQ(h.ok("General_ChangeLanguage", {0xABC}), 0x80020005u);
    EXPECT_EQ(h.host.language, 0xF00u);
    EXPECT_TRUE(h.host.engine_events.empty());
    // This language has a table, so the switch succeeds and is announced once.
    EXPECT_EQ(h.ok("General_ChangeLanguage", {0xE11}), 0u);
    EXPECT_EQ(h.host.language, 0xE11u);
    EXPECT_EQ(h.host.engine_events, Events{ev::ChangeLanguage{0xE11}});
}

TEST(EngineEvents, MovieAndConsoleTexts) {
    Host h;
    // No arguments means address 0, which gives an empty name and number 0, and the event is
    // raised all the same.
    h.ok("General_PlayMovie");
    // 0xFF can never occur in valid UTF-8, so it comes out as U+FFFD, the bytes EF BF BD in the
    // expected name.
    const std::uint32_t name = h.put({'i', 'n', 't', 'r', 'o', 0xFF, 0});
    h.ok("General_PlayMovie", {name, 3});
    EXPECT_EQ(h.host.engine_events, (Events{ev::PlayMovie{"", 0}, ev::PlayMovie{"intro\xEF\xBF\xBD", 3}}));

    // A name running off its region fails and raises nothing.
    const std::uint32_t open = h.put({'a', 'b'});
    EXPECT_EQ(h.error("General_PlayMovie", {open, 1}), "access to unmapped memory at " + fmt::format("{:#010x}", open + 2) + " (1 bytes)");
    // Both natives read their text the same way, so the same address must give the same error.
    EXPECT_EQ(h.error("General_ExecuteCLICommand", {open}), h.error("General_PlayMovie", {open}));
    // The two events are those from before the faults.
    EXPECT_EQ(h.host.engine_events.size(), 2u);

    // A missing argument and an empty text queue nothing, so the third command ends up alone in
    // the list.
    h.ok("General_ExecuteCLICommand");
    h.ok("General_ExecuteCLICommand", {h.text("")});
    h.ok("General_ExecuteCLICommand", {h.text("god 1")});
    EXPECT_EQ(h.host.console_commands, std::vector<std::string>{"god 1"});
}

TEST(EngineEvents, ControlsPathAndMatch) {
    Host h;
    // The entry does not exist yet; the event must come anyway, and it is the first of the three
    // expected below.
    h.ok("General_SetNonAsianInput");
    const std::uint32_t path = h.entry(0x31F694A1, 0, 1);
    h.ok("General_SetAsianInput");
    EXPECT_EQ(*h.vm.memory.u8(path), 1);
    h.ok("General_SetNonAsianInput");
    EXPECT_EQ(*h.vm.memory.u8(path), 0);
    EXPECT_EQ(h.host.engine_events, (Events{ev::ControlsPath{"FrontEnd/Common/Controls"},
                                            ev::ControlsPath{"FrontEnd/Common/AControl"},
                                            ev::ControlsPath{"FrontEnd/Common/Controls"}}));

    h.host.engine_events.clear();
    // With neither entry present the flag is true by default.
    h.ok("General_InitMatch");
    const std::uint32_t reset = h.entry(0x5B41EE60, 2, 1);
    // Any nonzero value would do here; it makes the reset to 0 visible.
    ASSERT_TRUE(h.vm.memory.write_u32(reset, 77));
    const std::uint32_t challenge = h.entry(zvk_formats::flow::name_hash("CurrentChallengeNum"), 2, 1);
    // As a signed number this is -1, so the next match is announced with false.
    ASSERT_TRUE(h.vm.memory.write_u32(challenge, 0xFFFFFFFF));
    h.ok("General_InitMatch");
    EXPECT_EQ(*h.vm.memory.u32(reset), 0u);
    // The largest positive signed value, which gives true again.
    ASSERT_TRUE(h.vm.memory.write_u32(challenge, 0x7FFFFFFF));
    h.ok("General_InitMatch");
    EXPECT_EQ(h.host.engine_events, (Events{ev::InitMatch{true}, ev::InitMatch{false}, ev::InitMatch{true}}));
}

// The entries lie in their own blocks; one that faults stops the native
// before its event.
TEST(EngineEvents, FaultingEntriesRaiseNothing) {
    Host h;
    // The two entries point at 0x10 and 0x20, where no memory is mapped, so the lookup succeeds
    // and the access itself fails.
    h.host.datastore.push_back({0x31F694A1, 0, 0x10, 1, 1});
    h.host.datastore.push_back({zvk_formats::flow::name_hash("CurrentChallengeNum"), 2, 0x20, 1, 4});
    EXPECT_EQ(h.error("General_SetAsianInput"), "access to unmapped memory at 0x00000010 (1 bytes)");
    // The challenge is read as a 32-bit word, hence 4 bytes here against the single flag byte
    // above.
    EXPECT_EQ(h.error("General_InitMatch"), "access to unmapped memory at 0x00000020 (4 bytes)");
    EXPECT_TRUE(h.host.engine_events.empty());
}

}  // namespace
