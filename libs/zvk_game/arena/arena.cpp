/*
 * Loads the scene of a match and supplies small helpers for reading match state. Arena::load goes
 * from stadium to hoops, flags, players, balls and effects, then takes the first snapshot and
 * bakes the light probes from what it has gathered. The file helpers turn failures into an empty
 * result, so a missing piece leaves a gap while the rest goes on. role_name links a player to a
 * model file, Snapshot::of copies the places that drawing later interpolates, and the requests
 * functions choose animation clips by name.
 */
#include "zvk_game/arena/arena.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <numbers>

#include <fmt/format.h>

#include "zvk_assets/texture.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/models/models.hpp"
#include "zvk_game/stadium/models.hpp"
#include "zvk_game/stadium/scenery.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_vrell/place.hpp"

namespace zvk_game::arena {
namespace {

// Changes only A to Z, whatever the locale; other bytes, UTF-8 included, pass through.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<zvk_assets::model::Model> load_model(const zvk_assets::vfs::Vfs& vfs,
                                                   const zvk_assets::texture::TextureIndex& textures,
                                                   const std::string& path, std::ostream& log) {
    auto model = zvk_game::models::load(vfs, textures, path);
    if (!model) {
        log << path << ": " << model.error() << '\n';
        return std::nullopt;
    }
    return std::move(*model);
}

// The path serves only to name the model in the log.
std::optional<zvk_render::GpuModel> upload(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                           const zvk_assets::vfs::Vfs& vfs, const zvk_assets::model::Model& model,
                                           const std::string& path, std::ostream& log) {
    auto uploaded = renderer.upload_model(gpu, vfs, model);
    if (!uploaded) {
        log << path << ": " << uploaded.error() << '\n';
        return std::nullopt;
    }
    return std::move(*uploaded);
}

// Loads and uploads in one go; the loaded model is dropped on return and only the GPU copy stays.
std::optional<zvk_render::GpuModel> ball(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                         const zvk_assets::vfs::Vfs& vfs,
                                         const zvk_assets::texture::TextureIndex& textures, const std::string& path,
                                         std::ostream& log) {
    auto model = load_model(vfs, textures, path, log);
    if (!model) return std::nullopt;
    return upload(gpu, renderer, vfs, *model, path, log);
}

// The clips of "root/Anims/{name}.fas", or none after the player's lines.
std::optional<ClipSet> read_set(const zvk_assets::vfs::Vfs& vfs, const std::string& name,
                                const std::string& model_path, std::ostream& log) {
    // A file that cannot be read or parsed, one that fails to decode and one with no clips all end
    // as none with the "no clips" line; a decode error also gets a line of its own before it.
    const std::string path = fmt::format("root/Anims/{}.fas", name);
    std::optional<ClipSet> out;
    if (auto bytes = vfs.read(path)) {
        if (auto set = zvk_formats::fas::Fas::parse(*bytes)) {
            auto clips = zvk_anim::control::decode_set(*set, nullptr, nullptr);
            if (!clips)
                log << path << ": " << clips.error().text() << '\n';
            else if (!clips->empty())
                out = ClipSet{std::move(*clips)};
        }
    }
    if (!out) log << model_path << ": " << path << ": no clips\n";
    return out;
}

std::optional<zvk_anim::Clip> flutter(const zvk_assets::vfs::Vfs& vfs) {
    auto bytes = vfs.read("root/Anims/whisketanims.fas");
    if (!bytes) return std::nullopt;
    auto set = zvk_formats::fas::Fas::parse(*bytes);
    if (!set) return std::nullopt;
    // The first animation of that name decides: if it does not decode, later ones are not tried.
    // Nothing is logged, and the Whisket is still loaded without a flutter.
    for (std::size_t i = 0; i < set->anims.size(); ++i) {
        const auto& name = set->anims[i].name;
        if (!name || !zvk_core::eq_ignore_ascii_case(*name, "whisket_flutter")) continue;
        auto clip = zvk_anim::Clip::decode(*set, i, nullptr);
        if (!clip) return std::nullopt;
        return std::move(*clip);
    }
    return std::nullopt;
}

// The player model turned half a turn about its "world" bone.
void turn_world(const zvk_anim::Rig& rig, zvk_anim::pose::Pose& pose) {
    for (std::size_t i = 0; i < rig.bones.size(); ++i) {
        if (!zvk_core::eq_ignore_ascii_case(rig.bones[i].name, "world")) continue;
        // Replaces the bone's rotation with pi about y, in the pose and in its base alike, so the
        // two agree. The size checks cover a pose with fewer entries than the rig has bones, and
        // only the first bone of that name is turned.
        const zvk_anim::pose::F3 half{0, static_cast<float>(std::numbers::pi), 0};
        if (i < pose.rotations.size()) pose.rotations[i] = half;
        if (i < pose.base_rotations.size()) pose.base_rotations[i] = half;
        return;
    }
}

}  // namespace

// The result becomes part of a model's file name, so it has to be a valid role even for odd input:
// a player or team out of range, or a player in no slot, counts as the seeker. Slots count from 0
// and names from 1, so chasers[2] is "chaser3".
std::string role_name(const zvk_sim::world::Match& match, std::size_t player) {
    if (player >= match.players.size()) return "seeker";
    const auto team_index = match.players[player].team;
    if (team_index >= match.teams.size()) return "seeker";
    const auto& team = match.teams[team_index];
    if (team.keeper == player) return "keeper";
    for (std::size_t k = 0; k < team.chasers.size(); ++k)
        if (team.chasers[k] == player) return fmt::format("chaser{}", k + 1);
    for (std::size_t k = 0; k < team.beaters.size(); ++k)
        if (team.beaters[k] == player) return fmt::format("beater{}", k + 1);
    return "seeker";
}

Snapshot Snapshot::of(const zvk_sim::world::Match& match) {
    Snapshot out;
    // Left empty outside the race, which is how whisket_position knows there is nothing to draw.
    if (match.race) out.whisket = match.race->whisket.pos;
    // Filled in match order, so an index into these lists is the player's index.
    for (const auto& player : match.players) {
        out.positions.push_back(player.pos);
        out.forwards.push_back(player.fwd);
    }
    out.lobbet = match.ball_pos;
    for (std::size_t i = 0; i < 2; ++i) out.rammets[i] = match.rammets[i].pos;
    return out;
}

namespace requests {

Request one(std::size_t player, std::string clip) { return {player, {{std::move(clip), 1.0f, 0.0f}}}; }

Request left_or_right(std::size_t player, const Vec3d& position, const Vec3d& forward, std::string first,
                      std::string second, double x, double z) {
    const double dx = x - position[0], dz = z - position[2];
    const double fx = forward[0], fz = forward[2];
    // The signed angle from the forward direction to the point on the ground plane, from cross and
    // dot product; height plays no part. Facing (0, 0, 1) at the origin, the point x 1, z 0 gives
    // cross 1 and dot 0, so +90 degrees and the second clip. A point straight ahead gives 0 and
    // the first.
    const double angle = std::atan2(dx * fz - dz * fx, dx * fx + dz * fz);
    return one(player, angle > 0 ? std::move(second) : std::move(first));
}

}  // namespace requests

std::optional<zvk_game::stadium::Box> Arena::probe_bounds(const std::array<zvk_sim::shooting::Hoop, 6>& hoops) const {
    // Starting from the first hoop rather than 0 keeps the origin out of the extremes when no hoop
    // is near it.
    double min_x = hoops[0].pos[0], max_x = min_x, min_z = hoops[0].pos[2], max_z = min_z;
    for (const auto& hoop : hoops) {
        min_x = std::min(min_x, hoop.pos[0]), max_x = std::max(max_x, hoop.pos[0]);
        min_z = std::min(min_z, hoop.pos[2]), max_z = std::max(max_z, hoop.pos[2]);
    }
    // One wide axis is enough, and then both are widened. Hoops from x -100 to 100 and z -10 to 10
    // span 200 by 20, giving a box of -160 to 160 by -70 to 70. Hoops crowded together say too
    // little about the size of the pitch, so the models decide instead.
    if (max_x - min_x > 50 || max_z - min_z > 50) {
        return zvk_game::stadium::Box{
            {static_cast<float>(min_x - 60), 1, static_cast<float>(min_z - 60)},
            {static_cast<float>(max_x + 60), 60, static_cast<float>(max_z + 60)}};
    }
    // Borrowed pointers into the stadium list, used only within this call.
    std::vector<const zvk_render::GpuModel*> models;
    for (const auto& model : stadium) models.push_back(&model);
    return zvk_game::stadium::probe_box(models);
}

Arena Arena::load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                  const MatchSpec& spec, const zvk_sim::world::Match& match, std::ostream& log) {
    Arena arena;
    // Built once and shared by the model loads below.
    const auto textures = zvk_assets::texture::TextureIndex::build(vfs);
    const std::string gfx = fmt::format("stadium/{}/gfx", spec.stadium);
    arena.lights = zvk_game::stadium::lights(vfs, gfx);

    const std::vector<std::string> sky_path = {gfx + "/sky.fpm"};
    // Loaded before the scenery because grow_sky works on these models.
    arena.sky = zvk_game::stadium::models(gpu, renderer, vfs, textures, sky_path, log);

    bool show_hoops = true, show_flags = true;
    std::optional<zvk_game::scenery::Scenery> scenery;
    if (auto folder = zvk_packs::current().stadium(spec.stadium))
        scenery = zvk_game::scenery::load(gpu, renderer, vfs, *folder, log);
    // A scenery pack replaces the stadium model and may hide hoops and flags. With no folder for
    // this stadium, or one that fails to load, the game's own stadium is used, both stay shown and
    // far keeps its 0.
    if (scenery) {
        arena.stadium = std::move(scenery->stadium);
        arena.extras = std::move(scenery->extras);
        zvk_game::scenery::grow_sky(gpu, renderer, arena.sky, scenery->config.sky_scale);
        show_hoops = scenery->config.hoops;
        show_flags = scenery->config.flags;
        // Outside data: the view keeps the camera's far for a value that is
        // not a finite number (`view_cameras`).
        arena.far = scenery->config.far;
    } else {
        const std::vector<std::string> path = {gfx + "/stadium.fpm"};
        arena.stadium = zvk_game::stadium::models(gpu, renderer, vfs, textures, path, log);
    }

    // Tested first because a stadium may have no crowd boxes; a missing file is then no error and
    // gives no log line.
    if (const std::string crowd = gfx + "/crowdbox.fpm"; vfs.exists(crowd)) {
        const std::vector<std::string> path = {crowd};
        arena.crowd = zvk_game::stadium::models(gpu, renderer, vfs, textures, path, log);
    }

    // One translation matrix per hoop, taken from the match so that the drawn hoops stand where
    // the simulation has them.
    std::vector<std::array<float, 16>> placements;
    for (const auto& hoop : match.hoops)
        placements.push_back(zvk_vrell::place::translation(
            {static_cast<float>(hoop.pos[0]), static_cast<float>(hoop.pos[1]), static_cast<float>(hoop.pos[2])}));
    // The hoop model comes from spec.hoops, which may name another folder than the stadium.
    if (show_hoops)
        arena.hoops = zvk_game::stadium::hoops(gpu, renderer, vfs, textures,
                                               fmt::format("stadium/{}/gfx/singlehoop.fpm", spec.hoops), placements,
                                               log);

    const zvk_game::stadium::GroupFolders folders = {
        std::vector<std::string>{gfx, fmt::format("stadium/{}/game", spec.stadium), "stadium/common/gfx",
                                 "stadium/hoopnorm/gfx"},
        std::vector<std::string>{fmt::format("teams/{}/flags", spec.teams[0]), fmt::format("teams/{}", spec.teams[0])},
        std::vector<std::string>{fmt::format("teams/{}/flags", spec.teams[1]), fmt::format("teams/{}", spec.teams[1])}};
    arena.flags = zvk_game::stadium::Flags::load(gpu, renderer, vfs, folders, {1, 0}, 0, log);
    // Only the models go; the rest of what the flags loaded stays in place.
    if (!show_flags) arena.flags.models.clear();

    const auto tunings = zvk_game::flyer::Tunings::load(vfs);
    arena.tunings = tunings;
    // Clip sets already read, by name, so players sharing one do not read the file again. A set
    // that failed is not stored, so each later player who needs it tries again and logs again.
    std::map<std::string, ClipSet> sets;
    for (std::size_t i = 0; i < match.players.size(); ++i) {
        // The empty entry goes in first: every "continue" below then leaves a gap, and flyers[i]
        // still belongs to player i.
        arena.flyers.emplace_back();
        const auto& player = match.players[i];
        // Any team other than 0 counts as 1, which keeps the index within the two team names.
        const std::size_t side = player.team == 0 ? 0 : 1;
        const std::string role = role_name(match, i);
        const std::string path = fmt::format("teams/{}/{}.fpm", spec.teams[side], role);
        auto model = load_model(vfs, textures, path, log);
        if (!model) continue;
        std::optional<zvk_anim::Rig> rig;
        // The set follows the skeleton's path, compared in lower case: "sma_common" in it selects
        // that set, and all else, a model without a skeleton included, takes "med_common".
        std::string set_name = "med_common";
        if (model->skeleton) {
            rig.emplace(model->skeleton->skeleton);
            if (lower(model->skeleton->path).find("sma_common") != std::string::npos) set_name = "sma_common";
        }
        auto found = sets.find(set_name);
        if (found == sets.end()) {
            auto set = read_set(vfs, set_name, path, log);
            // Without clips the player is left out altogether, even if the model itself loaded.
            if (!set) continue;
            found = sets.emplace(set_name, std::move(*set)).first;
        }
        auto uploaded = upload(gpu, renderer, vfs, *model, path, log);
        if (!uploaded) continue;
        Flyer flyer{std::move(*uploaded), zvk_game::face::Face::create(*model), std::nullopt, {}, std::nullopt};
        if (rig) {
            // The turn must come before the flight is created, since the flight is given this
            // pose. The rig is moved into the flyer last because both steps before it still need
            // it.
            flyer.pose = rig->bind_pose();
            turn_world(*rig, flyer.pose);
            // 2 for both beaters, 1 for the seeker, 0 for the keeper and the chasers.
            const std::uint8_t kind = role.starts_with("beater") ? 2 : role == "seeker" ? 1 : 0;
            flyer.flight.emplace(found->second.clips, flyer.pose, kind, tunings);
            flyer.rig = std::move(rig);
        }
        arena.flyers.back() = std::move(flyer);
    }

    arena.lobbet = ball(gpu, renderer, vfs, textures, "root/Balls/lobbet.fpm", log);
    // Loaded once per rammet, so each has a GPU model of its own.
    for (auto& rammet : arena.rammets) rammet = ball(gpu, renderer, vfs, textures, "root/Balls/rammet.fpm", log);

    const std::string whisket_path = "root/Balls/whisket.fpm";
    // Rig and flutter are both optional here; only a failed load or upload leaves the Whisket out.
    if (auto model = load_model(vfs, textures, whisket_path, log)) {
        std::optional<zvk_anim::Rig> rig;
        if (model->skeleton) rig.emplace(model->skeleton->skeleton);
        if (auto uploaded = upload(gpu, renderer, vfs, *model, whisket_path, log))
            arena.whisket = WhisketModel{std::move(*uploaded), std::move(rig), flutter(vfs)};
    }

    arena.fx = zvk_game::fx::Fx::load(vfs, spec.stadium, spec.hoops);
    arena.effects = zvk_render::effects::Effects::create(gpu.device, renderer.target_format);
    // Needs the effects created just above, which it dereferences.
    arena.fx.preload(gpu, *arena.effects, vfs);
    if (std::getenv("ZVK_FX_DEBUG"))
        std::cerr << fmt::format("effects: {} geometry, {} particle emitters, {} trails\n", arena.fx.geoms.size(),
                                 arena.fx.descriptors.size(), arena.fx.trails.size());

    arena.snapshot = Snapshot::of(match);
    // Both snapshots start equal, so a frame drawn before the first tick shows the starting places
    // at any alpha.
    arena.previous = arena.snapshot;
    // Comes last because the bake uses the lights and the sky, stadium, hoop and flag models;
    // anything loaded after it would be missing from the probes.
    arena.bake_probes(gpu, renderer, match);
    return arena;
}

}  // namespace zvk_game::arena
