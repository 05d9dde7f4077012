/*
 * Checks how the effects find their textures and how material stages become quads. The first test
 * writes small texture banks to a temporary folder, runs preload over them and compares the
 * uploads, the texture map and the text on stderr. The FxStages tests skip loading: their fixture
 * fills the texture map by hand, and push_stages reads that map and the clock to build quads. Each
 * test has its own Fx, so a clock or map changed in one does not reach the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/fsh_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_game/fx/fx.hpp"

namespace zvk_game::fx {
namespace {

using zvk_render::effects::EffectQuad;
// Ids count up from here by place in the first-seen order, and a name that fails still uses up its
// place: glow is +0, and spark is +3 because missing and broken come between.
constexpr std::uint64_t kFirstId = std::uint64_t{1} << 61;

// One row of pixels, four bytes each. The image inside is called "img" in every bank, so a texture
// can only be found by its file name.
std::vector<std::uint8_t> bank(std::uint16_t width) {
    const std::vector<std::uint8_t> bgra(std::size_t{width} * 4, 255);
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, width, 1, {bgra})}}});
}

// A stage of `map` with one change made by `edit`.
template <class Edit>
Stage stage(const char* map, Edit edit) {
    Stage s;
    s.map = map;
    edit(s);
    return s;
}
Stage stage(const char* map) {
    return stage(map, [](Stage&) {});
}

// The value is base plus amplitude times the shape. As func, the tests use 0 for sine, 1 for
// triangle, 2 for square, and 3 and 4 for the two saws.
Wave wave(std::uint8_t func, float base, float amplitude, float phase, float frequency) {
    return {true, func, base, amplitude, phase, frequency};
}

Material material(std::initializer_list<const char*> maps) {
    Material m;
    for (const char* map : maps) m.stages.push_back(stage(map));
    return m;
}

// The width shows which file was read, since each bank written by the test has its own.
struct Uploaded {
    std::uint64_t id;
    std::uint32_t width;
    bool operator==(const Uploaded&) const = default;
};

// Folders are tried in order, so Spark must come from b (width 2) and not from c (width 3).
TEST(FxPreload, NamesFoldersAndFailures) {
    zvk_testing::TempDir dir;
    dir.write("a/glow.fsh", bank(1));
    dir.write("b/Spark.fsh", bank(2));
    dir.write("c/Spark.fsh", bank(3));
    dir.write("a/Broken.fsh", "not a texture bank");
    dir.write("b/Broken.fsh", bank(4));
    dir.write("c/Goal_flare.fsh", bank(5));
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();

    Fx fx;
    // Folders d, e and f are not created, so a folder that does not exist must simply give no
    // match.
    fx.folders = {"a", "b", "c", "d", "e", "f"};
    Geom g;
    g.material = material({"glow", "Missing"});
    fx.geoms.push_back(g);
    fx.geoms.push_back(Geom{});  // no material
    Descriptor d;
    d.material = material({"Broken", "Spark"});
    fx.descriptors.push_back(d);
    Trail t;
    // GLOW shares the entry made for glow, because the keys are lower case. It adds neither an
    // upload nor a line on stderr.
    t.material = material({"GLOW", "Broken"});
    fx.trails.push_back(t);
    fx.ring_material = material({"Missing"});

    zvk_testing::ScopedEnv env;
    env.set("ZVK_FX_DEBUG", "1");
    std::vector<Uploaded> uploads;
    testing::internal::CaptureStderr();
    fx.preload(*vfs, [&](std::uint64_t id, const zvk_assets::texture::Texture& tex) {
        uploads.push_back({id, tex.width});
    });
    const std::string err = testing::internal::GetCapturedStderr();

    // glow, missing, broken, spark, goal_ring, goal_flare, goal_plasma in first-seen order.
    EXPECT_EQ(uploads, (std::vector<Uploaded>{{kFirstId, 1}, {kFirstId + 3, 2}, {kFirstId + 5, 5}}));
    EXPECT_EQ(fx.textures.size(), 7u);
    EXPECT_EQ(fx.textures.at("glow"), kFirstId);
    // A failed name keeps an entry without an id, which tells it apart from a name that was never
    // looked up.
    EXPECT_EQ(fx.textures.at("missing"), std::nullopt);
    EXPECT_EQ(fx.textures.at("broken"), std::nullopt);  // the second folder is not tried
    EXPECT_EQ(fx.textures.at("goal_flare"), kFirstId + 5);
    // The failed decode is reported where it happens, between the no-texture lines.
    EXPECT_EQ(err,
              "effects: no texture \"Missing\"\n"
              "a/Broken.fsh: a/Broken.fsh: unsupported magic [110, 111, 116, 32]\n"
              "effects: no texture \"Broken\"\n"  // the descriptor's
              "effects: no texture \"Broken\"\n"  // the trail's
              "effects: no texture \"Missing\"\n"
              "effects: no texture \"Goal_ring\"\n"
              "effects: no texture \"Goal_plasma\"\n");

    // Loaded once: a second preload reads nothing and says nothing without the switch.
    env.set("ZVK_FX_DEBUG", std::nullopt);
    testing::internal::CaptureStderr();
    fx.preload(*vfs, [&](std::uint64_t, const zvk_assets::texture::Texture&) { ADD_FAILURE() << "uploaded twice"; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The map is set directly: "known" has an id, "absent" was looked up without success, and other
// names are not listed at all.
class FxStages : public ::testing::Test {
protected:
    void SetUp() override { fx.textures = {{"known", 7}, {"absent", std::nullopt}}; }
    // White corners with alpha 1 leave the stage's own colour and alpha visible in the result.
    std::vector<EffectQuad> push(const Stage& one, std::array<Corner, 4> c = unit()) {
        std::vector<EffectQuad> out;
        const Rgba white{1, 1, 1, 1};
        fx.push_stages(out, std::span(&one, 1), c, {white, white, white, white});
        return out;
    }
    static std::array<Corner, 4> unit() {
        return {Corner{{0, 0, 0}, {0, 1}}, Corner{{1, 0, 0}, {1, 1}}, Corner{{0, 1, 0}, {0, 0}},
                Corner{{1, 1, 0}, {1, 0}}};
    }
    Fx fx;
};

// KNOWN finds the key "known", while "absent" and "unlisted" give no quad, so four stages leave
// two quads in stage order.
TEST_F(FxStages, OneQuadPerStageWithATexture) {
    const std::vector<Stage> stages{stage("KNOWN",
                                          [](Stage& s) {
                                              s.repeat = s.depth_write = true;
                                              s.rgb = {0.5f, 0.25f, 2};
                                              s.blend = 7;
                                          }),
                                    stage("absent"), stage("unlisted"), stage("known")};
    std::vector<EffectQuad> out;
    const Rgba c{1, 1, 1, 0.5f};
    fx.push_stages(out, stages, unit(), {c, c, c, c});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].texture, 7u);
    EXPECT_EQ(out[0].blend, 7);
    EXPECT_TRUE(out[0].depth_write && out[0].repeat);
    // Stage rgb (0.5, 0.25, 2) times the corner's (1, 1, 1), with alpha 0.5 from the corner. Blue
    // stays 2, so colour is not held to 1.
    EXPECT_EQ(out[0].corners[2].colour, (std::array<float, 4>{0.5f, 0.25f, 2, 0.5f}));
    EXPECT_EQ(out[0].corners[3].position, (std::array<float, 3>{1, 1, 0}));
    EXPECT_EQ(out[0].corners[3].uv, (std::array<float, 2>{1, 0}));
    // The last stage sets nothing but its map, so these are the defaults.
    EXPECT_EQ(out[1].blend, 2);
    EXPECT_FALSE(out[1].depth_write || out[1].repeat);

    fx.textures.clear();
    out.clear();
    fx.push_stages(out, stages, unit(), {c, c, c, c});
    EXPECT_TRUE(out.empty());
}

// Turn and stretch work about (0.5, 0.5). Corner (1, 1) is (0.5, 0.5) away from it; a quarter turn
// makes that (0.5, -0.5), giving (1, 0). A stretch of 2 divides the offset: 0.5 / 2 + 0.5 = 0.75.
// Stretches at or near zero leave the coordinates alone, as dividing by them would throw the
// corners far away.
TEST_F(FxStages, TextureCoordinateAnimation) {
    const struct {
        const char* what;
        Stage stage;
        float clock;
        std::array<float, 2> uv1;  // of the corner (1, 1)
    } cases[] = {
        {"rotate at 0 s", stage("known", [](Stage& s) { s.rotate = 90; }), 0, {1, 1}},
        {"rotate 90 after 1 s", stage("known", [](Stage& s) { s.rotate = 90; }), 1, {1, 0}},
        {"rotate 90 after 2 s", stage("known", [](Stage& s) { s.rotate = 90; }), 2, {0, 0}},
        {"stretch of value 0", stage("known", [](Stage& s) { s.stretch = wave(3, 0, 0, 0, 1); }), 0.5f, {1, 1}},
        {"stretch of value 2", stage("known", [](Stage& s) { s.stretch = wave(3, 2, 0, 0, 0); }), 0.5f, {0.75f, 0.75f}},
        {"tiny stretch ignored",
         stage("known", [](Stage& s) { s.stretch = wave(3, 0.00005f, 0, 0, 0); }),
         0.5f,
         {1, 1}},
        {"scroll",
         stage("known",
               [](Stage& s) {
                   // The offset is wrapped into 0 to 1 before it is added: -0.25 becomes 0.75, so
                   // v ends at 1.75 and not at 0.75.
                   s.scroll = {0.25f, -0.25f};
               }),
         1,
         {1.25f, 1.75f}},
    };
    for (const auto& c : cases) {
        fx.clock = c.clock;
        const auto out = push(c.stage);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_NEAR(out[0].corners[1].uv[0], c.uv1[0], 1e-6) << c.what;
        EXPECT_NEAR(out[0].corners[1].uv[1], c.uv1[1], 1e-6) << c.what;
    }
}

// With base 0.5, amplitude 1 and one cycle a second, saw 3 at 0.25 s gives 0.5 + 0.25 = 0.75. Time
// -0.25 wraps to 0.75, the low half of the square, so 0.5 - 1 = -0.5 is clamped to 0.
TEST_F(FxStages, AlphaWaves) {
    const struct {
        std::uint8_t func;
        float clock, alpha;
    } cases[] = {
        {2, 0.1f, 1},   {2, 0.4f, 1},    {2, 0.6f, 0},      {2, 0.9f, 0},
        {2, 1.1f, 1},                                                       // square: clamped 1.5 and -0.5
        {0, 0.25f, 1},  {1, 0.5f, 0.5f}, {3, 0.25f, 0.75f}, {4, 0.25f, 1},  // sin, triangle, saws
        {2, -0.25f, 0},                                                     // fract of a negative time
    };
    for (const auto& c : cases) {
        fx.clock = c.clock;
        const auto out = push(stage("known", [&](Stage& s) { s.alpha_wave = wave(c.func, 0.5f, 1, 0, 1); }));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].corners[0].colour[3], c.alpha, 1e-6) << int{c.func} << " at " << c.clock;
    }
}

// One bad number in a single corner is enough to drop the whole quad.
TEST_F(FxStages, NoQuadHoldsAValueThatIsNotFinite) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto far = unit();
    far[2].position[1] = inf;
    EXPECT_TRUE(push(stage("known"), far).empty());
    auto nan_uv = unit();
    nan_uv[0].uv[0] = std::nanf("");
    EXPECT_TRUE(push(stage("known"), nan_uv).empty());
    EXPECT_TRUE(push(stage("known", [](Stage& s) { s.rgb = {inf, 1, 1}; })).empty());
    // The clock is still 0, so the angle is infinity times 0, which is NaN.
    EXPECT_TRUE(push(stage("known", [](Stage& s) { s.rotate = inf; })).empty());
    fx.clock = 1;
    EXPECT_TRUE(push(stage("known", [](Stage& s) { s.alpha_wave = wave(0, 0, 1, 0, inf); })).empty());
    // A plain stage still passes on the same Fx, so the cases above were dropped for their values
    // alone.
    EXPECT_EQ(push(stage("known")).size(), 1u);
}

}  // namespace
}  // namespace zvk_game::fx
