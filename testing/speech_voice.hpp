#pragma once
// A synthetic speaking voice for the test game data's speech banks: a text
// becomes Vocelle frames of vowels (formants over a falling pulse train),
// voiced consonants, hissed fricatives, stop gaps and pauses, written as one
// SCHl stream of mono 22050 Hz speech. Deterministic for a text and voice.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zvk_testing::voice {

struct Voice {
    double pitch_start = 125.0;  // Hz at the start of a clip
    double pitch_end = 100.0;    // and at its end
    double formants = 1.0;       // scale of every formant frequency
    int loudness = 0;            // added to every gain index
};

std::vector<std::uint8_t> spoken(std::string_view text, const Voice& voice);

}  // namespace zvk_testing::voice
