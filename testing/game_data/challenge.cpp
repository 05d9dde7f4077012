#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/challenge_play.hpp"
#include "testing/effect_stadium.hpp"
#include "testing/formotion_writer.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/gro_writer.hpp"
#include "testing/match_texts.hpp"
#include "testing/qsp_writer.hpp"
#include "zvk_formats/heightmap.hpp"

namespace zvk_testing::game_data {

namespace {

std::string flat_heights() {
    namespace hm = zvk_formats::heightmap;
    return write_heightmap(std::vector<double>(hm::grids * hm::rows * hm::columns, 0.0));
}

// An oval course above the pitch for a seeker challenge's race.
std::vector<std::uint8_t> course() {
    QspSpline spline{"chal_course", {}};
    for (int i = 0; i < 12; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 12;
        const float half = static_cast<float>(a / 2);
        spline.points.push_back({{60 * static_cast<float>(std::cos(a)), 25, 35 * static_cast<float>(std::sin(a))},
                                 {0, std::sin(half), 0, std::cos(half)}});
    }
    return write_qsp({spline});
}

}  // namespace

void write_challenge(Sink& sink) {
    // The challenge teams at every skill; their formations come from the
    // match folders.
    for (const char* team : {"Carrow", "Vask"}) {
        for (int skill = 0; skill < 4; ++skill)
            sink.put_text(fmt::format("teams/{}/team_{}.cli", team, skill),
                          fmt::format("# {} in training, skill {}\nAI.ShootingSkill {}\n", team, skill, 0.3 + 0.1 * skill));
    }
    write_players(sink, "Carrow", false);
    write_players(sink, "Vask", false);

    // The training ground: the pitch without stands, a sky, a flat floor, one course.
    const std::string gfx = "stadium/chal_01/gfx/";
    write_stadium_models(sink, gfx, false);
    sink.put_text(gfx + "heightmap.csv", flat_heights());
    sink.put(gfx + "chal_course.qsp", course());
    sink.put_text("stadium/chal_01/game/match.cli", "# the training ground's own tuning\n");
    // The HUD's ring marker, which the effect ring of the hoop sets shares.
    sink.put("stadium/chal_01/fx/pass_ring.fsh", check_bank("ring", {255, 255, 255, 255}, {230, 230, 230, 255}));

    // The challenge hoop sets: the plain hoop for the passing challenges,
    // a target-coloured one for the beaters.
    for (const char* hoops : {"hoopchal", "hooptarg"}) {
        const std::string dir = fmt::format("stadium/{}/gfx/", hoops);
        sink.put(dir + "singlehoop.fpm", zvk_testing::fx::single_hoop());
        sink.put_text(dir + "ring.gro", write_gro({{"H_RING_00", {{"clampmap pass_ring"}}}}));
    }
    sink.put("stadium/hoopchal/gfx/hoop.fsh", check_bank("hoop", {240, 200, 40, 255}, {220, 180, 30, 255}));
    sink.put("stadium/hooptarg/gfx/hoop.fsh", check_bank("hoop", {220, 40, 40, 255}, {240, 240, 240, 255}));

    // cpass: the passing challenge; cbnb: hitting the targets with the Rammet.
    const std::string db = write_formotion_db(sample_formotion_db());
    for (const auto& [folder, kind] : {std::pair{"cpass", 1}, std::pair{"cbnb", 4}}) {
        const std::string dir = fmt::format("match/{}/", folder);
        sink.put_text(dir + "matchdesc.txt", challenge_description(kind));
        sink.put_text(dir + "formotionDB.txt", db);
        sink.put_text(dir + "Challenge.cli", "# the challenge's own tuning\nRope.ChallengeLengthModifier 2\n");
    }
}

}  // namespace zvk_testing::game_data
