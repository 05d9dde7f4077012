#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/fpm_writer.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/scenery.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/gro_writer.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_testing::game_data {

namespace wf = zvk_testing::fpm;

wf::Draw quad(int normal_axis, float offset, float size, float repeat, std::uint32_t material) {
    std::vector<wf::Vertex> vs(4);
    const float h = size / 2;
    const std::array<std::array<float, 2>, 4> corners{{{-h, -h}, {h, -h}, {-h, h}, {h, h}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const int u_axis = (normal_axis + 1) % 3, v_axis = (normal_axis + 2) % 3;
        vs[i].position[normal_axis] = offset;
        vs[i].position[u_axis] = corners[i][0];
        vs[i].position[v_axis] = corners[i][1];
        vs[i].normal[normal_axis] = 1;
        vs[i].uv = {corners[i][0] > 0 ? repeat : 0.0f, corners[i][1] > 0 ? repeat : 0.0f};
    }
    wf::Draw d;
    d.format = 0x112;
    d.vertices = wf::encode(d.format, vs);
    d.strip = {0, 1, 2, 3};
    d.flags = material;
    return d;
}

wf::Model model_of(std::vector<std::string> textures, std::vector<wf::Draw> draws) {
    wf::Model m;
    for (auto& t : textures) m.textures.push_back({std::move(t), 0, 0});
    wf::Group g;
    g.children.push_back({std::move(draws), 0});
    m.groups.push_back(std::move(g));
    return m;
}

std::vector<std::uint8_t> check_bank(std::string_view image, std::array<std::uint8_t, 4> a,
                                     std::array<std::uint8_t, 4> b) {
    std::vector<std::vector<std::uint8_t>> levels;
    for (std::uint16_t side = 8; side >= 1; side /= 2) {
        std::vector<std::uint8_t> level;
        for (std::uint16_t y = 0; y < side; ++y)
            for (std::uint16_t x = 0; x < side; ++x) {
                const auto& c = ((x + y) % 2 == 0 || side == 1) ? a : b;
                level.insert(level.end(), c.begin(), c.end());
            }
        levels.push_back(std::move(level));
    }
    return write_fsh({{std::string(image), {fsh_pixels(zvk_formats::fsh::kDirect32, 8, 8, levels)}}});
}

void write_stadium(Sink& sink) {
    const std::string gfx = "stadium/sum_fe/gfx/";
    // The front end's backdrop is a stadium like the match's: the marked
    // pitch, the stands with their crowd, the hoops' poles and the sky dome.
    write_stadium_models(sink, gfx, true);
    sink.put_text(gfx + "stadium.gro", write_gro({{"Sky", {{"map sky"}}}}));
    // Two banners along the top of the stand behind the backdrop's hoops,
    // turned with the stand to face the pitch.
    sink.put_text("stadium/sum_fe/game/wavyflags.cli",
                  "wavyflags.numflags 2\nwavyflags.size 0 24 12\nwavyflags.size 1 24 12\n"
                  "wavyflags.pos 0 122 38 -72\nwavyflags.rot 0 31\nwavyflags.pos 1 149 38 -51\nwavyflags.rot 1 46\n"
                  "wavyflags.texture 0 pennant\nwavyflags.texture 1 pennant\n");
    sink.put(gfx + "pennant.fsh", check_bank("penn", {40, 60, 170, 255}, {236, 196, 70, 255}));
    // A match's own defaults, so that matches here play as before; the
    // backdrop, which defaults to height 0, raises its hoops to them.
    sink.put_text("stadium/sum_fe/game/match.cli", "Pitch.ScaleGoals 1.0\nPitch.GoalHeight 20\n");

    const std::string hoop = "stadium/hoopnorm/gfx/";
    sink.put(hoop + "singlehoop.fpm", hoop_model());
    sink.put(hoop + "hoop.fsh", hoop_bank());
}

}  // namespace zvk_testing::game_data
