/*
 * Checks the quads that Fx builds for geoms, bursts, trails, particles, the goal effect and the
 * ring mesh. The fixture fills the texture map by hand, so nothing is loaded, and each test writes
 * Fx's public state directly before it asks for quads. The draw helper uses one fixed camera;
 * tests that need another view or the ring call Fx themselves. Expected values rely on the corner
 * order lower left, lower right, upper left, upper right. One long run feeds in infinite and NaN
 * values and demands finite output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/effect_writer.hpp"
#include "zvk_formats/text_defs.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_game/fx/number.hpp"

namespace zvk_game::fx {
namespace {

using zvk_render::effects::EffectQuad;
using UV = std::array<float, 2>;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint64_t kTex = 1, kRing = 2, kFlare = 3, kPlasma = 4;

// The map is "Tex" while the fixture's key is "tex", so a quad appears only if the lookup ignores
// ASCII case.
Material one_stage() {
    Material m;
    m.stages.emplace_back();
    m.stages.back().map = "Tex";
    return m;
}

// The tag "ON" matches the trigger_node of geom(), so such a geom is drawn for this actor until
// the tag is removed.
ActorState player(std::uint32_t index, Vec3 position = {0, 0, 0}) {
    ActorState s;
    s.actor = Actor::player(index);
    s.tags = {"ON"};
    s.position = position;
    return s;
}

// Looks along +z with y up, which makes the camera's right -x. Expected positions of camera-facing
// quads are therefore mirrored in x.
zvk_render::Camera camera() {
    zvk_render::Camera c;
    c.eye = {0, 0, -10};
    c.target = {0, 0, 0};
    return c;
}

std::size_t count(const std::vector<EffectQuad>& quads, std::uint64_t texture) {
    std::size_t n = 0;
    for (const EffectQuad& q : quads) n += q.texture == texture;
    return n;
}

class FxQuads : public ::testing::Test {
protected:
    // Keys are lower case because the lookup lowers the stage's name before searching. With an
    // empty map no stage would be prepared and nothing would draw.
    FxQuads() { fx.textures = {{"tex", kTex}, {"goal_ring", kRing}, {"goal_flare", kFlare}, {"goal_plasma", kPlasma}}; }
    // Start, mid and end sizes are 1, 2 and 3, so a measured half size tells which part of a
    // burst's life was used.
    Geom geom() const {
        Geom g;
        g.locator_parent = Pattern{Pattern::Kind::Actor, {}, {}, {}};
        g.trigger_node = "ON";
        g.material = one_stage();
        g.width = {1, 2, 3};
        g.height = {1, 2, 3};
        return g;
    }
    std::vector<EffectQuad> draw(const std::vector<ActorState>& actors = {}) const {
        return fx.quads(camera(), actors);
    }
    Fx fx;
};

TEST_F(FxQuads, FlatGeomTextureRectangle) {
    // Four zeros stand for the whole texture, 0 to 1 both ways. A single non-zero value turns that
    // default off: in the second row u0 = u1 = 0 is taken as written and every u stays 0. The
    // lower corners take v1 and the upper ones v0.
    const struct {
        float u0, u1, v0, v1;
        std::array<UV, 4> uvs;
    } cases[] = {
        {0, 0, 0, 0, {UV{0, 1}, UV{1, 1}, UV{0, 0}, UV{1, 0}}},
        {0, 0, 0, 0.5f, {UV{0, 0.5f}, UV{0, 0.5f}, UV{0, 0}, UV{0, 0}}},
        {0.25f, 0.75f, 0.1f, 0.9f, {UV{0.25f, 0.9f}, UV{0.75f, 0.9f}, UV{0.25f, 0.1f}, UV{0.75f, 0.1f}}},
    };
    for (const auto& c : cases) {
        Geom g = geom();
        std::tie(g.u0, g.u1, g.v0, g.v1) = std::tie(c.u0, c.u1, c.v0, c.v1);
        fx.geoms = {g};
        const auto quads = draw({player(0, {5, 0, 0})});
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; ++i) {
            // Compared with a tolerance because each coordinate has 0.5 taken off and added back
            // on its way through the stage, which can round a value such as 0.1.
            EXPECT_NEAR(quads[0].corners[i].uv[0], c.uvs[i][0], 1e-6) << c.v1 << " corner " << i;
            EXPECT_NEAR(quads[0].corners[i].uv[1], c.uvs[i][1], 1e-6) << c.v1 << " corner " << i;
        }
        // Start values (half sizes 1) around the actor, on the heading frame's right and up.
        EXPECT_EQ(quads[0].corners[0].position, (std::array<float, 3>{4, -1, 0}));
        EXPECT_EQ(quads[0].corners[3].position, (std::array<float, 3>{6, 1, 0}));
    }
    // Trigger off: nothing.
    ActorState off = player(0);
    off.tags.clear();
    EXPECT_TRUE(draw({off}).empty());
}

TEST_F(FxQuads, CameraFacingGeomUsesTheCameraAxes) {
    Geom g = geom();
    g.flag_camera_face = true;
    // A turn about y would swing the quad's right axis away from the camera's. The checks below
    // hold only if a camera-facing geom ignores it.
    g.rot_base = {0, 1.5f, 0};
    fx.geoms = {g};
    zvk_render::Camera side = camera();
    side.eye = {-10, 0, 0};
    const auto quads = fx.quads(side, std::vector{player(0)});
    ASSERT_EQ(quads.size(), 1u);
    // Looking along +x with y up: right = forward x up = +z.
    EXPECT_NEAR(quads[0].corners[1].position[2], 1, 1e-6);
    EXPECT_NEAR(quads[0].corners[1].position[0], 0, 1e-6);
}

TEST_F(FxQuads, SphereGeomQuadCounts) {
    // A sphere has tess quads around and tess / 2 rows, rounded down: 5 gives 5 * 2 = 10, and 10
    // gives 10 * 5 = 50.
    const struct {
        std::uint32_t tess;
        std::size_t quads;
    } cases[] = {{4, 4 * 2}, {5, 5 * 2}, {6, 6 * 3}, {10, 10 * 5}, {32, 32 * 16}};
    for (const auto& c : cases) {
        Geom g = geom();
        g.shape = Sphere{c.tess};
        // Each stage draws the whole shape again, so two stages double the count expected below.
        g.material->stages.push_back(g.material->stages[0]);
        fx.geoms = {g};
        const auto quads = draw({player(0)});
        EXPECT_EQ(quads.size(), 2 * c.quads) << c.tess;
        // Every corner on the ellipsoid of radii 1, 1, 1.
        for (const EffectQuad& q : quads) {
            for (const auto& v : q.corners) {
                EXPECT_NEAR(std::hypot(v.position[0], v.position[1], v.position[2]), 1, 1e-5);
            }
        }
    }
}

TEST_F(FxQuads, BurstsInterpolateBetweenStartMidAndEnd) {
    // Sizes run 1 to 2 up to time_mid, then 2 to 3 up to time_life. Age 0.25 with mid 0.5 is
    // half-way through the first part, 1.5; age 0.75 is half-way through the second, 2.5. A mid
    // time of 0 leaves no first part to divide by.
    const struct {
        float age, time_mid, time_life, half_size;
    } cases[] = {
        {0, 0, 1, 2},  // mid values at once
        {0.25f, 0.5f, 1, 1.5f},
        {0.75f, 0.5f, 1, 2.5f},
    };
    for (const auto& c : cases) {
        Geom g = geom();
        g.flag_burst = true;
        g.time_mid = c.time_mid;
        g.time_life = c.time_life;
        fx.geoms = {g};
        fx.bursts = {Burst{Actor::player(0), 0, c.age}};
        const auto quads = draw({player(0)});
        ASSERT_EQ(quads.size(), 1u) << c.age;
        EXPECT_NEAR(quads[0].corners[3].position[0], c.half_size, 1e-6) << c.age << " " << c.time_mid;
    }
    // A NaN mid time makes a NaN size, which no quad carries.
    fx.geoms[0].time_mid = std::nanf("");
    EXPECT_TRUE(draw({player(0)}).empty());
    // Back to a valid time, so that only the missing actor can explain the next empty result.
    fx.geoms[0].time_mid = 0;
    // Its actor not in this frame's list: not drawn.
    EXPECT_TRUE(draw({player(1)}).empty());
}

TEST_F(FxQuads, Trails) {
    Trail t;
    t.material = one_stage();
    t.width_start = 1;
    t.width_end = 3;
    t.life = 1;
    fx.trails = {t};
    fx.clock = 1;
    // A strip needs two points to span a quad, so a single one draws nothing.
    fx.trail_points[{0, Actor::player(0)}] = {TrailPoint{{0, 0, 0}, {1, 0, 0}, 1, 0}};
    EXPECT_TRUE(draw().empty());

    // Made at 0.5 with the clock at 1 and a life of 1, so its age fraction is 0.5. The width
    // factor is then half-way from 1 to 3, which is 2 to either side.
    fx.trail_points[{0, Actor::player(0)}].push_back(TrailPoint{{0, 0, 2}, {1, 0, 0}, 0.5f, 2});
    auto quads = draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].corners[0].position, (std::array<float, 3>{-1, 0, 0}));  // age 0: factor 1
    EXPECT_EQ(quads[0].corners[3].position, (std::array<float, 3>{2, 0, 2}));   // half-way: factor 2
    EXPECT_EQ(quads[0].corners[2].uv, (UV{0, 0.5f}));                           // v the age fraction
    EXPECT_EQ(quads[0].corners[3].uv, (UV{1, 0.5f}));

    fx.trails[0].tile = 2;
    // A start width of 0 keeps the trail at zero width at half age too, where a plain blend
    // towards width_end 3 would give 1.5.
    fx.trails[0].width_start = 0;
    // Alpha is the remaining life over the fade-out share, at most 1. At half age that is 0.5 /
    // 0.75, about 0.67; at age 0 it would be 1 / 0.75 and is held at 1.
    fx.trails[0].alpha_fadeout = 0.75f;
    quads = draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].corners[3].uv, (UV{1, 4}));                             // tile x distance
    EXPECT_EQ(quads[0].corners[3].position, (std::array<float, 3>{0, 0, 2}));  // zero width
    EXPECT_FLOAT_EQ(quads[0].corners[3].colour[3], 0.5f / 0.75f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].colour[3], 1);
}

TEST_F(FxQuads, ParticlesFollowTheirActorUnlessPlacedOnce) {
    Descriptor d;
    d.material = one_stage();
    d.rgba = {1, 0.5f, 0.25f, 1};
    d.behaviour.size = {2, 0};
    // The fade-in covers the first half of life. At age 0.25 of life 1 it is half done, so the
    // expected alpha is 0.25 / 0.5 = 0.5.
    d.behaviour.alpha_fadein = 0.5f;
    fx.descriptors = {d};
    Particle attached;
    attached.actor = Actor::player(0);
    attached.origin = {0, 0, 0};
    attached.right = {1, 0, 0};
    attached.up = {0, 1, 0};
    attached.forward = {0, 0, 1};
    attached.position = {0, 1, 0};
    attached.size = 2;
    attached.life = 1;
    attached.age = 0.25f;
    Particle placed = attached;
    // Without an actor the particle stays at its own origin, while its twin moves with the player
    // to x = 10.
    placed.actor.reset();
    fx.particles = {attached, placed};

    const auto quads = draw({player(0, {10, 0, 0})});
    ASSERT_EQ(quads.size(), 2u);
    // Corners 0 and 3 are diagonal opposites, so their midpoint is the quad's centre whichever way
    // the camera's axes point.
    const auto centre = [](const EffectQuad& q) {
        return std::array<float, 3>{(q.corners[0].position[0] + q.corners[3].position[0]) / 2,
                                    (q.corners[0].position[1] + q.corners[3].position[1]) / 2,
                                    (q.corners[0].position[2] + q.corners[3].position[2]) / 2};
    };
    EXPECT_EQ(centre(quads[0]), (std::array<float, 3>{10, 1, 0}));
    EXPECT_EQ(centre(quads[1]), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(quads[0].corners[0].colour, (std::array<float, 4>{1, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(quads[0].corners[0].uv, (UV{0, 1}));
    // Side 2 on the camera's axes: right = forward x up = -x, up +y.
    EXPECT_EQ(quads[1].corners[3].position, (std::array<float, 3>{-1, 2, 0}));

    // A negative size draws a zero-size quad; a maximum of 0 does not clamp.
    fx.particles = {placed};
    fx.particles[0].size = -3;
    auto one = draw();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].corners[0].position, one[0].corners[3].position);
    // Half of 50 is 25 to each side of the centre (0, 1, 0). Right is -x, so the upper right
    // corner lands at (-25, 26, 0).
    fx.particles[0].size = 50;
    one = draw();
    EXPECT_EQ(one[0].corners[3].position, (std::array<float, 3>{-25, 26, 0}));
}

TEST_F(FxQuads, DefaultGoalRingTiming) {
    fx.goal_active = true;
    fx.goal_start = 0;
    // The ring lives 0.9. Alpha rises over the first 0.4 of that, so 0.18 is half-way up and 0.36
    // is full. It falls from 0.8 on: 0.81 / 0.9 = 0.9, and 1 - (0.9 - 0.8) / 0.2 = 0.5.
    const struct {
        float elapsed;
        bool drawn;
        float alpha;
    } cases[] = {{0, true, 0},     {0.18f, true, 0.5f}, {0.36f, true, 1},
                 {0.5f, true, 1},  {0.81f, true, 0.5f}, {0.89f, true, 1 - (0.89f / 0.9f - 0.8f) / 0.2f},
                 {0.91f, false, 0}};
    for (const auto& c : cases) {
        fx.clock = c.elapsed;
        const auto quads = draw();
        // Points into quads, which is const and outlives it, so the pointers stay valid.
        std::vector<const EffectQuad*> ring;
        for (const EffectQuad& q : quads) {
            if (q.texture == kRing) ring.push_back(&q);
        }
        ASSERT_EQ(ring.size(), c.drawn ? 1u : 0u) << c.elapsed;
        // Past the window there is no ring[0] to look at.
        if (!c.drawn) continue;
        EXPECT_NEAR(ring[0]->corners[0].colour[3], c.alpha, 1e-5) << c.elapsed;
        EXPECT_EQ(ring[0]->blend, 7);
        EXPECT_TRUE(ring[0]->depth_write);
    }
    fx.clock = 0.3f;
    const auto quads = draw();
    EXPECT_EQ(count(quads, kFlare), 1u);
    EXPECT_EQ(count(quads, kPlasma), 16u * 8u);
}

TEST_F(FxQuads, GoalWindowsThatAreEmptyOrReversedAreNotDrawn) {
    fx.goal_active = true;
    fx.clock = 0.3f;
    fx.goal_render.ring[0] = 0.5f;  // StartTime 0.5, EndTime 0.2
    fx.goal_render.ring[2] = 0.2f;
    // Start equals end, a window of no length.
    fx.goal_render.flare[0] = fx.goal_render.flare[2] = 0.3f;
    const auto quads = draw();
    EXPECT_EQ(count(quads, kRing), 0u);
    EXPECT_EQ(count(quads, kFlare), 0u);
    // The plasma's settings are untouched; its full count shows that the goal effect was running
    // while the other two were left out.
    EXPECT_EQ(count(quads, kPlasma), 16u * 8u);
}

TEST_F(FxQuads, OutsideNumbersGiveOnlyFiniteQuads) {
    // Settings no goalfx.cli line can set, and block values that reach the drawing.
    fx.goal_render.Size = kInf;
    fx.goal_render.ring[1] = std::nanf("");
    // Still finite, but close to the float limit of about 3.4e38, so merely doubling it overflows.
    fx.goal_render.sphere[5] = 3e38f;
    // 1e39 is beyond what a float can hold.
    fx.goal_render.flare[7] = lenient("1e39");
    fx.goal_render.flare[3] = std::nanf("");
    fx.goal_render.RotSpeed = kInf;
    // The block values as a definition file writes them.
    namespace td = zvk_formats::text_defs;
    Definitions defs;
    const std::string text = zvk_testing::fx::write_blocks({
        {"MATERIAL", "m", {{"texture", "Tex"}}},
        {"GEOM", "nan", {{"material", "m"}, {"locator_parent", "ACTOR"}, {"trigger_node", "ON"}, {"pos_base", "nan"}}},
        {"GEOM",
         "huge",
         {{"material", "m"},
          {"locator_parent", "ACTOR"},
          {"trigger_node", "ON"},
          {"shape", "sphere"},
          {"width_start", "1e39"}}},
        {"TRAIL",
         "wide",
         {{"material", "m"},
          {"locator_parent", "ACTOR"},
          {"trigger_node", "ON"},
          {"width_start", "1e39"},
          {"life", "0.2"}}},
        {"BEHAVIOUR",
         "b",
         {{"size_base", "inf"},
          {"emission_rate_base", "100"},
          {"life_base", "1"},
          {"do_rotate", "1"},
          {"rot_vel_base", "inf"}}},
        {"DESCRIPTOR",
         "d",
         {{"material", "m"}, {"locator_parent", "ACTOR"}, {"trigger_node", "ON"}, {"behaviour", "b"}}},
    });
    read_blocks("x.pot", td::parse_fx(text), {}, defs);
    fx.geoms = std::move(defs.geoms);
    // These checks make sure the bad values really reached the geoms. If the reader had dropped
    // them, the loop below would pass without testing anything.
    ASSERT_EQ(fx.geoms.size(), 2u);
    ASSERT_TRUE(std::isnan(fx.geoms[0].pos_base[0]));
    fx.geoms.push_back(geom());  // sane, so something is drawn
    fx.trails = std::move(defs.trails);
    // Runs after the geoms and trails were moved out of defs, so it may depend only on the
    // definitions still there.
    fx.descriptors = resolve(defs);
    ASSERT_EQ(fx.descriptors.size(), 1u);
    fx.goal_active = true;
    std::size_t drawn = 0;
    for (int i = 0; i < 10000; ++i) {
        // The position jumps among 35 places, and the time step below cycles from 0 to 0.012, so
        // updates with no time passing are covered too.
        ActorState s = player(0, {float(i % 7), 0, float(i % 5)});
        s.velocity = {1, 0, 0};
        const std::vector<ActorState> actors{s};
        fx.update(actors, 0.001f * float(i % 13));
        if (i % 50 == 0) fx.goal_start = fx.clock;
        auto quads = fx.quads(camera(), actors);
        fx.ring(quads, camera(), {0, 0, 0}, {1, 1, 1, 1}, std::nanf(""));
        drawn += quads.size();
        for (const EffectQuad& q : quads) {
            for (const auto& c : q.corners) {
                // ASSERT rather than EXPECT: the first bad number ends the test instead of
                // reporting thousands.
                for (float v : c.position) ASSERT_TRUE(std::isfinite(v)) << "clock " << fx.clock;
                for (float v : c.uv) ASSERT_TRUE(std::isfinite(v));
                for (float v : c.colour) ASSERT_TRUE(std::isfinite(v));
            }
        }
    }
    // Without this the finiteness checks would also pass if no quad were ever made.
    EXPECT_GE(drawn, 10000u);  // the sane geom still drew
}

TEST_F(FxQuads, RingFacesTheCameraAndSkipsLitBackFaces) {
    fx.ring_material = one_stage();
    // Model x is the camera's forward; the triangles lie across it at x = 0.
    RingTri front;
    front.p0 = {0, 0, 0};
    front.p1 = {0, 1, 0};
    front.p2 = {0, 0, 1};
    front.uv0 = {0, 0};
    front.uv1 = {1, 0};
    front.uv2 = {0, 1};
    front.normal0 = front.normal1 = front.normal2 = {-1, 0, 0};  // towards the eye
    front.lit = true;
    RingTri back = front;
    back.normal0 = back.normal1 = back.normal2 = {1, 0, 0};
    RingTri unlit = back;
    unlit.lit = false;
    // Back and unlit share normals that point away from the eye and differ only in lit. Two quads
    // in the result mean that back alone was skipped.
    fx.ring_tris = {front, back, unlit};

    std::vector<EffectQuad> out;
    // Model y maps to V and model z to S, scaled by 2 and moved to (1, 2, 3). So p1 goes to (1, 2
    // + 2, 3) and p2 to (1 - 2, 2, 3).
    fx.ring(out, camera(), {1, 2, 3}, {1, 0, 0, 0.5f}, 2);
    ASSERT_EQ(out.size(), 2u);
    // Forward is +z here, V +y, S = F x V = -x.
    EXPECT_EQ(out[0].corners[1].position, (std::array<float, 3>{1, 4, 3}));
    EXPECT_EQ(out[0].corners[2].position, (std::array<float, 3>{-1, 2, 3}));
    // A triangle travels as a quad whose last corner repeats the third, in position and in uv.
    EXPECT_EQ(out[0].corners[3].position, out[0].corners[2].position);
    EXPECT_EQ(out[0].corners[3].uv, (UV{0, 1}));
    EXPECT_EQ(out[1].corners[0].colour, (std::array<float, 4>{1, 0, 0, 0.5f}));

    // A scale that is zero, negative, NaN or infinite must add nothing to the list.
    for (float scale : {0.0f, -1.0f, std::nanf(""), kInf}) {
        std::vector<EffectQuad> none;
        fx.ring(none, camera(), {0, 0, 0}, {1, 1, 1, 1}, scale);
        EXPECT_TRUE(none.empty()) << scale;
    }
}

}  // namespace
}  // namespace zvk_game::fx
