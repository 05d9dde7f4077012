// Subtitle events and the end of a playing cutscene.
#include <gtest/gtest.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_game/live/cutscenes.hpp"

namespace {

namespace live = zvk_game::live;
using zvk_formats::flow::name_hash;

// What follows the prefix decides the case. CS_SUBT__END leaves _END, an ending with an empty
// name, so ENG_CS_ is hidden; CS_SUBT_END leaves just END, which is a name in itself, so
// ENG_CS_END is shown. The lower-case event pins the prefix as case-sensitive.
TEST(LiveCutscenes, SubtitleEventsShowAndHideTheirKeys) {
    const struct {
        const char* event;
        std::optional<live::Subtitle> want;
    } cases[] = {
        {"CS_SUBT_Goal", live::Subtitle{name_hash("ENG_CS_Goal"), true}},
        {"CS_SUBT_Goal_END", live::Subtitle{name_hash("ENG_CS_Goal"), false}},
        {"CS_SUBT__END", live::Subtitle{name_hash("ENG_CS_"), false}},
        {"CS_SUBT_END", live::Subtitle{name_hash("ENG_CS_END"), true}},  // too short to be an ending
        {"CS_SUBT_", live::Subtitle{name_hash("ENG_CS_"), true}},
        {"ON_AUDIO_CROWD_ROAR", std::nullopt},
        {"cs_subt_Goal", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(live::subtitle(c.event), c.want) << c.event;
}

// Reaching the length counts as over: 12.0 of 12.0 ends, 11.9 does not. Leaving a match ends the
// cutscene only together with from_match, so each of the two flags is tried alone as well.
TEST(LiveCutscenes, ACutsceneEndsAtItsLengthOnASkipOrLeavingItsMatch) {
    const struct {
        live::CutsceneMoment moment;
        bool over;
    } cases[] = {
        {{11.9, 12.0, false, false, false}, false},
        {{12.0, 12.0, false, false, false}, true},
        {{1.0, 12.0, true, false, false}, true},
        {{1.0, 12.0, false, true, true}, true},
        {{1.0, 12.0, false, false, true}, false},  // the intro outlives the match
        {{1.0, 12.0, false, true, false}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(live::cutscene_over(c.moment), c.over)
            << c.moment.clock << " " << c.moment.skip << " " << c.moment.from_match << " " << c.moment.leave_match;
}

}  // namespace
