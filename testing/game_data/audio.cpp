#include <cstdint>
#include <string_view>
#include <vector>

#include "testing/audio_tree.hpp"
#include "testing/audio_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/music.hpp"
#include "testing/game_data/sounds.hpp"
#include "testing/mix_writer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/speech_voice.hpp"
#include "testing/speech_writer.hpp"
#include "zvk_formats/ovra_audio.hpp"

namespace zvk_testing::game_data {
namespace {

namespace sd = zvk_testing::sound_data;
namespace wo = zvk_testing::ovra;
namespace ws = zvk_testing::speech;

// TBW, the cutscenes' own speaker.
const voice::Voice kTbw{132.0, 104.0, 1.02, 1};

// A line of speech as an Ovra-XA stream, as some of the old game's lines are.
std::vector<std::uint8_t> xa_line(std::string_view text) {
    const auto said = zvk_formats::ovra_audio::decode_schl(voice::spoken(text, kTbw));
    wo::XaStream line;
    if (said) {
        line.channels = {said->samples};
        line.rate = said->rate;
    }
    return wo::write_xa_schl(line);
}

}  // namespace

void write_audio(Sink& sink) {
    for (const auto& file : with_match_score(with_match_sounds(audio_tree::write_audio_tree()))) sink.put(file.path, file.bytes);

    // The mix: the commentators on top, the crowd's bed and the music
    // under them, the strikes, hits and the whistle between. The bed
    // loops all match long, so its three layers sit lowest.
    sink.put_text("root/audio/cli/mix.cli",
                  write_mix({{"Music", "0.7"}, {"INT", "0.8"}, {"FE", "1"}, {"CH", "0.9"}, {"BR", "0.9"}, {"KH", "0.9"},
                             {"Speech", "1"},
                             {"Crowd", "0.85"}, {"CrowdLow", "0.6"}, {"CrowdMid", "0.7"}, {"CrowdHi", "0.8"},
                             {"CrowdCheer", "1"}, {"cGoalCheer", "1"}, {"SFX", "0.9"}, {"Chaser", "0.9"},
                             {"Seeker", "0.9"}, {"SKCrowdLow", "0.6"}, {"SKCrowdHi", "0.8"}, {"OSD", "0.9"},
                             {"GUI", "0.8"}, {"GenGUI", "1"}, {"TxtSparkleGUI", "0.8"}, {"WhisketGUI", "0.8"},
                             {"PlayerGUI", "0.9"}, {"HCard", "1"}, {"animSound", "0.9"}, {"animStreamed", "0.9"}}));

    // English speech: the entry "Chal\CS.dat" of the cutscenes' speech, a
    // Vocelle line and an Ovra-XA one, with its bank: TBW's two lines on a
    // Vask win, tagged by speaker (bit 2, TBW) and line (bits 13 and 14).
    const std::vector<std::vector<std::uint8_t>> streams = {voice::spoken("What a win for Vask", kTbw),
                                                            xa_line("Vask are the champions")};
    ws::Bank cs;
    cs.key = 9;
    cs.slots = 2;
    cs.history = 1;
    std::uint16_t block = 0;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        cs.clips.push_back({block, {2, static_cast<std::uint8_t>(13 + i)}});
        block = static_cast<std::uint16_t>(block + (streams[i].size() + 255) / 256);
    }
    cs.end = block;
    const auto table = ws::write_bank(cs);
    sink.put("Audio/English/hdr/Chal/CS.hdr", audio::write_hdr("Audio\\English\\dat\\Chal\\CS.dat", table));
    auto files = write_speech_banks(sink);
    files.insert(files.begin(), {"Chal", "CS.dat", sd::speech_entry(streams, table)});
    const auto speech = sd::write_speech(files);
    sink.put("Audio/English/dat.dat", speech.dat);
    sink.put("Audio/English/fat/dat.fat", speech.fat);
}

}  // namespace zvk_testing::game_data
