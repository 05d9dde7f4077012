/*
 * Checks the parts of the effects that need no graphics device: reading the goal settings, turning
 * a ring model into triangles, and loading a whole stadium's effect files. The loader tests write
 * made-up files into a temporary directory, open it as a file system, run Fx::load and compare the
 * fields of the result. Several capture stderr around the load, because the loader reports
 * problems there and goes on instead of failing. The last test feeds damaged files through the
 * same path.
 */
#include "zvk_game/fx/fx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "testing/effect_stadium.hpp"
#include "testing/effect_writer.hpp"
#include "testing/gro_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_game::fx {
namespace {

using zvk_testing::TempDir;

zvk_assets::vfs::Vfs open(const TempDir& dir) {
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    EXPECT_TRUE(vfs) << vfs.error().text();
    return std::move(*vfs);
}

void write_all(const TempDir& dir, const zvk_testing::fx::Files& files) {
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
}

TEST(FxGoalRender, TakesExactNamesAndFiniteNumbersOnly) {
    GoalRender g;
    // The lines end in CRLF, in LF and in nothing, and words after the number are ignored. The
    // element name may be in any case ("ring", "SPHERE"), while the prefix and the field name have
    // to match exactly.
    g.apply(
        "GoalRender.Flare.SizeEnd 4\r\n"
        "GoalRender.ring.MidTime 0.5\n"
        "GoalRender.SPHERE.EndTime 2 extra words\n"
        "GoalRender.RotSpeed -1e1\n"
        "GoalRender.Size 2 # big");
    GoalRender want;
    // Indexes follow the order of GoalTimes: 7 is SizeEnd, 1 is MidTime, 2 is EndTime.
    want.flare[7] = 4;
    want.ring[1] = 0.5f;
    want.sphere[2] = 2;
    want.RotSpeed = -10;
    want.Size = 2;
    EXPECT_EQ(g, want);

    // One reason for refusal at a time: wrong case in the prefix or field, a number with a tail, a
    // missing number, values that are not finite (1e39 is too large for a float), an unknown
    // element, an element without a field, hexadecimal and quotes. Unlike lenient(), this reader
    // takes a word whole or not at all.
    for (const char* ignored :
         {"GoalRender.Ring.midtime 0.5", "goalrender.Size 2", "GoalRender.Size 2x", "GoalRender.Size",
          "GoalRender.Size nan(1)", "GoalRender.Size 1e", "GoalRender.Size inf", "GoalRender.Flare.SizeEnd 1e39",
          "GoalRender.Ring.MidTime nan", "GoalRender.Ball.MidTime 1", "GoalRender.Ring 1", "GoalRender.Size 0x1",
          "GoalRender.Size \"2\""}) {
        GoalRender same;
        same.apply(ignored);
        EXPECT_EQ(same, GoalRender{}) << ignored;
    }
    // A number may start with its decimal point.
    GoalRender half;
    half.apply("GoalRender.Size .5");
    EXPECT_EQ(half.Size, 0.5f);
}

zvk_assets::model::Mesh mesh(std::vector<std::uint32_t> indices, bool normals) {
    zvk_assets::model::Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Two coordinates for four vertices: vertices 2 and 3 have none and are expected to come out
    // as {0, 0}.
    m.uvs = {{0.5f, 0.5f}, {1, 0}};
    m.indices = std::move(indices);
    // Vertex 0 has a normal of length 2 and vertex 1 a zero one, to exercise normalising and the
    // fallback.
    if (normals) m.normals = std::vector<zvk_assets::model::Vec3>{{0, 0, 2}, {0, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    return m;
}

TEST(FxRing, TrianglesFromDrawnMeshesOnly) {
    zvk_assets::model::Model model;
    // Column-major, so this moves points by 5 along x and leaves directions alone.
    model.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    // Seven indices make two triangles; the seventh cannot complete a third and is dropped.
    model.meshes.push_back(mesh({0, 1, 2, 1, 3, 2, 0}, false));
    model.meshes.push_back(mesh({0, 1, 2}, true));
    // Two-sided meshes give triangles with `lit` off, which Fx::ring then draws from both sides.
    model.meshes.back().two_sided = true;
    model.meshes.push_back(mesh({0, 1, 2}, true));
    // A mesh with this child value is expected to give no triangles.
    model.meshes.back().child = 1;
    model.meshes.push_back(mesh({0, 1, 9, 0, 1, 2}, false));
    const std::vector<RingTri> tris = ring_mesh(model);
    // Two from the first mesh, one from the second, none from the third and one from the fourth.
    ASSERT_EQ(tris.size(), 4u);
    EXPECT_EQ(tris[0].p0, (std::array<float, 3>{5, 0, 0}));
    EXPECT_EQ(tris[0].p2, (std::array<float, 3>{5, 1, 0}));
    // Without mesh normals the face gives it: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_EQ(tris[0].normal1, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(tris[0].uv0, (std::array<float, 2>{0.5f, 0.5f}));
    EXPECT_EQ(tris[0].uv2, (std::array<float, 2>{0, 0}));
    EXPECT_TRUE(tris[0].lit);
    // The second triangle is 1, 3, 2, so p1 is vertex 3, (1, 1, 0), moved to (6, 1, 0).
    EXPECT_EQ(tris[1].p1, (std::array<float, 3>{6, 1, 0}));
    // Mesh normals, normalised; a zero normal falls back to the face.
    EXPECT_EQ(tris[2].normal0, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(tris[2].normal1, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(tris[2].normal2, (std::array<float, 3>{0, 1, 0}));
    EXPECT_FALSE(tris[2].lit);
    // The triangle naming vertex 9 is left out.
    EXPECT_EQ(tris[3].p1, (std::array<float, 3>{6, 0, 0}));
}

TEST(FxLoad, EmptyDataGivesNothingButDefaults) {
    TempDir dir;
    const Fx fx = Fx::load(open(dir), "sum_fe", "normal");
    EXPECT_TRUE(fx.geoms.empty() && fx.trails.empty() && fx.descriptors.empty() && fx.ring_tris.empty());
    EXPECT_FALSE(fx.ball_materials[0] || fx.ball_materials[1] || fx.ball_materials[2] || fx.ring_material);
    EXPECT_EQ(fx.goal_render, GoalRender{});
    // The third argument of load names folder 3 and the second names folder 5.
    EXPECT_EQ(fx.folders[3], "stadium/normal/fx");
    EXPECT_EQ(fx.folders[5], "stadium/sum_fe/fx");
    // The generator starts from a fixed value, so a fresh Fx begins the same way on each load.
    EXPECT_EQ(fx.rng, 0x12345678u);
}

TEST(FxLoad, ReadsTheEffectFoldersOfATestStadium) {
    TempDir dir;
    write_all(dir, zvk_testing::fx::stadium("sum_fe", "normal"));
    // A well-formed stadium has to load without a single message.
    testing::internal::CaptureStderr();
    const Fx fx = Fx::load(open(dir), "sum_fe", "normal");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::vector<std::string> geoms;
    for (const Geom& g : fx.geoms) geoms.push_back(g.flag_burst ? "burst" : "flash");
    // common/FX/sparks/a.pot sorts before sum_fe/fx/b.got; nothing outside the folders, no .lot or .cli.
    EXPECT_EQ(geoms, (std::vector<std::string>{"burst", "flash"}));
    ASSERT_TRUE(fx.geoms[0].material);
    EXPECT_EQ(fx.geoms[0].material->stages.at(0).map, "matchcom_glow");
    EXPECT_EQ(fx.geoms[1].shape, Shape{Sphere{8}});
    ASSERT_EQ(fx.trails.size(), 1u);
    EXPECT_EQ(fx.trails[0].life, 1.5f);
    ASSERT_EQ(fx.descriptors.size(), 1u);
    EXPECT_EQ(fx.descriptors[0].behaviour.life.base, 2);
    // The descriptor and the first geom name the same texture group and so end up with equal
    // materials.
    EXPECT_EQ(fx.descriptors[0].material, fx.geoms[0].material);

    ASSERT_TRUE(fx.ball_materials[0]);
    EXPECT_EQ(fx.ball_materials[0]->stages.at(0).blend, 7);
    EXPECT_FALSE(fx.ball_materials[1] || fx.ball_materials[2]);
    ASSERT_TRUE(fx.ring_material);
    EXPECT_FALSE(fx.ring_material->stages.at(0).repeat);

    // One drawn quad of four strip indices: two triangles, moved by the transform.
    ASSERT_EQ(fx.ring_tris.size(), 2u);
    for (const RingTri& t : fx.ring_tris) {
        // The model's transform moves the quad along x, so a point left untransformed would fall
        // short of 10.
        EXPECT_GE(t.p0[0], 10.0f);
        EXPECT_EQ(t.normal0, (std::array<float, 3>{0, 0, 1}));
    }
    EXPECT_EQ(fx.goal_render.flare[7], 4);
    EXPECT_EQ(fx.goal_render.Size, 2);
}

TEST(FxLoad, RingModelIsLoadedOnlyForARingGroup) {
    TempDir dir;
    // Has the ring's texture group but no ring model beside it.
    dir.write("stadium/normal/fx/ring.gro", zvk_testing::write_gro({{"h_ring_00", {{"map ring"}}}}));
    testing::internal::CaptureStderr();
    const Fx fx = Fx::load(open(dir), "sum_fe", "normal");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fx.ring_material);
    EXPECT_TRUE(fx.ring_tris.empty());
    EXPECT_TRUE(err.starts_with("the challenge's rings: ")) << err;
    // The missing model costs one line of output, and the material is kept.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    TempDir plain;
    // With no ring group the model is not looked for, so its absence goes unreported.
    plain.write("stadium/normal/fx/other.gro", zvk_testing::write_gro({{"glow", {{"map g"}}}}));
    testing::internal::CaptureStderr();
    const Fx none = Fx::load(open(plain), "sum_fe", "normal");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(none.ring_material);
}

TEST(FxLoad, TrailDebugLine) {
    TempDir dir;
    // One name is bare and the other quoted, yet both print in the same form. The block has no
    // trigger_parent and no material, which print as None.
    dir.write("stadium/common/fx/a.trl",
              zvk_testing::fx::write_blocks(
                  {{"TRAIL", "T", {{"locator_parent", "ACTOR"}, {"trigger_node", "\"GOAL\""}, {"rot_vel", "1"}}}}));
    zvk_testing::ScopedEnv env;
    env.set("ZVK_FX_DEBUG", "");
    testing::internal::CaptureStderr();
    (void)Fx::load(open(dir), "sum_fe", "normal");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "effects: stadium/common/fx/a.trl: trail T on Some(\"ACTOR\"), trigger None.Some(\"GOAL\"), "
              "material None\n");
}

TEST(FxLoad, MutatedTextsNeverCrash) {
    const zvk_testing::fx::Files base = zvk_testing::fx::stadium("sum_fe", "normal");
    // A fixed seed, and a generator whose output the C++ standard lays down, so a failing round
    // can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        // Taken by value: the edits of one round do not carry over into the next.
        for (auto [name, bytes] : base) {
            if (!name.ends_with(".fpm")) {
                // Up to eight edits a file. The loop stops once erasing has emptied the file, as
                // the remainder by a size of zero is undefined.
                for (int i = 0; i < 8 && !bytes.empty(); ++i) {
                    const std::size_t at = rng() % bytes.size();
                    switch (rng() % 3) {
                        case 0: bytes[at] = static_cast<std::uint8_t>(rng()); break;
                        case 1: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
                        // Inserts characters that carry structure in these texts (braces, quotes,
                        // comment sign, line end), which upset a parser sooner than random bytes
                        // do.
                        default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), "{}<>=\"#\n"[rng() % 8]);
                    }
                }
            }
            dir.write(name, bytes);
        }
        const Fx fx = Fx::load(open(dir), "sum_fe", "normal");
        for (const Geom& g : fx.geoms) {
            if (const auto* s = std::get_if<Sphere>(&g.shape)) {
                // Fx::quads divides by tess and loops over it, so a damaged file must not push it
                // out of 4 to 32.
                EXPECT_TRUE(s->tess >= 4 && s->tess <= 32);
            }
        }
    }
}

}  // namespace
}  // namespace zvk_game::fx
