#include <cstdint>
#include <vector>

#include "testing/audio_writer.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/vocelle_writer.hpp"

namespace zvk_testing::game_data {
namespace {

namespace wa = zvk_testing::audio;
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
    // The effects bank "sfx": a click, an empty slot and a stereo chime.
    const wo::BankSound click{{wo::sine(1200, 22050, 441, 9000)}, 22050, wo::Xa::Type1, {}, {}, false};
    const wo::BankSound chime{{wo::sine(660, 22050, 2205, 7000), wo::sine(990, 22050, 2205, 5000)},
                              22050, wo::Xa::Type2, {}, {}, false};
    const auto bank = wo::write_bnk({click, std::nullopt, chime});
    sink.put("Audio/banks.dat", bank);
    sink.put("Audio/cats/banks.fat",
             wa::write_fat({{"", {{"sfx.sdt", 0, static_cast<std::uint32_t>(bank.size())}}}}));

    // English speech: one entry "Chal\CS.dat" holding a run of two streams,
    // then the HrIn/HrSz trailer with no sentence bytes.
    wo::XaStream tone;
    tone.channels = {wo::sine(330, 22050, 1000, 6000)};
    auto entry = wa::write_run({speech_stream(), wo::write_xa_schl(tone)}, 0, 256);
    ByteBuffer trailer;
    trailer.text("HrInHrSz");
    trailer.zeros(4);  // S = 0, big-endian
    entry.insert(entry.end(), trailer.bytes.begin(), trailer.bytes.end());
    sink.put("Audio/English/dat.dat", entry);
    sink.put("Audio/English/fat/dat.fat",
             wa::write_fat({{"", {}}, {"Chal", {{"CS.dat", 0, static_cast<std::uint32_t>(entry.size())}}}}));
}

}  // namespace zvk_testing::game_data
