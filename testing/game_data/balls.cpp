/*
 * Paints and models three balls, and writes each model and its texture bank under one base name in
 * root/Balls/. The Lobbet and the Rammet are single spheres without bones. The Whisket is skinned,
 * and its bone order and places have to agree with the skeleton and the flutter clip that
 * clips.cpp supplies.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "testing/fas_writer.hpp"
#include "testing/fpm_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/clips.hpp"
#include "testing/game_data/mesh.hpp"
#include "testing/game_data/paint.hpp"

namespace zvk_testing::game_data {
namespace {

std::vector<std::uint8_t> one_draw_model(const char* texture, const Mesh& mesh, std::span<const V3> bones = {}) {
    fpm::Model model;
    model.textures = {{texture}};
    model.groups.push_back({{fpm::Child{draws_of(mesh, 0, bones), 0}}});
    return fpm::write(model);
}

// Red-brown leather in four panels, stitched along the seams.
Canvas lobbet_leather() {
    Canvas c(64, 32, {150, 48, 30, 255});
    c.grain(0.25f, 21);
    const Rgba stitch{235, 220, 190, 255};
    for (int seam : {0, 16, 32, 48}) {
        c.rect(seam, 0, seam + 1, 32, {90, 25, 15, 255});
        // A step of 3 flips the row's parity, so the stitches fall on either side of the seam in
        // turn: row 1 at seam - 1, row 4 at seam + 1, row 7 at seam - 1 again.
        for (int y = 1; y < 32; y += 3) c.set(seam + (y % 2 == 0 ? 1 : -1), y, stitch, true);
    }
    c.rect(0, 15, 64, 17, {90, 25, 15, 255});
    return c;
}

// Dark iron with a few rivets and a dull sheen.
Canvas rammet_iron() {
    Canvas c(64, 32, {38, 38, 42, 255});
    c.grain(0.35f, 33);
    // Odd rivets drop by 16 rows, so they alternate between y = 8 and y = 24, the middles of the
    // halves that the band below divides.
    for (int k = 0; k < 10; ++k) c.disc(6.4f * static_cast<float>(k) + 3, 8 + 16 * static_cast<float>(k % 2), 1.5f, {85, 85, 92, 255});
    c.rect(0, 15, 64, 17, {20, 20, 22, 255});
    return c;
}

// Gold body above, pale wing membrane below.
Canvas whisket_gold() {
    Canvas c(32, 32, {235, 185, 40, 255});
    // The gold must stay in rows 0 to 15: the body's texture rectangle in write_balls ends at v =
    // 0.5, and the wings take the half below.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) c.at(x, y) = mix({250, 215, 90, 255}, {200, 140, 20, 255}, hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 5) * 0.6f + static_cast<float>(y) / 32);
    c.rect(0, 16, 32, 32, {240, 235, 215, 255});
    for (int x = 2; x < 32; x += 6) c.line(static_cast<float>(x), 17, static_cast<float>(x) + 2, 31, 1, {200, 170, 110, 255});
    return c;
}

}  // namespace

void write_balls(Sink& sink) {
    const std::string dir = "root/Balls/";
    Mesh lobbet;
    lobbet.sphere({0, 0, 0}, 0.32f, 0, {}, 16);
    sink.put(dir + "lobbet.fpm", one_draw_model("lobbet", lobbet));
    sink.put(dir + "lobbet.fsh", canvas_bank("lobb", lobbet_leather()));
    Mesh rammet;
    rammet.sphere({0, 0, 0}, 0.26f, 0, {}, 14);
    sink.put(dir + "rammet.fpm", one_draw_model("rammet", rammet));
    sink.put(dir + "rammet.fsh", canvas_bank("ramm", rammet_iron()));

    // The Whisket: a small gold sphere and two wings.
    const std::vector<V3> bones = {{0, 0, 0}, {0.07f, 0.02f, 0}, {-0.07f, 0.02f, 0}};
    Mesh whisket;
    whisket.sphere({0, 0, 0}, 0.09f, 0, {0, 0, 1, 0.5f}, 12);
    for (float side : {1.0f, -1.0f}) {
        // Bone 1 is the wing at +x and bone 2 the one at -x. whisket_skeleton and whisket_set use
        // the same order, and the flutter turns the two in opposite senses, so swapped indices
        // would beat each wing the wrong way.
        const auto bone = static_cast<std::uint8_t>(side > 0 ? 1 : 2);
        whisket.capsule(bones[bone], bones[bone] + V3{0.22f * side, 0.05f, -0.05f}, 0.05f, 0.02f, bone,
                        {0, 0.5f, 1, 1}, 8, {1, 0.15f}, {0, 0, 1});
    }
    // Skinned to the skeleton beside it, so the match beats the wings with the flutter clip.
    sink.put(dir + "whisket.fpm", one_draw_model("whisket", whisket, bones));
    sink.put(dir + "whisket.skl", clips::whisket_skeleton());
    sink.put(dir + "whisket.fsh", canvas_bank("whsk", whisket_gold()));
    sink.put("root/Anims/whisketanims.fas", fas::write(clips::whisket_set()));
}

}  // namespace zvk_testing::game_data
