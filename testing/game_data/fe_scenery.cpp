// The front end's backdrop in remastered scenery: "packs/test.frontend"
// carries a glTF stadium for "sum_fe", a striped pitch and a crowded stand,
// that the game's own hoops and flags join.
#include <array>
#include <string>
#include <vector>

#include "testing/game_data/areas.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/glb_writer.hpp"

namespace zvk_testing::game_data {
namespace {

using V3 = std::array<double, 3>;

// One quad, corners in strip order, facing `normal`, its picture repeated
// `repeat` times along its first edge and once along the other.
std::string quad_glb(const std::array<V3, 4>& corners, const V3& normal, const Canvas& picture, double repeat) {
    glb::Writer w;
    const auto material = w.material("skin", w.picture(canvas_png(picture)));
    std::vector<double> positions, normals;
    for (const V3& c : corners) {
        positions.insert(positions.end(), c.begin(), c.end());
        normals.insert(normals.end(), normal.begin(), normal.end());
    }
    const glb::Json attributes{{"POSITION", w.accessor(positions, "VEC3")},
                               {"NORMAL", w.accessor(normals, "VEC3")},
                               {"TEXCOORD_0", w.accessor({0, 0, repeat, 0, 0, 1, repeat, 1}, "VEC2")}};
    const glb::Json primitive{
        {"attributes", attributes}, {"indices", w.accessor({0, 1, 2, 2, 1, 3}, "SCALAR", 5125)}, {"material", material}};
    const auto mesh = w.add("meshes", glb::Json{{"primitives", glb::Json::array({primitive})}});
    w.doc["scenes"] = glb::Json::array({glb::Json{{"nodes", {w.add("nodes", glb::Json{{"mesh", mesh}})}}}});
    w.doc["scene"] = 0;
    const auto bytes = w.finish();
    return std::string(bytes.begin(), bytes.end());
}

// A pitch mown in stripes across.
Canvas pitch() {
    Canvas c(64, 64, {46, 128, 52, 255});
    for (int x = 0; x < 64; x += 16) c.rect(x, 0, x + 8, 64, {62, 150, 64, 255});
    return c;
}

// Tiers of a crowd in the team colours.
Canvas stand() {
    Canvas c(64, 32, {70, 74, 92, 255});
    constexpr Rgba shirts[] = {{200, 40, 40, 255}, {240, 240, 235, 255}, {50, 80, 190, 255}};
    for (int y = 1; y < 29; y += 4)
        for (int x = (y / 4) % 2; x < 64; x += 2)
            c.set(x, y, shirts[static_cast<std::size_t>(hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) * 2.99f)]);
    c.rect(0, 30, 64, 32, {236, 196, 70, 255});
    return c;
}

}  // namespace

void write_fe_scenery(Sink& sink) {
    const std::string folder = "packs/test.frontend/stadiums/sum_fe/";
    sink.put_text(folder + "stadium.glb",
                  quad_glb({V3{-200, 0, 200}, V3{200, 0, 200}, V3{-200, 0, -200}, V3{200, 0, -200}}, {0, 1, 0}, pitch(), 4));
    sink.put_text(folder + "stands.glb",
                  quad_glb({V3{-200, 0, -200}, V3{200, 0, -200}, V3{-200, 120, -200}, V3{200, 120, -200}}, {0, 0, 1}, stand(), 6));
    sink.put_text(folder + "stadium.ron", "Stadium(hoops: true, flags: true, sky_scale: 1.5, far: 6000.0)");
}

}  // namespace zvk_testing::game_data
