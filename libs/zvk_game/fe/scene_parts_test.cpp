// The painter's 3-D scene rules that need no GPU: the quads laid ahead of
// the screen, the beaters' HUD rings, the camera heading and the front
// end's camera and lights.

#include <cmath>

#include <gtest/gtest.h>

#include "zvk_game/fe/scene_parts.hpp"

namespace {

namespace fe = zvk_game::fe;
// Left, bottom, right and top as min x, min y, max x, max y. It reaches 10 past the 512-wide
// screen on both sides, so a quad built from a fixed 0 to 512 would fail.
constexpr std::array<float, 4> kSpan{-10, 0, 522, 512};

// Darkness becomes the alpha of a black quad, so 1.5 is held at 1.0. Zero, a negative number and
// NaN yield no quad at all rather than an invisible one.
TEST(SceneParts, DarknessQuadIsBlackWithItsAlphaCapped) {
    struct Case {
        float darkness;
        std::optional<float> alpha;
    };
    const std::vector<Case> cases = {{0.3f, 0.3f}, {1.5f, 1.0f}, {1.0f, 1.0f}, {0, std::nullopt},
                                     {-1, std::nullopt}, {std::nanf(""), std::nullopt}};
    for (const Case& c : cases) {
        const auto q = fe::darkness_quad(kSpan, c.darkness);
        // A mismatch ends the test here, so the alpha read below is present whenever a quad is.
        ASSERT_EQ(q.has_value(), c.alpha.has_value()) << c.darkness;
        if (!q) continue;
        EXPECT_EQ(q->blend, 2);
        EXPECT_EQ(q->texture, 0u);
        EXPECT_EQ(q->key, 0u);
        // The order is part of the check: the pair at y 512 comes first, then the pair at y 0,
        // each from left to right.
        const std::array<std::array<float, 2>, 4> corners{{{-10, 512}, {522, 512}, {-10, 0}, {522, 0}}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(q->corners[i].pos, corners[i]) << c.darkness;
            EXPECT_EQ(q->corners[i].colour, (std::array<float, 4>{0, 0, 0, *c.alpha})) << c.darkness;
        }
    }
}

// The factor is limited to 0..1 before it multiplies: 0.5 turns 0.8 into 0.4, 2 leaves 0.8 as it
// is, and -1 gives 0 instead of a negative alpha.
TEST(SceneParts, HudOpacityScalesEveryVertexAlphaBelowOne) {
    struct Case {
        float opacity;
        float alpha;  // of a vertex that had 0.8
    };
    const std::vector<Case> cases = {{0.5f, 0.4f}, {1, 0.8f}, {2, 0.8f}, {-1, 0}, {0, 0}};
    for (const Case& c : cases) {
        // Two quads, so that fading only the first would be noticed.
        std::vector<zvk_render::overlay::OverlayQuad> quads(2, fe::black_quad(kSpan, 0.8f));
        fe::fade_quads(quads, c.opacity);
        for (const auto& q : quads)
            for (const auto& v : q.corners) EXPECT_FLOAT_EQ(v.colour[3], c.alpha) << c.opacity;
    }
}

// Each copy differs from the base in one field, so a comparison that forgets a field fails at that
// index. A field added to the spec needs a changed copy here too.
TEST(SceneParts, AnyOfTheSevenFieldsAsksForAnotherArena) {
    zvk_game::arena::MatchSpec base{"england", "hoopnorm", {"England", "France"}, 1, "Intl", "crowd", "skyhp"};
    EXPECT_TRUE(fe::same_match(base, base));
    std::vector<zvk_game::arena::MatchSpec> changed(7, base);
    changed[0].stadium = "sum_fe";
    changed[1].hoops = "hoopchal";
    changed[2].teams[1] = "Vask";
    changed[3].skill = 2;
    changed[4].music = "FE";
    // Present against absent must count as a difference as well.
    changed[5].sounds.reset();
    changed[6].desc = "cpass";
    for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_FALSE(fe::same_match(base, changed[i])) << "field " << i;
}

// Rings come in target order with the hit ones skipped. Hits on 0 and 2 leave targets 1, 3 and 4,
// so ring 1 belongs to target 3, the nearest, and is the green one.
TEST(SceneParts, BeatersRingsShowTheTargetsLeftWithTheNearestInGreen) {
    zvk_sim::challenge::Challenge c(4);
    c.phase = zvk_sim::challenge::Phase::Running;
    c.hits = {true, false, true, false, false};
    c.nearest = 3;
    const zvk_render::Camera camera{{0, 40, -200}, {0, 20, 0}, {0, 1, 0}, 1.2f, 0.5f, 1000.0f};
    const auto rings = fe::hud_rings(&c, camera, 4.0f / 3.0f);
    // The indexing below relies on this size, so a wrong count ends the test.
    ASSERT_EQ(rings.size(), 3u);
    const std::array<float, 4> green{0.5f, 1.0f, 0.375f, 0.5f}, red{1.9f, 0.25f, 0.225f, 0.5f};
    EXPECT_EQ(rings[0].colour, red);
    EXPECT_EQ(rings[1].colour, green);
    EXPECT_EQ(rings[2].colour, red);
    for (const auto& r : rings) {
        EXPECT_GT(r.radius, 0) << r.x;
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
    }
    // Target 3 lies left of the middle, target 1 right of it.
    EXPECT_GT(rings[0].x, 320);
    // Half of a HUD width of 640; the ring positions are in those units and not in the 512 of the
    // front-end screen.
    EXPECT_LT(rings[1].x, 320);

    // Only while it counts down or runs, and only for the beaters.
    c.phase = zvk_sim::challenge::Phase::Done;
    EXPECT_TRUE(fe::hud_rings(&c, camera, 1).empty());
    zvk_sim::challenge::Challenge passing(1);
    passing.phase = zvk_sim::challenge::Phase::Running;
    EXPECT_TRUE(fe::hud_rings(&passing, camera, 1).empty());
    // No challenge at all is valid input and gives no rings.
    EXPECT_TRUE(fe::hud_rings(nullptr, camera, 1).empty());

    // From between the targets, looking down +z: those behind are left out.
    c.phase = zvk_sim::challenge::Phase::Countdown;
    // With no target hit all five are candidates again, so the count of 2 below comes from the
    // camera's place alone.
    c.hits = {};
    const zvk_render::Camera inside{{0, 20, 10}, {0, 20, 11}, {0, 1, 0}, 1.2f, 0.5f, 1000.0f};
    EXPECT_EQ(fe::hud_rings(&c, inside, 1).size(), 2u) << "targets 2 and 3 lie ahead";
}

// Only x and z count. From (1, 1) to (4, 5) is (3, 4) with length 5, hence 0.6 and 0.8; the drop
// in y from 5 to 0 plays no part.
TEST(SceneParts, HeadingIsTheUnitGroundDirectionWhenThereIsOne) {
    const zvk_render::Camera camera{{1, 5, 1}, {4, 0, 5}, {0, 1, 0}, 1, 0.1f, 10};
    const auto heading = fe::ground_heading(std::nullopt, camera);
    ASSERT_TRUE(heading);
    EXPECT_DOUBLE_EQ((*heading)[0], 0.6);
    EXPECT_DOUBLE_EQ((*heading)[1], 0.8);
    // Looking straight down leaves no ground length to divide by, and the NaN target in the next
    // check must not come out as a heading either.
    EXPECT_FALSE(fe::ground_heading(std::nullopt, {{0, 5, 0}, {0, 0, 0}, {0, 0, 1}, 1, 0.1f, 10}));
    EXPECT_FALSE(fe::ground_heading(std::nullopt, {{0, 0, 0}, {std::nanf(""), 0, 1}, {0, 1, 0}, 1, 0.1f, 10}));

    // The arena's steering frame wins over the camera, even when it has no ground length.
    const auto fixed = fe::ground_heading(zvk_game::scene_math::Vec3{0, 9, -2}, camera);
    ASSERT_TRUE(fixed);
    EXPECT_DOUBLE_EQ((*fixed)[0], 0.0);
    EXPECT_DOUBLE_EQ((*fixed)[1], -1.0);
    // A steering frame that points straight up gives no heading; it doesn't fall back to the
    // camera, which has one.
    EXPECT_FALSE(fe::ground_heading(zvk_game::scene_math::Vec3{0, 1, 0}, camera));
}

// The view's 45 degrees become radians, and its direction becomes a target one step from the eye:
// (1, 2, 3) plus (0, 0, 1) is (1, 2, 4).
TEST(SceneParts, FrontEndCameraFromItsView) {
    zvk_vrell::draw::View view;
    view.eye = {1, 2, 3, 0};
    view.dir = {0, 0, 1, 0};
    view.up = {0, 1, 0, 0};
    view.fov = 45;
    view.near = 0.5f;
    view.far = 900;
    const auto c = fe::view_camera(view, std::nullopt);
    EXPECT_EQ(c.fov_y, 0.7853982f);
    EXPECT_EQ(c.eye, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(c.target, (std::array<float, 3>{1, 2, 4}));
    EXPECT_EQ(c.near, 0.5f);
    EXPECT_EQ(c.far, 900);
    zvk_packs::StadiumConfig config;
    // The stadium can only push the far plane out: the larger of the two wins, so 5000 replaces
    // 900 but 100 does not.
    config.far = 5000;
    EXPECT_EQ(fe::view_camera(view, config).far, 5000);
    config.far = 100;
    EXPECT_EQ(fe::view_camera(view, config).far, 900);
}

// Slot 0 feeds the sun and slot 1 the fill. The colour is set in one slot and the direction in the
// other, and that is enough: the check looks across the slots, not for a complete light.
TEST(SceneParts, FrontEndLightsOnlyWhenTheyAreNotAllZero) {
    auto front = zvk_vrell::frontend::FrontEnd::create();
    EXPECT_FALSE(fe::front_lights(front));
    front.diffuse_colours[0] = {1, 1, 1};
    EXPECT_FALSE(fe::front_lights(front)) << "a colour without a direction lights nothing";
    front.light_directions[1] = {0, 1, 0};
    const auto lights = fe::front_lights(front);
    ASSERT_TRUE(lights);
    EXPECT_EQ(lights->sun.colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(lights->fill.direction, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(lights->ambient, (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
