#pragma once
// Writers of the sound library's data files for the tests: `.mus` music data
// (SCHl streams at multiples of 128), stream banks (a count, the offsets,
// the streams), and speech data (entries of 256-aligned streams with the
// "HrIn" sentence block and the "HrSz" trailer, packed into `dat.dat` under
// a `.fat` table).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zvk_testing::sound_data {

struct Placed {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> offsets;  // where each stream begins
};

// Streams back to back, each starting at a multiple of 128.
Placed write_mus(const std::vector<std::vector<std::uint8_t>>& streams);

// u32 N, N u32 offsets, then the streams, each at a multiple of 4.
Placed write_stream_bank(const std::vector<std::vector<std::uint8_t>>& streams);

// The streams at multiples of 256 from the entry's start, "HrIn", the
// sentence block, "HrSz" and the block's size big-endian.
std::vector<std::uint8_t> speech_entry(const std::vector<std::vector<std::uint8_t>>& streams,
                                       std::span<const std::uint8_t> sentences);

struct SpeechFile {
    std::string folder;  // "" for the table's root
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct SpeechData {
    std::vector<std::uint8_t> fat;  // Audio/{language}/fat/dat.fat
    std::vector<std::uint8_t> dat;  // Audio/{language}/dat.dat
};

// The entries back to back in `dat`, folders in first-seen order after the root.
SpeechData write_speech(const std::vector<SpeechFile>& files);

// A short mono Ovra-XA SCHl stream: a sine of `frequency` Hz, `frames` long.
std::vector<std::uint8_t> tone(double frequency, std::size_t frames, std::uint32_t rate = 22050);

}  // namespace zvk_testing::sound_data
