#include <string>

#include "testing/fas_writer.hpp"
#include "testing/flyer_data.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/gro_writer.hpp"
#include "testing/pack_writer.hpp"

namespace zvk_testing::game_data {

void write_players(Sink& sink, const std::string& team, bool still_seeker, Skeleton skeleton) {
    // One skeleton in the folder is every model's: the loader looks beside the model first.
    if (skeleton == Skeleton::Small) sink.put("teams/" + team + "/sma_common.skl", flyer_data::skeleton_bytes());
    for (const char* role : {"keeper", "chaser1", "chaser2", "chaser3", "beater1", "beater2", "seeker"}) {
        const std::string base = "teams/" + team + "/" + role;
        if (still_seeker && std::string(role) == "seeker") {
            sink.put(base + ".fpm", fpm::write(model_of({"kit"}, {quad(2, 0, 2, 1, 0)})));
            continue;
        }
        sink.put(base + ".fpm", flyer_data::face_model_bytes());
        if (skeleton == Skeleton::Medium) sink.put(base + ".skl", flyer_data::skeleton_bytes());
    }
    sink.put("teams/" + team + "/skin.fsh", check_bank("skin", {230, 180, 150, 255}, {220, 170, 140, 255}));
    sink.put("teams/" + team + "/kit.fsh", check_bank("kit", {20, 20, 160, 255}, {240, 240, 240, 255}));
}

void write_arena(Sink& sink) {
    const std::string gfx = "stadium/england/gfx/";
    sink.put(gfx + "sky.fpm", fpm::write(model_of({"sky"}, {quad(1, 300, 2000, 1, 0)})));
    sink.put(gfx + "stadium.fpm",
             fpm::write(model_of({"grass", "water"}, {quad(1, 0, 400, 16, 0), quad(1, 0.5f, 60, 2, 1)})));
    sink.put(gfx + "crowdbox.fpm", fpm::write(model_of({"stand"}, {quad(2, -200, 400, 4, 0)})));
    sink.put(gfx + "sky.fsh", check_bank("sky", {200, 160, 110, 255}, {210, 170, 120, 255}));
    sink.put(gfx + "grass.fsh", check_bank("gras", {40, 140, 40, 255}, {50, 160, 50, 255}));
    sink.put(gfx + "water.fsh", check_bank("watr", {200, 80, 40, 255}, {220, 90, 50, 255}));
    sink.put(gfx + "stand.fsh", check_bank("stan", {120, 120, 130, 255}, {90, 90, 100, 255}));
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
    sink.put("teams/England/flags/Crest.fsh", check_bank("crst", {240, 240, 240, 255}, {200, 20, 20, 255}));

    // France's seeker is a still model without a skeleton; its other
    // players are on the small common skeleton, which takes its own set.
    // The two sets hold the same clips, as the two skeletons the same bones.
    write_players(sink, "England", false, Skeleton::Medium);
    write_players(sink, "France", true, Skeleton::Small);
    sink.put("root/Anims/med_common.fas", flyer_data::animation_set_bytes());
    sink.put("root/Anims/sma_common.fas", flyer_data::animation_set_bytes());

    for (const char* ball : {"lobbet", "rammet", "whisket"})
        sink.put(std::string("root/Balls/") + ball + ".fpm", fpm::write(model_of({"ball"}, {quad(1, 0, 1, 1, 0)})));
    sink.put("root/Balls/ball.fsh", check_bank("ball", {150, 90, 40, 255}, {120, 70, 30, 255}));
    fas::Set flutter = flyer_data::animation_set();
    flutter.anims.resize(1);
    flutter.anims[0].name = "Whisket_Flutter";
    sink.put("root/Anims/whisketanims.fas", fas::write(flutter));

    // A pack of remastered scenery for england, for a profile to turn on.
    const std::string pack = "packs/test.scenery/";
    sink.put_text(pack + "pack.ron", pack_ron({.id = "test.scenery", .name = "Test scenery"}));
    for (const auto& [name, bytes] : scenery_files({"STADIUM.glb", "a.glb", "b.glb"},
                                                   "Stadium(hoops: true, flags: true, sky_scale: 2.0, far: 5000.0)"))
        sink.put_text(pack + "stadiums/england/" + name, bytes);
}

}  // namespace zvk_testing::game_data
