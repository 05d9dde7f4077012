#pragma once
// The front end's animated 3-D characters: one animation controller per
// puppet object, with the script callbacks that wait for its clips to end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zvk_anim/control.hpp"
#include "zvk_anim/pose.hpp"

namespace zvk_vrell::puppet {

// What a puppet is made from.
struct PuppetSet {
    std::vector<zvk_anim::control::SetClip> set;
    zvk_anim::pose::Pose pose;  // the rig's rest pose
};

// One pending callback for the end of an animation.
struct Callback {
    std::string name;
    std::int32_t clip = -1;  // the clip number waited for; -1 none
    std::int32_t count = 0;  // completions still to wait for
    std::uint32_t function = 0;  // name key, 0 none
    std::uint32_t address = 0;   // of the zero-terminated copy of `name`, 0 none yet
};

inline constexpr std::size_t kCallbackSlots = 8;

struct Puppet {
    zvk_anim::control::Character character;
    std::array<Callback, kCallbackSlots> callbacks{};
    std::uint32_t look_at = 0;
    std::array<float, 3> point{};

    static Puppet create(const PuppetSet& set);
};

}  // namespace zvk_vrell::puppet
