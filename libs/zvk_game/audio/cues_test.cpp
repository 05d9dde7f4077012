/*
 * Checks the cue name functions with fixed names and numbers, without files or a mixer. Successful
 * lookups are paired with near misses that must come back empty, such as a wrong case, an overlong
 * word, an unknown speaker or a name that ends too soon. The speech and crowd-cut cases are
 * tables, and a failure prints the name and team code of its row.
 */
#include "zvk_game/audio/cues.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

namespace a = zvk_game::audio;
using a::CueFader;
using a::CueFolder;
using Keys = std::vector<a::SpeechKey>;

TEST(CutsceneCues, CategoriesAndCueWordsCompareExactly) {
    EXPECT_EQ(a::cutscene_category("UENG"), (a::CueCategory{"UEng.map", CueFolder::Cats, CueFader::Streamed}));
    EXPECT_EQ(a::cutscene_category("STADIUM"), (a::CueCategory{"stadium.map", CueFolder::Stadium, CueFader::Sound}));
    EXPECT_EQ(a::cutscene_category("OUTROS"), (a::CueCategory{"outro.map", CueFolder::Stadium, CueFader::Streamed}));
    EXPECT_EQ(a::cutscene_category("EMOTE"), (a::CueCategory{"eteamm.map", CueFolder::Team, CueFader::Sound}));
    EXPECT_EQ(a::cutscene_category("UTEAM"), (a::CueCategory{"uteam.map", CueFolder::Team, CueFader::Sound}));
    // The variants of UENG prove the exact comparison. CROWDCUT and SPEECH do occur in cue names
    // but have no map of their own here.
    for (const char* word : {"ueng", "Ueng", "UENG ", "CROWDCUT", "SPEECH", ""})
        EXPECT_FALSE(a::cutscene_category(word)) << word;

    const std::pair<const char*, std::uint32_t> words[] = {
        {"TEMP", 1},     {"BOOST", 5},     {"CHEER", 15},   {"TACKLE", 24},  {"AIRHORNS", 29},
        {"CATCH", 7},    {"CATCH3", 34},   {"DRUMS", 45},   {"FOURTH", 88},  {"FORTH", 88},
        {"SPMOVE", 104}, {"VSK01", 105},   {"CARWOR06", 116}, {"BRKCOM", 121}, {"BRKCOM04", 127},
    };
    for (const auto& [word, id] : words) EXPECT_EQ(a::cue_event(word), id) << word;
    // CARROW06 finds nothing because the table spells that row CARWOR06, as the list above
    // expects.
    for (const char* word : {"cheer", "CHEERS", "CHEE", "ROAR", "CARROW06", ""}) EXPECT_FALSE(a::cue_event(word)) << word;
    EXPECT_EQ(a::cue_fader_name(CueFader::Sound), "animSound");
    EXPECT_EQ(a::cue_fader_name(CueFader::Streamed), "animStreamed");
}

TEST(CutsceneCues, SoundCueSplitsAtTheFirstUnderscoreAfterThePrefix) {
    EXPECT_EQ(a::sound_cue("ON_AUDIO_STADIUM_AIRHORNS"), (a::SoundCue{"STADIUM", "AIRHORNS"}));
    EXPECT_EQ(a::sound_cue("ON_AUDIO_CROWDCUT_CROWD_01"), (a::SoundCue{"CROWDCUT", "CROWD_01"}));
    EXPECT_EQ(a::sound_cue("ON_AUDIO__X"), (a::SoundCue{"", "X"}));
    EXPECT_EQ(a::sound_cue("ON_AUDIO_CROWD_"), (a::SoundCue{"CROWD", ""}));
    // ON_AUDIO_CROWD and ON_AUDIO_ have the prefix but no further underscore, so there is no place
    // to split.
    for (const char* name : {"ON_AUDIO_CROWD", "ON_AUDIO_", "ON_AUDIO", "on_audio_CROWD_LOUD", "CS_SUBT_GOAL", ""})
        EXPECT_FALSE(a::sound_cue(name)) << name;
}

TEST(CutsceneCues, SpeechKeysOfIntroAndWinLines) {
    struct Case {
        std::string name;
        std::uint32_t team;
        // An empty optional means the name is no speech cue; a key ending in 0 means it is one
        // whose team has no line.
        std::optional<Keys> keys;
    };
    // 07 gives 1 << 6 = 64 and +3 gives 1 << 2 = 4, while 25, 00 and -1 are outside the accepted
    // forms. Win lines ignore the two bytes before them, so xx works too, but NRB1WINWORLD is one
    // byte short and fails.
    const Case cases[] = {
        {"ON_AUDIO_SPEECH_TBW07FEINTRO", 0, Keys{{4, 64}}},
        {"ON_AUDIO_SPEECH_kvd01FeIntro", 0, Keys{{32, 1}}},
        {"ON_AUDIO_SPEECH_NRB24feintro", 0, Keys{{16, 1u << 23}}},
        {"ON_AUDIO_SPEECH_MRL+3feintro", 0, Keys{{8, 4}}},
        {"ON_AUDIO_SPEECH_tbw25feintro", 0, std::nullopt},
        {"ON_AUDIO_SPEECH_TBW00feintro", 0, std::nullopt},
        {"ON_AUDIO_SPEECH_TBW-1feintro", 0, std::nullopt},
        {"ON_AUDIO_SPEECH_TBW07feintroX", 0, std::nullopt},
        {"ON_AUDIO_SPEECH_XYZ07feintro", 0, std::nullopt},
        {"ON_AUDIO_SPEECH_MRL00WINBRK", 3, Keys{{8, 512}, {8, 1024}}},
        {"ON_AUDIO_SPEECH_MRLxxwinbrk", 1, Keys{{8, 128}, {8, 256}}},
        {"ON_AUDIO_SPEECH_TBW01WINBRK", 2, Keys{{4, 2048}, {4, 4096}}},
        {"ON_AUDIO_SPEECH_TBW01WINBRK", 4, Keys{{4, 8192}, {4, 16384}}},
        {"ON_AUDIO_SPEECH_TBW01WINBRK", 6, Keys{{4, 0}}},
        {"ON_AUDIO_SPEECH_NRB01WINWORLD", 5, Keys{{16, 0x400000}}},
        {"ON_AUDIO_SPEECH_NRB01WINWORLD", 13, Keys{{16, 0x10000}}},
        {"ON_AUDIO_SPEECH_NRB01WINWORLD", 2, Keys{{16, 0}}},
        {"ON_AUDIO_SPEECH_NRB1WINWORLD", 5, std::nullopt},
        {"ON_AUDIO_SPEECH_NRB01CATCHKLM", 5, std::nullopt},
        {"ON_AUDIO_STADIUM_AIRHORNS", 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(a::speech_keys(c.name, c.team), c.keys) << c.name << " " << c.team;
}

// Names the prefix's fixed cuts would read past, or cut inside a character.
TEST(CutsceneCues, ShortOrMultiByteSpeechNamesAskForNothing) {
    // Starts one byte short of the speech prefix and grows to a full cue at 27 bytes. That last
    // step is left unchecked because the name is then valid for team 3.
    std::string name = "ON_AUDIO_SPEECH";
    for (const char c : std::string("_MRL00WINBRK")) {
        name.push_back(c);
        if (name.size() < 27) {
            EXPECT_FALSE(a::speech_keys(name, 3)) << name;
        }
    }
    // The two-byte character shifts or splits the fixed slices: in the first name the speaker
    // slice is MR and half of it. The literals are broken where a hex digit follows, which the
    // escape would otherwise swallow.
    for (const char* straddles : {"ON_AUDIO_SPEECH_MR\xC3\xA9" "0WINBRK", "ON_AUDIO_SPEECH_MRL0\xC3\xA9WINBRK",
                                  "ON_AUDIO_SPEECH_MRL0\xC3\xA9" "feintro", "ON_AUDIO_SPEECH_\xC3\xA9L00WINBRK"})
        EXPECT_FALSE(a::speech_keys(straddles, 3)) << straddles;
}

TEST(CutsceneCues, CrowdCutsByTeamAndCommentatorPair) {
    struct Case {
        const char* word;
        std::uint32_t team;
        // Empty when no commentary is running; an empty event below means no sound.
        std::optional<std::uint32_t> pair;
        std::optional<std::uint32_t> event;
    };
    // CROWD04 for team 7 falls back to 127, while CROWD01 has no such event. COCOM02 needs a pair
    // from 3 to 5, and BRKCOM01 sounds with pair 2 or with none.
    const Case cases[] = {
        {"CROWD01", 4, {}, 105},   {"CROWD01", 1, {}, {}},    {"CROWD01", 0, {}, {}},    {"CROWD02", 4, {}, 106},
        {"CROWD03", 1, {}, 107},   {"CROWD03", 3, {}, 109},   {"CROWD03", 2, {}, 111},   {"CROWD03", 4, {}, {}},
        {"CROWD04", 7, {}, 127},   {"CROWD04", 2, {}, 112},   {"TICKET01", 4, {}, 114},  {"TICKET02", 4, {}, 113},
        {"TICKET02", 3, {}, 118},  {"TICKET01", 0, {}, {}},   {"crowd01", 4, {}, {}},    {"CROWD05", 4, {}, {}},
        {"COCOM01", 0, {}, 122},   {"COCOM03", 9, 4, 123},    {"COCOM02", 0, 3, 124},    {"COCOM02", 0, 4, 126},
        {"COCOM02", 0, 5, 125},    {"COCOM02", 0, 2, {}},     {"COCOM02", 0, {}, {}},    {"BRKCOM01", 0, {}, 121},
        {"BRKCOM01", 0, 2, 121},   {"BRKCOM01", 0, 3, {}},    {"BRKCOM01", 0, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a::crowd_cut_event(c.word, c.team, c.pair), c.event) << c.word << " " << c.team;
}

}  // namespace
