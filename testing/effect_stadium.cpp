/*
 * Builds lists of paths and file bytes in memory, with the contents made by the block, group and
 * model writers. The effect files come first, and the full stadium appends the hoop model and the
 * decoy files to that same list. Names repeat across folders and vary in letter case, so a changed
 * spelling changes what a test covers.
 */
#include "testing/effect_stadium.hpp"

#include <string_view>

#include "testing/effect_writer.hpp"
#include "testing/fpm_writer.hpp"
#include "testing/gro_writer.hpp"

namespace zvk_testing::fx {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

fpm::Vertex at(float x, float y, float z) {
    fpm::Vertex v;
    v.position = {x, y, z};
    v.normal = {0, 0, 1};
    v.uv = {x, y};
    return v;
}

}  // namespace

std::vector<std::uint8_t> single_hoop() {
    fpm::Model m;
    // Element 12 holds the x translation, so the matrix keeps its translation in elements 12 to
    // 14.
    m.transform[12] = 10;
    const std::vector<fpm::Vertex> quad{at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(1, 1, 0)};
    fpm::Draw ring;
    ring.format = 0x112;
    ring.vertices = fpm::encode(0x112, quad);
    // As a strip, these indices give the triangles 0 1 2 and 1 2 3, which share the edge from (1,
    // 0) to (0, 1) and fill the unit square.
    ring.strip = {0, 1, 2, 3};
    fpm::Draw hidden = ring;
    m.groups.push_back({{fpm::Child{{ring}, 0}, fpm::Child{{hidden}, 0}}});
    return fpm::write(m);
}

Files effects(const std::string& stadium_name, const std::string& hoops) {
    Files f;
    f.emplace_back("stadium/Common/fx/balls.gro",
                   bytes(write_gro({{"lobbet_normal", {{"map ball", "alphamode srcalpha_add"}}},
                                    {"Glow", {{"map common_glow"}}}})));
    f.emplace_back("stadium/GameCom/fx/glow.gro", bytes(write_gro({{"Glow", {{"map gamecom_glow"}}}})));
    // The third definition of glow, here in capitals: each has a different map, so the map found
    // tells which folder's group was used.
    f.emplace_back("stadium/MatchCom/fx/glow.gro",
                   bytes(write_gro({{"GLOW", {{"map matchcom_glow", "tcmod scroll 0.25"}}}})));
    f.emplace_back("stadium/" + hoops + "/gfx/ring.gro", bytes(write_gro({{"H_RING_00", {{"clampmap ring"}}}})));
    f.emplace_back("stadium/Common/fx/goalfx.cli",
                   bytes(write_cli({{"GoalRender.Flare.SizeEnd", "4"}, {"GoalRender.Size", "2 # big"}})));
    // "Spark" and "SPARK" both refer to the material "spark", and the behaviour "Spray" is defined
    // only in the .got file below, so these references cross letter case and files.
    f.emplace_back("stadium/common/FX/sparks/a.pot",
                   bytes(write_blocks({{"MATERIAL", "spark", {{"texture", "glow"}}},
                                       {"GEOM", "burst", {{"material", "Spark"}, {"flag_burst", "1"}}},
                                       {"DESCRIPTOR", "spray", {{"behaviour", "Spray"}, {"rgba", "128 64"}, {"material", "SPARK"}}}})));
    f.emplace_back("stadium/" + stadium_name + "/fx/b.got",
                   bytes(write_blocks({{"BEHAVIOUR", "spray", {{"life_base", "2"}}},
                                       {"GEOM", "flash", {{"shape", "sphere"}, {"tess", "8"}}}})));
    f.emplace_back("stadium/" + hoops + "/fx/t.TRL",
                   bytes(write_blocks({{"TRAIL", "streak", {{"locator_parent", "ACTOR"}, {"life", "1.5"}}}})));
    return f;
}

Files stadium(const std::string& stadium_name, const std::string& hoops) {
    Files f = effects(stadium_name, hoops);
    f.emplace_back("stadium/" + hoops + "/gfx/singlehoop.fpm", single_hoop());
    // Outside the folders, or not block files: never read as blocks.
    f.emplace_back("stadium/Commonfx/a.pot", bytes(write_blocks({{"GEOM", "outside", {}}})));
    // Here "fx" only begins a file name; in the path before, it only ends a folder name.
    f.emplace_back("stadium/Common/fxa.pot", bytes(write_blocks({{"GEOM", "outside", {}}})));
    f.emplace_back("stadium/Common/fx/c.lot", bytes(write_blocks({{"GEOM", "lot", {}}})));
    f.emplace_back("stadium/Common/fx/d.cli", bytes(write_blocks({{"GEOM", "cli", {}}})));
    return f;
}

}  // namespace zvk_testing::fx
