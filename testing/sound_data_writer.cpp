/*
 * Packs ready-made streams into the containers of the sound library. The music and bank writers
 * share place(), which aligns each stream and records where it begins. Speech goes in two stages:
 * speech_entry() builds one entry, and write_speech() joins entries into the data file while
 * collecting the folder table that points into it.
 */
#include "testing/sound_data_writer.hpp"

#include <algorithm>

#include "testing/audio_writer.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/ovra_xa_writer.hpp"

namespace zvk_testing::sound_data {

namespace {

Placed place(std::vector<std::uint8_t> head, const std::vector<std::vector<std::uint8_t>>& streams,
             std::size_t align) {
    Placed p;
    p.bytes = std::move(head);
    for (const auto& s : streams) {
        // Rounds the size up to a multiple of align, with zero bytes between: at 128, a size of
        // 130 becomes 256 and 256 stays. No padding follows the last stream.
        p.bytes.resize((p.bytes.size() + align - 1) / align * align);
        p.offsets.push_back(p.bytes.size());
        p.bytes.insert(p.bytes.end(), s.begin(), s.end());
    }
    return p;
}

}  // namespace

Placed write_mus(const std::vector<std::vector<std::uint8_t>>& streams) { return place({}, streams, 128); }

Placed write_stream_bank(const std::vector<std::vector<std::uint8_t>>& streams) {
    // The offsets follow from the sizes alone: the head is the count and
    // one offset a stream, each stream starting on a multiple of 4.
    ByteBuffer head;
    head.u32(static_cast<std::uint32_t>(streams.size()));
    std::size_t at = 4 + 4 * streams.size();
    for (const auto& s : streams) {
        head.u32(static_cast<std::uint32_t>(at));
        // Has to round as place() does, or the head would point beside the streams: two of 5 and 8
        // bytes give offsets 12 and 20.
        at = (at + s.size() + 3) / 4 * 4;
    }
    return place(head.bytes, streams, 4);
}

std::vector<std::uint8_t> speech_entry(const std::vector<std::vector<std::uint8_t>>& streams,
                                       std::span<const std::uint8_t> sentences) {
    auto entry = audio::write_run(streams, 0, 256);
    ByteBuffer t;
    t.text("HrIn");
    t.append(sentences);
    t.text("HrSz");
    // The size leaves out both tags; 300 is written as 00 00 01 2C.
    const auto s = static_cast<std::uint32_t>(sentences.size());
    for (int shift = 24; shift >= 0; shift -= 8) t.u8(static_cast<std::uint8_t>(s >> shift));
    entry.insert(entry.end(), t.bytes.begin(), t.bytes.end());
    return entry;
}

SpeechData write_speech(const std::vector<SpeechFile>& files) {
    SpeechData out;
    std::vector<audio::FatFolder> folders{{"", {}, 0}};
    for (const SpeechFile& f : files) {
        auto it = std::find_if(folders.begin(), folders.end(), [&](const audio::FatFolder& d) { return d.path == f.folder; });
        if (it == folders.end()) {
            folders.push_back({f.folder, {}, 0});
            // push_back may move the folders, so the iterator is taken anew.
            it = folders.end() - 1;
        }
        // The offset is read before the bytes are appended, so it is where this entry starts.
        it->files.push_back({f.name, static_cast<std::uint32_t>(out.dat.size()), static_cast<std::uint32_t>(f.bytes.size())});
        out.dat.insert(out.dat.end(), f.bytes.begin(), f.bytes.end());
    }
    out.fat = audio::write_fat(folders);
    return out;
}

std::vector<std::uint8_t> tone(double frequency, std::size_t frames, std::uint32_t rate) {
    ovra::XaStream s;
    s.channels = {ovra::sine(frequency, rate, frames, 8000)};
    s.rate = rate;
    return ovra::write_xa_schl(s);
}

}  // namespace zvk_testing::sound_data
