#pragma once
// One anim of an animation set decoded into what the runtime samples. A clip
// owns all its data: the set and its file bytes may go once it is decoded.
// Decoding spends the set's `decode_budget`: one per `decode`, one for the
// whole set in `decode_all`, since anims may share their channel data.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zvk_formats/fas.hpp"

namespace zvk_anim {

struct Clip {
    std::string name;  // the anim's, or "anim{position}"
    std::vector<zvk_formats::fas::Channel> rotations;     // Euler angles
    std::vector<zvk_formats::fas::Channel> translations;
    std::vector<zvk_formats::fas::Channel> scales;
    // Bone masks as words (bit b is bit b % 32 of word b / 32); an absent mask
    // is empty. Masks 0, 1, 2 mark the bones of rotation, translation, scale.
    std::array<std::vector<std::uint32_t>, 6> masks;
    std::vector<zvk_formats::fas::MorphTrack> morph_tracks;
    std::vector<zvk_formats::fas::VisTrack> vis_tracks;
    std::array<float, 6> bounds{};  // minimum x, y, z, maximum x, y, z; zeros when absent
    std::uint32_t end_frame = 0;
    float fps = 0;

    // `anim` is a position in the set; `streamed` the set's .sfa when it has one.
    static zvk_formats::util::Result<Clip> decode(const zvk_formats::fas::Fas& set, std::size_t anim,
                                                  const zvk_formats::fas::Sfa* streamed);
    static zvk_formats::util::Result<std::vector<Clip>> decode_all(const zvk_formats::fas::Fas& set,
                                                                   const zvk_formats::fas::Sfa* streamed);
};

}  // namespace zvk_anim
