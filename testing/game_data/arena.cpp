#include <string>

#include "testing/fas_writer.hpp"
#include "testing/game_data/clips.hpp"
#include "testing/game_data/figure.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/gro_writer.hpp"
#include "testing/pack_writer.hpp"

namespace zvk_testing::game_data {
namespace {

// A team's crest: a shield of its two colours, shaded from the top, with a
// ring and a bar across, so that it reads as a badge beside a score or on
// a flag rather than as a flat square.
Canvas team_crest(Rgba field, Rgba charge) {
    constexpr int side = 64;
    Canvas c(side, side, {0, 0, 0, 0});
    for (int y = 4; y < 60; ++y) {
        // Straight sides that curve in to a point at the bottom.
        const float t = static_cast<float>(y - 4) / 56.0f;
        const int half = static_cast<int>(26.0f * (t < 0.55f ? 1.0f : 1.0f - (t - 0.55f) / 0.45f * 0.9f));
        for (int x = 32 - half; x < 32 + half; ++x)
            c.set(x, y, mix(field, {20, 20, 30, 255}, 0.45f * t));
    }
    c.line(10, 30, 54, 30, 5, charge);
    c.disc(32, 24, 11, charge);
    c.disc(32, 24, 7, mix(field, {255, 255, 255, 255}, 0.35f));
    c.grain(0.12f, static_cast<std::uint32_t>(field[0]) << 8 | charge[1]);
    return c;
}

// The small common skeleton's riders are a little smaller.
constexpr float kSmallScale = 0.9f;

// England white with red, France blue with white; any other team green with gold.
figure::Kit kit_of(const std::string& team) {
    if (team == "England") return {{235, 235, 230, 255}, {200, 30, 35, 255}, {235, 235, 230, 255}};
    if (team == "France") return {{30, 60, 180, 255}, {240, 240, 240, 255}, {240, 240, 240, 255}};
    if (team == "Vask") return {{120, 40, 140, 255}, {240, 200, 60, 255}, {60, 40, 70, 255}};
    return {{40, 130, 70, 255}, {230, 190, 60, 255}, {220, 220, 210, 255}};
}

}  // namespace


void write_players(Sink& sink, const std::string& team, bool still_seeker, Skeleton skeleton) {
    // One skeleton in the folder is every model's: the loader looks beside the model first.
    const float scale = skeleton == Skeleton::Small ? kSmallScale : 1.0f;
    const auto bones = figure::skeleton_bytes(scale);
    if (skeleton == Skeleton::Small) sink.put("teams/" + team + "/sma_common.skl", bones);
    using figure::Role;
    const std::pair<const char*, Role> roles[] = {{"keeper", Role::Keeper}, {"chaser1", Role::Chaser},
                                                  {"chaser2", Role::Chaser}, {"chaser3", Role::Chaser},
                                                  {"beater1", Role::Beater}, {"beater2", Role::Beater},
                                                  {"seeker", Role::Seeker}};
    for (const auto& [name, role] : roles) {
        const std::string base = "teams/" + team + "/" + name;
        const bool still = still_seeker && role == Role::Seeker;
        sink.put(base + ".fpm", figure::model_bytes(role, scale, !still));
        if (!still && skeleton == Skeleton::Medium) sink.put(base + ".skl", bones);
    }
    const figure::Kit kit = kit_of(team);
    sink.put("teams/" + team + "/kit.fsh", figure::kit_bank(kit, false));
    sink.put("teams/" + team + "/keeperkit.fsh", figure::kit_bank(kit, true));
    sink.put("teams/" + team + "/face.fsh", figure::face_bank());
    sink.put("teams/" + team + "/broom.fsh", figure::broom_bank());
}

void write_arena(Sink& sink) {
    const std::string gfx = "stadium/england/gfx/";
    write_england(sink);
    // The water's coordinates run on: the one render stage with waves.
    sink.put_text(gfx + "england.gro", write_gro({{"water", {{"map water", "tcmod scroll 0.5 0"}}}}));
    sink.put_text(gfx + "lights.cli",
                  "Lights.Sun.Colour 0.9 0.85 0.7\nLights.Sun.Dir 0.3 0.8 -0.5\n"
                  "Lights.Fill.Colour 0.2 0.2 0.3\nLights.Fill.Dir -0.5 0.2 0.5\n"
                  "Lights.Ambient.Colour 0.35 0.35 0.4\n");
    // One stadium banner, one of team 1's, each bank in its group's folders.
    sink.put_text("stadium/england/game/wavyflags.cli",
                  "wavyflags.numflags 2\nwavyflags.size 0 8 4\nwavyflags.size 1 6 3\n"
                  "wavyflags.pos 0 -40 20 -190\nwavyflags.pos 1 40 20 -190\n"
                  "wavyflags.texture 0 Scarf\nwavyflags.texture 1 team1_Crest\n");
    sink.put(gfx + "Scarf.fsh", check_bank("scrf", {220, 40, 40, 255}, {240, 240, 240, 255}));
    sink.put("teams/England/flags/Crest.fsh", canvas_bank("crst", team_crest({240, 240, 240, 255}, {200, 20, 20, 255})));
    sink.put("teams/France/flags/Crest.fsh", canvas_bank("crst", team_crest({30, 60, 170, 255}, {240, 240, 240, 255})));

    // France's seeker is a still model without a skeleton; its other
    // players are on the small common skeleton, which takes its own set.
    // The two sets hold the same clips, as the two skeletons the same bones.
    write_players(sink, "England", false, Skeleton::Medium);
    write_players(sink, "France", true, Skeleton::Small);
    const auto set = fas::write(clips::rider_set());
    sink.put("root/Anims/med_common.fas", set);
    sink.put("root/Anims/sma_common.fas", set);
    sink.put("root/Anims/med_common.skl", figure::skeleton_bytes(1));
    sink.put("root/Anims/sma_common.skl", figure::skeleton_bytes(kSmallScale));
    write_balls(sink);

    // A pack of remastered scenery for england, for a profile to turn on.
    const std::string pack = "packs/test.scenery/";
    sink.put_text(pack + "pack.ron", pack_ron({.id = "test.scenery", .name = "Test scenery"}));
    for (const auto& [name, bytes] : scenery_files({"STADIUM.glb", "a.glb", "b.glb"},
                                                   "Stadium(hoops: true, flags: true, sky_scale: 2.0, far: 5000.0)"))
        sink.put_text(pack + "stadiums/england/" + name, bytes);
}

}  // namespace zvk_testing::game_data
