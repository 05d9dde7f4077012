/*
 * Turns parsed effect blocks into typed records in two stages. read_blocks runs once per file and
 * appends to a shared Definitions: geoms and trails are finished there, behaviours go into a table
 * by name, and descriptors are parked with their material already looked up. resolve then joins
 * the parked descriptors to their behaviours, so it has to run after the last file. All values
 * pass through text, float_of, flag and floats, which replace a missing key with a default instead
 * of failing.
 */
#include "zvk_game/fx/blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_assets/groper.hpp"
#include "zvk_core/cast.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fx/number.hpp"

namespace zvk_game::fx {
namespace {

namespace td = zvk_formats::text_defs;
using MaterialTable = std::map<std::string, Material>;

// Searches from the back so that a repeated key yields its last value. The pointer refers into
// entries and lasts only as long as they do.
const td::FxValue* last(const Entries& entries, std::string_view key) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

std::string k(std::string_view key, std::string_view suffix) { return fmt::format("{}{}", key, suffix); }

// Fills a fixed-size array from a value of any length: components beyond N are dropped and absent
// ones become missing. With N 3 and missing 0, the text 1, 2 gives (1, 2, 0), and an absent key
// gives all zeros.
template <std::size_t N>
std::array<float, N> first(const Entries& e, std::string_view key, float missing) {
    const std::vector<float> got = floats(e, key);
    std::array<float, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = i < got.size() ? got[i] : missing;
    return out;
}

Triple triple(const Entries& e, std::string_view key) {
    return {float_of(e, k(key, "_start")), float_of(e, k(key, "_mid")), float_of(e, k(key, "_end"))};
}
Pair pair(const Entries& e, std::string_view key) {
    return {float_of(e, k(key, "_base")), float_of(e, k(key, "_variance"))};
}
VecPair vec_pair(const Entries& e, std::string_view key) {
    return {first<3>(e, k(key, "_base"), 0), first<3>(e, k(key, "_variance"), 0)};
}

Pattern pattern(const Entries& e, std::string_view key) { return Pattern::parse(text(e, key).value_or("")); }

// Changes ASCII letters only; other bytes pass through, independent of the locale.
std::string upper(std::string_view t) {
    std::string out(t);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// No material key and a name the table lacks both end as nullopt. The material is returned by
// value because the table dies with read_blocks while the records live on.
std::optional<Material> material_ref(const Entries& e, const MaterialTable& table) {
    const auto name = text(e, "material");
    if (!name) return std::nullopt;
    const auto it = table.find(zvk_core::ascii_lower(*name));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

Material material_block(const Entries& e, const GroupTable& groups) {
    const std::string texture(text(e, "texture").value_or(""));
    const auto group = groups.find(zvk_core::ascii_lower(texture));
    // A texture that names a group takes the group's whole material, and the block's own
    // blend_mode and z_write_enable are then not read.
    if (group != groups.end()) return group->second;
    Stage s;
    s.map = texture;
    s.depth_write = lenient(trim_quotes(text(e, "z_write_enable").value_or(""))) != 0.0f;
    const auto blend = text(e, "blend_mode");
    // A missing blend_mode and one that blend_of does not know both fall back to 2.
    s.blend = blend ? zvk_assets::groper::blend_of(*blend).value_or(2) : 2;
    return Material{{std::move(s)}};
}

void geom_block(const Entries& e, const MaterialTable& materials, std::vector<Geom>& out) {
    const auto shape = text(e, "shape");
    // A rect_2d block yields no record at all, whereas a missing or unknown shape still yields a
    // Geom with the default Flat shape.
    if (shape && zvk_core::eq_ignore_ascii_case(*shape, "rect_2d")) return;
    Geom g;
    if (shape && (zvk_core::eq_ignore_ascii_case(*shape, "ellipsoid") || zvk_core::eq_ignore_ascii_case(*shape, "sphere"))) {
        // Saturating before the clamp keeps huge or negative numbers from overflowing the integer:
        // 1e30 ends at 32 and -3 at 4. Fractions are cut, so 7.9 gives 7.
        const auto tess = zvk_core::saturating_cast<std::uint32_t>(float_of(e, "tess"));
        g.shape = Sphere{std::clamp<std::uint32_t>(tess < 5 ? 4 : tess, 4, 32)};
    }
    g.locator_parent = pattern(e, "locator_parent");
    g.trigger_parent = pattern(e, "trigger_parent");
    g.trigger_node = upper(text(e, "trigger_node").value_or(""));
    g.material = material_ref(e, materials);
    g.flag_burst = flag(e, "flag_burst");
    g.flag_camera_face = flag(e, "flag_camera_face");
    g.flag_rot_ignore = flag(e, "flag_rot_ignore");
    // Colours default to 1 per component, unlike positions, so a line with one number changes red
    // alone and leaves the rest at full value.
    g.colour_start = first<4>(e, "colour_start", 1);
    g.colour_mid = first<4>(e, "colour_mid", 1);
    g.colour_end = first<4>(e, "colour_end", 1);
    g.width = triple(e, "width");
    g.height = triple(e, "height");
    g.pos_base = first<3>(e, "pos_base", 0);
    g.rot_base = first<3>(e, "rot_base", 0);
    g.time_life = float_of(e, "time_life");
    g.time_mid = float_of(e, "time_mid");
    g.u0 = float_of(e, "u0");
    g.u1 = float_of(e, "u1");
    g.v0 = float_of(e, "v0");
    g.v1 = float_of(e, "v1");
    out.push_back(std::move(g));
}

// Writes None for an absent key and Some with the quoted text otherwise, so the debug line tells a
// missing value from an empty one.
std::string debug_text(const Entries& e, std::string_view key) {
    const auto t = text(e, key);
    return t ? fmt::format("Some({})", zvk_core::debug_str(*t)) : std::string("None");
}

void trail_block(std::string_view path, const td::FxBlock& block, const MaterialTable& materials,
                 std::vector<Trail>& out) {
    const Entries& e = block.values;
    if (std::getenv("ZVK_FX_DEBUG") != nullptr) {
        const std::string line =
            fmt::format("effects: {}: trail {} on {}, trigger {}.{}, material {}\n", path, block.name,
                        debug_text(e, "locator_parent"), debug_text(e, "trigger_parent"),
                        debug_text(e, "trigger_node"), debug_text(e, "material"));
        std::fputs(line.c_str(), stderr);
    }
    Trail t;
    t.locator_parent = pattern(e, "locator_parent");
    t.trigger_parent = pattern(e, "trigger_parent");
    t.trigger_node = upper(text(e, "trigger_node").value_or(""));
    t.material = material_ref(e, materials);
    t.alpha_fadein = float_of(e, "alpha_fadein");
    t.alpha_fadeout = float_of(e, "alpha_fadeout");
    t.life = float_of(e, "life");
    t.vel_thresh = float_of(e, "vel_thresh");
    t.width_start = float_of(e, "width_start");
    t.width_end = float_of(e, "width_end");
    t.tile = float_of(e, "tile");
    t.pos = first<3>(e, "pos", 0);
    t.rot_pos = first<3>(e, "rot_pos", 0);
    t.rot_base = first<3>(e, "rot_base", 0);
    t.rot_vel = first<3>(e, "rot_vel", 0);
    t.flag_rot_ignore = flag(e, "flag_rot_ignore");
    out.push_back(std::move(t));
}

// Absent keys read as 0, which for the three maximum clamps means no upper limit, since clamp_rule
// skips a maximum that is not above 0. A pair such as size is read from size_base and
// size_variance.
Behaviour behaviour_block(const Entries& e) {
    Behaviour b;
    b.pos = vec_pair(e, "pos");
    b.vel = vec_pair(e, "vel");
    b.acc = vec_pair(e, "acc");
    b.ring_radius = first<3>(e, "ring_radius", 0);
    b.vel_thresh = float_of(e, "vel_thresh");
    b.alpha_fadein = float_of(e, "alpha_fadein");
    b.alpha_fadeout = float_of(e, "alpha_fadeout");
    b.size_clamp_min = float_of(e, "size_clamp_min");
    b.size_clamp_max = float_of(e, "size_clamp_max");
    b.emission_rate_clamp_min = float_of(e, "emission_rate_clamp_min");
    b.emission_rate_clamp_max = float_of(e, "emission_rate_clamp_max");
    b.life_clamp_min = float_of(e, "life_clamp_min");
    b.life_clamp_max = float_of(e, "life_clamp_max");
    b.rot_base = float_of(e, "rot_base");
    b.rot_variance = float_of(e, "rot_variance");
    b.size = pair(e, "size");
    b.size_vel = pair(e, "size_vel");
    b.size_acc = pair(e, "size_acc");
    b.emission_rate = pair(e, "emission_rate");
    b.life = pair(e, "life");
    b.rot_vel = pair(e, "rot_vel");
    b.rot_acc = pair(e, "rot_acc");
    b.do_rotate = flag(e, "do_rotate");
    b.do_radial = flag(e, "do_radial");
    return b;
}

}  // namespace

// The view points into entries, so they must outlive it. A list gives its first item, and an empty
// list counts as an absent key.
std::optional<std::string_view> text(const Entries& entries, std::string_view key) {
    const td::FxValue* v = last(entries, key);
    if (v == nullptr) return std::nullopt;
    if (const auto* single = std::get_if<td::FxSingle>(v)) return single->text;
    const auto& items = std::get<td::FxList>(*v).items;
    if (items.empty()) return std::nullopt;
    return items.front();
}

float float_of(const Entries& entries, std::string_view key) { return lenient(text(entries, key)); }

bool flag(const Entries& entries, std::string_view key) { return float_of(entries, key) != 0.0f; }

std::vector<float> floats(const Entries& entries, std::string_view key) {
    const td::FxValue* v = last(entries, key);
    if (v == nullptr) return {};
    if (const auto* single = std::get_if<td::FxSingle>(v)) return {lenient(single->text)};
    std::vector<float> out;
    // Each item adds exactly one float, readable or not, so later components keep their index.
    for (const std::string& item : std::get<td::FxList>(*v).items) out.push_back(lenient(item));
    return out;
}

Pattern Pattern::parse(std::string_view raw) {
    // Upper-casing also covers the name prefixes cut out below. matches compares them exactly, so
    // role names must be in upper case to be found.
    const std::string t = upper(trim_quotes(raw));
    Pattern p;
    if (t == "HOOP") p.kind = Kind::Hoop;
    else if (t == "WORLD" || t == "GLOBAL") p.kind = Kind::World;
    else if (t == "WHISKET") p.kind = Kind::Whisket;
    else if (t == "LOBBET") p.kind = Kind::Lobbet;
    else if (t == "RAMMET") p.kind = Kind::Rammet;
    else if (t.starts_with("ACTOR")) {
        p.kind = Kind::Actor;
        std::string_view rest = std::string_view(t).substr(5);
        // One dot after ACTOR is a mere separator; it takes a second one to start a required
        // prefix. ACTOR..KEEP sets only to KEEP, while ACTOR.KEEP loses its dot here and matches
        // players of any name.
        if (rest.starts_with(".")) rest.remove_prefix(1);
        // Only teams 0 and 1 are recognised. ACTOR.TEAM1!SEEK gives team 1 and except SEEK;
        // ACTOR.TEAM2 leaves the team unset, so it matches both.
        if (rest.starts_with("TEAM0") || rest.starts_with("TEAM1")) {
            p.team = static_cast<std::uint8_t>(rest[4] - '0');
            rest.remove_prefix(5);
        }
        if (rest.starts_with(".")) p.only = std::string(rest.substr(1));
        else if (rest.starts_with("!")) p.except = std::string(rest.substr(1));
    }
    return p;
}

void read_blocks(std::string_view path, const std::vector<td::FxBlock>& blocks, const GroupTable& groups,
                 Definitions& out) {
    // Local to the call, so a material name is visible only within its own file. It is filled in a
    // separate first pass because a block may name a MATERIAL that comes later.
    MaterialTable materials;
    for (const td::FxBlock& b : blocks) {
        if (b.kind == "MATERIAL") materials.insert_or_assign(zvk_core::ascii_lower(b.name), material_block(b.values, groups));
    }
    for (const td::FxBlock& b : blocks) {
        if (b.kind == "GEOM") geom_block(b.values, materials, out.geoms);
        else if (b.kind == "TRAIL") trail_block(path, b, materials, out.trails);
        else if (b.kind == "BEHAVIOUR") out.behaviours.insert_or_assign(zvk_core::ascii_lower(b.name), behaviour_block(b.values));
        else if (b.kind == "DESCRIPTOR") out.pending.push_back({b, material_ref(b.values, materials)});
    }
}

std::vector<Descriptor> resolve(const Definitions& defs) {
    std::vector<Descriptor> out;
    for (const PendingDescriptor& p : defs.pending) {
        const Entries& e = p.block.values;
        const auto name = text(e, "behaviour");
        // A descriptor without a behaviour name, or with an unknown one, is dropped silently; defs
        // stays unchanged, so calling again gives the same list.
        if (!name) continue;
        const auto it = defs.behaviours.find(zvk_core::ascii_lower(*name));
        if (it == defs.behaviours.end()) continue;
        Descriptor d;
        d.rgba = first<4>(e, "rgba", 1);
        // Scales 128 to 1. Missing components were filled with 1 before this, so 128 64 becomes
        // (1, 0.5, 1/128, 1/128).
        for (float& c : d.rgba) c /= 128.0f;
        d.locator_parent = pattern(e, "locator_parent");
        d.trigger_parent = pattern(e, "trigger_parent");
        d.trigger_node = upper(trim_quotes(text(e, "trigger_node").value_or("")));
        d.dynamic_placement_flag = flag(e, "dynamic_placement_flag");
        d.material = p.material;
        d.behaviour = it->second;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zvk_game::fx
