#include <cstdint>
#include <vector>

#include "testing/audio_tree.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/music.hpp"
#include "testing/game_data/sounds.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/sound_data_writer.hpp"
#include "testing/vocelle_writer.hpp"

namespace zvk_testing::game_data {
namespace {

namespace sd = zvk_testing::sound_data;
namespace wo = zvk_testing::ovra;
namespace wv = zvk_testing::vocelle;

// A short spoken-sounding Vocelle stream: three pass-through frames.
std::vector<std::uint8_t> speech_stream() {
    const wv::StreamHeader h{false, 0, 2, 10};
    std::vector<wv::Frame> frames(3);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].indices[0] = 0;
        for (auto& s : frames[i].subframes) {
            s.gain = static_cast<std::uint32_t>(10 + 4 * i);
            for (int k = 0; k < 20; ++k) s.excitation.push_back(wv::Exc::v(k % 3 - 1));
        }
    }
    wv::VocelleStream v;
    v.version = 2;
    v.blocks = {{3 * 432, {wv::framed_frames(h, frames, h)}}};
    return wv::write_vocelle_schl(v);
}

}  // namespace

void write_audio(Sink& sink) {
    for (const auto& file : with_match_score(with_match_sounds(audio_tree::write_audio_tree()))) sink.put(file.path, file.bytes);

    // English speech: one entry "Chal\CS.dat" holding a run of two streams,
    // then the HrIn/HrSz trailer with no sentence bytes.
    wo::XaStream tone;
    tone.channels = {wo::sine(330, 22050, 1000, 6000)};
    const auto entry = sd::speech_entry({speech_stream(), wo::write_xa_schl(tone)}, {});
    auto files = write_speech_banks(sink);
    files.insert(files.begin(), {"Chal", "CS.dat", entry});
    const auto speech = sd::write_speech(files);
    sink.put("Audio/English/dat.dat", speech.dat);
    sink.put("Audio/English/fat/dat.fat", speech.fat);
}

}  // namespace zvk_testing::game_data
