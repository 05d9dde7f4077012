/*
 * Resolves cue names into sound map names, event numbers and speech keys by table lookup and fixed
 * byte positions, and keeps no state. A speech name also splits as a sound cue with the category
 * SPEECH, so speech_keys has to be asked first. Otherwise sound_cue cuts the name in two: the
 * category goes to cutscene_category and the word to cue_event, or the word of a CROWDCUT cue goes
 * to crowd_cut_event. An unknown name gives an empty result instead of an error.
 */
#include "zvk_game/audio/cues.hpp"

#include <utility>

#include "zvk_core/text.hpp"

namespace zvk_game::audio {

namespace {

using Word = std::pair<std::string_view, std::uint32_t>;

// In the old game's order: the first equal word wins, and "FOURTH" and
// "FORTH" both name 88.
constexpr Word kCueWords[] = {
    {"TEMP", 1},        {"AMBIENCE", 2},   {"BOOST", 5},     {"THROW", 6},      {"CATCH", 7},
    {"IMPACT", 8},      {"HIT", 9},        {"DEFEND", 10},   {"DAMAGE", 11},    {"TURN", 12},
    {"ATTACK", 13},     {"FLYING", 14},    {"CHEER", 15},    {"CHANT", 16},     {"SWISH", 17},
    {"LOW", 18},        {"MED", 19},       {"HIGH", 20},     {"RISE", 21},      {"DIVE", 22},
    {"TACKLE", 24},     {"INTERCEPT", 25}, {"FLYBY", 26},    {"SCORE", 27},     {"START", 28},
    {"AIRHORNS", 29},   {"ZONE", 30},      {"SAVE", 31},     {"CATCH1", 32},    {"CATCH2", 33},
    {"CATCH3", 34},     {"REBOOST", 35},   {"DRUMS", 45},    {"VSK", 47},       {"CWR", 48},
    {"NEUTRAL", 49},    {"JUMP", 53},      {"LAND", 54},     {"CLOAK", 58},     {"EMOTE", 59},
    {"DODGE", 60},      {"UP", 61},        {"DOWN", 62},     {"BACK", 63},      {"SELECT", 64},
    {"GOAL", 65},       {"WHOOSH", 66},    {"HANDS", 67},    {"FEET", 68},      {"CLOTH", 69},
    {"KISSES", 70},     {"TIME", 71},      {"SUCK", 72},     {"WIND", 73},      {"BANG", 74},
    {"MISSILE", 75},    {"REVERSE", 76},   {"FAIL", 77},     {"LOCKON", 78},    {"MOVE", 79},
    {"END", 80},        {"BANK", 81},      {"TEXT", 82},     {"CLAP", 83},      {"SEEKNORM", 84},
    {"FIRST", 85},      {"SECOND", 86},    {"THIRD", 87},    {"FOURTH", 88},    {"FORTH", 88},
    {"INTRO", 89},      {"TBW1", 90},      {"TBW2", 91},     {"TBW3", 92},      {"MARL1", 93},
    {"MARL2", 94},      {"MARL3", 95},     {"MARL4", 96},    {"MARL5", 97},     {"MARL6", 98},
    {"MARL7", 99},      {"PASS", 100},     {"BEATER", 101},  {"SEEKER", 102},   {"COMBOS", 103},
    {"SPMOVE", 104},    {"VSK01", 105},    {"VSK02", 106},   {"CARROW03", 107}, {"CARROW04", 108},
    {"DUNW03", 109},    {"DUNW04", 110},   {"PGV03", 111},   {"PGV04", 112},    {"VSK06", 113},
    {"VSK05", 114},     {"CARROW05", 115}, {"CARWOR06", 116}, {"DUNW05", 117},  {"DUNW06", 118},
    {"PGV05", 119},     {"PGV06", 120},    {"BRKCOM", 121},  {"INTCOM7", 122},  {"INTCOM9", 123},
    {"COTVX", 124},     {"COMEB", 125},    {"COHAR", 126},   {"BRKCOM04", 127},
};
// Guards against a row lost or added by accident; FOURTH and FORTH count as two. A deliberate
// change must update the number.
static_assert(std::size(kCueWords) == 109);

using enum CueFolder;
constexpr CueFader kSound = CueFader::Sound;
constexpr CueFader kStreamed = CueFader::Streamed;

// File names can't be derived from the words: IMPACT gives iteam.map, OUTROS outro.map and EMOTE
// eteamm.map. CROWDCUT and SPEECH have no row, as they are resolved by their own functions.
constexpr std::pair<std::string_view, CueCategory> kCategories[] = {
    {"UENG", {"UEng.map", Cats, kStreamed}},         {"UUSA", {"UUSA.map", Cats, kStreamed}},
    {"TEAM", {"team.map", Team, kSound}},            {"CATCHKLM", {"catchklm.map", Cats, kStreamed}},
    {"INTROMOV", {"intromov.map", Cats, kStreamed}}, {"CHASER", {"chaser.map", Cats, kSound}},
    {"WHISKET", {"whisket.map", Cats, kSound}},      {"SEEKER", {"seeker.map", Cats, kSound}},
    {"UCARROW", {"UCarrow.map", Cats, kStreamed}},   {"UPELGR", {"UPelgr.map", Cats, kStreamed}},
    {"UVASK", {"UVask.map", Cats, kStreamed}},       {"UJAPAN", {"UJapan.map", Cats, kStreamed}},
    {"USPAIN", {"USpain.map", Cats, kStreamed}},     {"OUTROS", {"outro.map", Stadium, kStreamed}},
    {"IMPACT", {"iteam.map", Team, kSound}},         {"LOBBET", {"lobbet.map", Cats, kSound}},
    {"RAMMET", {"rammet.map", Cats, kSound}},        {"CHLANGE", {"chlange.map", Cats, kStreamed}},
    {"UGERMAN", {"UGerman.map", Cats, kStreamed}},   {"UFRANCE", {"UFrance.map", Cats, kStreamed}},
    {"UNORDIC", {"UNordic.map", Cats, kStreamed}},   {"STADIUM", {"stadium.map", Stadium, kSound}},
    {"FOLEY", {"foley.map", Cats, kSound}},          {"UDUNW", {"UDunw.map", Cats, kStreamed}},
    {"UAUST", {"UAust.map", Cats, kStreamed}},       {"UBULG", {"UBulg.map", Cats, kStreamed}},
    {"INTRO", {"intro.map", Stadium, kStreamed}},    {"CROWD", {"crowd.map", Stadium, kSound}},
    {"EMOTE", {"eteamm.map", Team, kSound}},         {"UTEAM", {"uteam.map", Team, kSound}},
};

constexpr std::pair<std::string_view, std::uint32_t> kSpeakers[] = {{"TBW", 4}, {"MRL", 8}, {"NRB", 16}, {"KVD", 32}};

// Crowd-cut rows: other teams, then team codes 1, 4, 3 and 2.
struct CrowdRow {
    std::string_view word;
    // A 0 means no sound and becomes an empty result. Only CROWD04 has an event for other teams.
    std::array<std::uint32_t, 5> events;
};
constexpr CrowdRow kCrowdCut[] = {
    {"CROWD01", {0, 0, 105, 0, 0}},         {"CROWD02", {0, 0, 106, 0, 0}},
    {"CROWD03", {0, 107, 0, 109, 111}},     {"CROWD04", {127, 108, 0, 110, 112}},
    {"TICKET01", {0, 115, 114, 117, 119}},  {"TICKET02", {0, 116, 113, 118, 120}},
};

constexpr std::string_view kPrefix = "ON_AUDIO_";
// 16 bytes long; the offsets 16, 19 and 21 in speech_keys count on that.
constexpr std::string_view kSpeechPrefix = "ON_AUDIO_SPEECH_";

// Bytes [from, from + n) of `s`, or none when `s` is too short.
std::optional<std::string_view> bytes(std::string_view s, std::size_t from, std::size_t n) {
    // from is checked first because size() - from would wrap around for a larger from. Without the
    // second test substr would quietly return fewer than n bytes.
    if (from > s.size() || s.size() - from < n) return std::nullopt;
    return s.substr(from, n);
}

std::optional<std::uint32_t> speaker_bit(std::optional<std::string_view> code) {
    if (!code) return std::nullopt;
    for (const auto& [name, bit] : kSpeakers)
        if (zvk_core::eq_ignore_ascii_case(*code, name)) return bit;
    return std::nullopt;
}

// Compares plain ranges, so bytes of multi-byte characters are rejected whether char is signed or
// not.
bool digit(char c) { return c >= '0' && c <= '9'; }

// "01" to "24", or "+1" to "+9".
std::optional<std::uint32_t> line_number(std::string_view d) {
    if (d.size() != 2 || !digit(d[1])) return std::nullopt;
    std::uint32_t n = 0;
    if (d[0] == '+') n = static_cast<std::uint32_t>(d[1] - '0');
    else if (digit(d[0])) n = static_cast<std::uint32_t>(d[0] - '0') * 10 + static_cast<std::uint32_t>(d[1] - '0');
    else return std::nullopt;
    // Rejects 00, +0 and 25 upwards, which also keeps the shift in speech_keys between 0 and 23.
    if (n < 1 || n > 24) return std::nullopt;
    return n;
}

// Two lines per team code, picked by second being zero or not: code 3 gives 512, then 1024. The
// values are separate bits, and 0 tells speech_keys that the team has no such line.
std::uint32_t win_break(std::uint32_t team_code, std::size_t second) {
    switch (team_code) {
        case 1: return second ? 256 : 128;
        case 2: return second ? 4096 : 2048;
        case 3: return second ? 1024 : 512;
        case 4: return second ? 16384 : 8192;
        default: return 0;
    }
}

// Covers codes 5 to 13 with one bit each, none of them used by win_break. The order is irregular
// (12 has the lowest bit, 9 the highest), so a shift by the code can't replace the table.
std::uint32_t win_world(std::uint32_t team_code) {
    switch (team_code) {
        case 5: return 0x400000;
        case 6: return 0x20000;
        case 7: return 0x80000;
        case 8: return 0x40000;
        case 9: return 0x800000;
        case 10: return 0x100000;
        case 11: return 0x200000;
        case 12: return 0x8000;
        case 13: return 0x10000;
        default: return 0;
    }
}

}  // namespace

std::optional<CueCategory> cutscene_category(std::string_view word) {
    for (const auto& [name, category] : kCategories)
        if (word == name) return category;
    return std::nullopt;
}

std::optional<std::uint32_t> cue_event(std::string_view word) {
    for (const auto& [name, id] : kCueWords)
        if (word == name) return id;
    return std::nullopt;
}

std::string_view cue_fader_name(CueFader fader) { return fader == CueFader::Sound ? "animSound" : "animStreamed"; }

std::optional<std::vector<SpeechKey>> speech_keys(std::string_view name, std::uint32_t team_code) {
    if (name.size() <= 15 || !name.starts_with(kSpeechPrefix)) return std::nullopt;
    // Layout after the prefix: bytes 16 to 18 the speaker, 19 and 20 the number, 21 onwards the
    // line. In ON_AUDIO_SPEECH_TBW07FEINTRO that is TBW, 07 and FEINTRO.
    const auto speaker = speaker_bit(bytes(name, 16, 3));
    if (!speaker) return std::nullopt;
    // substr throws when its start is past the end, so shorter names get an empty word, which
    // matches no line.
    const std::string_view word = name.size() >= 21 ? name.substr(21) : std::string_view{};
    if (name.size() == 28 && zvk_core::eq_ignore_ascii_case(word, "feintro")) {
        if (const auto n = line_number(*bytes(name, 19, 2)))
            return std::vector<SpeechKey>{{*speaker, 1u << (*n - 1)}};
        return std::nullopt;
    }
    if (name.size() == 27 && zvk_core::eq_ignore_ascii_case(word, "WINBRK")) {
        // A team without a line still yields a key, with 0 for the line, so the caller goes on to
        // look it up. Bytes 19 and 20 are not read for win lines.
        if (win_break(team_code, 0) == 0) return std::vector<SpeechKey>{{*speaker, 0}};
        return std::vector<SpeechKey>{{*speaker, win_break(team_code, 0)}, {*speaker, win_break(team_code, 1)}};
    }
    if (name.size() == 29 && zvk_core::eq_ignore_ascii_case(word, "WINWORLD"))
        return std::vector<SpeechKey>{{*speaker, win_world(team_code)}};
    return std::nullopt;
}

std::optional<SoundCue> sound_cue(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    const std::string_view rest = name.substr(kPrefix.size());
    const std::size_t cut = rest.find('_');
    if (cut == std::string_view::npos) return std::nullopt;
    // Both halves are views into name, so the cue must not outlive its bytes. Either half may be
    // empty, as in ON_AUDIO__X.
    return SoundCue{rest.substr(0, cut), rest.substr(cut + 1)};
}

std::optional<std::uint32_t> crowd_cut_event(std::string_view word, std::uint32_t team_code,
                                             std::optional<std::uint32_t> pair) {
    const auto some = [](std::uint32_t id) { return id == 0 ? std::nullopt : std::optional<std::uint32_t>(id); };
    for (const CrowdRow& row : kCrowdCut) {
        if (word != row.word) continue;
        // Columns follow the order of CrowdRow, not the codes: team 2 reads column 4 and team 4
        // column 2. TICKET01 for team 4 gives 114.
        switch (team_code) {
            case 1: return some(row.events[1]);
            case 4: return some(row.events[2]);
            case 3: return some(row.events[3]);
            case 2: return some(row.events[4]);
            default: return some(row.events[0]);
        }
    }
    if (word == "COCOM01") return 122;
    if (word == "COCOM03") return 123;
    if (word == "COCOM02") {
        // An empty pair compares unequal to any number, so without a commentary COCOM02 gives
        // nothing.
        if (pair == 3u) return 124;
        if (pair == 4u) return 126;
        if (pair == 5u) return 125;
        return std::nullopt;
    }
    if (word == "BRKCOM01") {
        // Here a missing commentary counts like pair 2 and still gives the event.
        if (!pair || *pair == 2) return 121;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zvk_game::audio
