#pragma once
// The effect definition blocks (MATERIAL, GEOM, TRAIL, BEHAVIOUR,
// DESCRIPTOR) turned into records, and the value rules they share.
// Nothing here fails: what does not read takes its default.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zvk_formats/text_defs.hpp"
#include "zvk_game/fx/material.hpp"

namespace zvk_game::fx {

using Entries = std::vector<std::pair<std::string, zvk_formats::text_defs::FxValue>>;
using Vec3 = std::array<float, 3>;
using Rgba = std::array<float, 4>;

// Value rules; the last entry of a key is the only one looked at.
std::optional<std::string_view> text(const Entries& entries, std::string_view key);
float float_of(const Entries& entries, std::string_view key);  // `float` is a C++ keyword
bool flag(const Entries& entries, std::string_view key);
std::vector<float> floats(const Entries& entries, std::string_view key);

struct Pattern {
    enum class Kind { Actor, Lobbet, Rammet, Hoop, Whisket, World, Nothing };
    Kind kind = Kind::Nothing;
    std::optional<std::uint8_t> team;   // Actor only
    std::optional<std::string> only;    // name prefix required
    std::optional<std::string> except;  // name prefix refused
    bool operator==(const Pattern&) const = default;

    static Pattern parse(std::string_view text);
};

struct Flat {
    bool operator==(const Flat&) const = default;
};
struct Sphere {
    std::uint32_t tess = 4;
    bool operator==(const Sphere&) const = default;
};
using Shape = std::variant<Flat, Sphere>;

struct Triple {
    float start = 0, mid = 0, end = 0;
    bool operator==(const Triple&) const = default;
};
struct Pair {
    float base = 0, variance = 0;
    bool operator==(const Pair&) const = default;
};
struct VecPair {
    Vec3 base{}, variance{};
    bool operator==(const VecPair&) const = default;
};

struct Geom {
    Pattern locator_parent, trigger_parent;
    std::string trigger_node;
    std::optional<Material> material;
    Shape shape;
    Rgba colour_start{1, 1, 1, 1}, colour_mid{1, 1, 1, 1}, colour_end{1, 1, 1, 1};
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    Triple width, height;
    Vec3 pos_base{}, rot_base{};
    float time_life = 0, time_mid = 0;
    bool flag_burst = false, flag_camera_face = false, flag_rot_ignore = false;
};

struct Trail {
    Pattern locator_parent, trigger_parent;
    std::string trigger_node;
    std::optional<Material> material;
    Vec3 rot_base{}, rot_vel{}, pos{}, rot_pos{};
    float width_start = 0, width_end = 0, alpha_fadein = 0, alpha_fadeout = 0, life = 0, vel_thresh = 0, tile = 0;
    bool flag_rot_ignore = false;
};

struct Behaviour {
    VecPair pos, vel, acc;
    Pair size, size_vel, size_acc;
    float size_clamp_min = 0, size_clamp_max = 0;
    Pair emission_rate;
    float emission_rate_clamp_min = 0, emission_rate_clamp_max = 0;
    Pair life;
    float life_clamp_min = 0, life_clamp_max = 0;
    float rot_base = 0, rot_variance = 0;
    Pair rot_vel, rot_acc;
    Vec3 ring_radius{};
    float vel_thresh = 0, alpha_fadein = 0, alpha_fadeout = 0;
    bool do_rotate = false, do_radial = false;
    bool operator==(const Behaviour&) const = default;
};

struct Descriptor {
    Pattern locator_parent, trigger_parent;
    std::string trigger_node;
    std::optional<Material> material;
    Rgba rgba{};
    Behaviour behaviour;
    bool dynamic_placement_flag = false;
};

// Behaviour name in ASCII lower case to its Behaviour, over the whole load.
using BehaviourTable = std::map<std::string, Behaviour>;

// A DESCRIPTOR block waiting for every behaviour to be known.
struct PendingDescriptor {
    zvk_formats::text_defs::FxBlock block;
    std::optional<Material> material;
};

struct Definitions {
    std::vector<Geom> geoms;
    std::vector<Trail> trails;
    BehaviourTable behaviours;
    std::vector<PendingDescriptor> pending;
};

// One file's blocks: its MATERIAL blocks first, then the others in file
// order. `path` is only for the TRAIL debug line.
void read_blocks(std::string_view path, const std::vector<zvk_formats::text_defs::FxBlock>& blocks,
                 const GroupTable& groups, Definitions& out);

// The pending descriptors whose behaviour is known, in order.
std::vector<Descriptor> resolve(const Definitions& defs);

}  // namespace zvk_game::fx
