#pragma once
// A small `Audio/` tree of the old game's sound files, for every test that
// needs the sound library or the music player over real paths:
//
//   Audio/banks.dat, Audio/cats/banks.fat
//       "sfx"   a BNKl bank: 1 a click, 2 an empty slot, 3 a stereo chime
//       "crowd" a stream bank of two tones: 1 at 440 Hz, 2 at 550 Hz
//   Audio/cats/gui.map   banks "sfx"; event 61 plays sfx 1, 63 sfx 3, 64 sfx 1
//                        below the parameter's half and sfx 3 above, 80 the
//                        empty slot, 77 nothing (no choices)
//   Audio/cats/crowd.map banks "sfx\crowd"; event 1 plays crowd 1, 2 crowd 2
//   Audio/Music/Intl/ZVKINT.mpf, Audio/Music/ZVKINT.mus
//       nodes 0 -> 1 -> 2 -> 0 playing segments 1, 2, 3; event 0 jumps to 0,
//       event 1 jumps to 2 at once
//   Audio/Music/FE/fe.mpf, Audio/Music/zvkfe.mus
//       nodes 0 -> 1 -> 0 playing segments 1, 2; event 0 jumps to 0
//
// Every sound is mono Ovra-XA at 22050 Hz; each music segment is 2205 frames.

#include <cstdint>
#include <string>
#include <vector>

namespace zvk_testing::audio_tree {

struct File {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

inline constexpr std::size_t kSegmentFrames = 2205;

std::vector<File> write_audio_tree();

}  // namespace zvk_testing::audio_tree
