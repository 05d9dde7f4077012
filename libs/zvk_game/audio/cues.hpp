#pragma once
// The grammar of the sound names on a cutscene's time line: a sound cue
// ("ON_AUDIO_{category}_{word}"), a crowd-cut cue picked by the cutscene's
// team, and a speech cue ("ON_AUDIO_SPEECH_{speaker}{nn}{line}") whose keys
// the cutscene speech bank answers. Pure functions over the name; every
// slice is by bytes with its bounds checked, so any name is safe to ask.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zvk_game::audio {

enum class CueFolder { Cats, Stadium, Team };
enum class CueFader { Sound, Streamed };

struct CueCategory {
    std::string_view map;  // the sound map's file name
    CueFolder folder;
    CueFader fader;
    bool operator==(const CueCategory&) const = default;
};

// The category of an upper-case word (compared exactly), or none.
std::optional<CueCategory> cutscene_category(std::string_view word);

// The map event of a cue word (compared exactly), or none.
std::optional<std::uint32_t> cue_event(std::string_view word);

// "animSound" or "animStreamed".
std::string_view cue_fader_name(CueFader fader);

// A speech key: the speaker's bit and the line's bits.
using SpeechKey = std::array<std::uint32_t, 2>;

// The keys of a speech cue for the cutscene's team code; none when the
// name is no intro or win line of a known speaker.
std::optional<std::vector<SpeechKey>> speech_keys(std::string_view name, std::uint32_t team_code);

// A name of the "ON_AUDIO_" prefix split at the first "_" after it; none
// without the prefix or that "_".
struct SoundCue {
    std::string_view category;
    std::string_view word;
    bool operator==(const SoundCue&) const = default;
};
std::optional<SoundCue> sound_cue(std::string_view name);

// The event of "Audio/cats/cutcrowd.map" that a crowd-cut word gives for the
// team code and the running commentary's commentator pair (none without a
// commentary); none for no sound.
std::optional<std::uint32_t> crowd_cut_event(std::string_view word, std::uint32_t team_code,
                                             std::optional<std::uint32_t> pair);

inline constexpr std::string_view kCrowdCutMap = "Audio/cats/cutcrowd.map";
inline constexpr std::string_view kCutsceneSpeech = "Audio/English/hdr/Chal/CS.hdr";
inline constexpr std::string_view kCutsceneClips = "Chal\\CS.dat";
// Where stadium cues come from without match sounds.
inline constexpr std::string_view kDefaultStadium = "Audio/Stadium/Brk_Sum";

}  // namespace zvk_game::audio
