/*
 * Gives five lists of trigger names, one name to a line, from ordinary cues to names that differ
 * in case, stop short or hold a character outside ASCII.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_cutscene_cues() {
    // In the last list the two-byte character fills bytes 3 and 4 of one speech name and bytes 5
    // and 6 of the other, so a cut after byte 3 or 5 splits it.
    return text_seeds({
        {"testcs.txt",
         "ON_AUDIO_UENG_CHEER\nON_AUDIO_CROWD_ROAR\nON_AUDIO_CROWDCUT_CROWD01\nCS_SUBT_GOAL\nON_AUDIO_FANFARE\n"
         "ON_AUDIO_CROWDCUT_CROWD01\nON_AUDIO_BALL_BOUNCE\nON_AUDIO_SPEECH_TBW01WINBRK\n"},
        {"sounds.txt",
         "ON_AUDIO_STADIUM_AIRHORNS\nON_AUDIO_ueng_CHEER\nON_AUDIO_UENG_cheer\nON_AUDIO_CROWD\nON_AUDIO_CROWD_LOUD\n"
         "ON_AUDIO_CHLANGE_SPMOVE\nON_AUDIO_TEAM_CHEER\nON_AUDIO_CROWDCUT_COCOM02\nON_AUDIO_\n"},
        {"speech.txt",
         "ON_AUDIO_SPEECH_TBW07FEINTRO\nON_AUDIO_SPEECH_tbw25feintro\nON_AUDIO_SPEECH_MRL00WINBRK\n"
         "ON_AUDIO_SPEECH_NRB01WINWORLD\nON_AUDIO_SPEECH_KVD+3feintro\n"},
        {"short.txt",
         "ON_AUDIO_SPEECH\nON_AUDIO_SPEECH_\nON_AUDIO_SPEECH_T\nON_AUDIO_SPEECH_TB\nON_AUDIO_SPEECH_TBW\n"
         "ON_AUDIO_SPEECH_TBW0\nON_AUDIO_SPEECH_TBW01\nON_AUDIO_SPEECH_TBW01W\n"},
        {"straddle.txt", "ON_AUDIO_SPEECH_MR\xC3\xA9" "0WINBRK\nON_AUDIO_SPEECH_MRL0\xC3\xA9WINBRK\n"},
    });
}

}  // namespace zvk_fuzz
