/*
 * Checks how DrawList::blend and View::blend mix two frames by a factor t. The helpers build
 * records with a few fields set and the rest at their defaults, so the tests differ only in what
 * they mean to compare. The tests fill a `from` and a `to` side, blend them and compare the result
 * with values worked out by hand. The newer frame is the first argument of blend, so t = 0 shows
 * the second one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "zvk_vrell/draw/list.hpp"

namespace {

using namespace zvk_vrell::draw;

// The fourth position component is the same 7 for both frames, so a blend has to return it
// unchanged, as the {20, 40, 0, 7} check expects.
Sprite sprite(std::uint32_t id, std::uint64_t object, float x, float y) {
    Sprite s;
    s.id = id;
    s.object = object;
    s.pos = {x, y, 0, 7};
    s.colour = {1, 1, 1, 1};
    return s;
}

TextRun text(F4 pos, F4 colour, std::int32_t id, std::uint32_t flags = 0) {
    TextRun r;
    r.pos = pos;
    r.colour = colour;
    r.id = id;
    r.flags = flags;
    return r;
}

View view(float fov, F2 focus) {
    View v;
    v.fov = fov;
    v.focus = focus;
    return v;
}

}  // namespace

TEST(DrawBlend, EndsOfTheFactor) {
    DrawList from, to;
    from.sprites = {sprite(1, 1, 10, 20)};
    to.sprites = {sprite(1, 1, 30, 60), sprite(2, 2, 5, 5)};
    from.texts = {text({0, 0, 0, 0}, {0, 0, 0, 0}, 4)};
    to.texts = {text({100, 50, 0, 0}, {1, 1, 1, 1}, 4)};
    from.view = view(1.0f, {1, 2});
    to.view = view(2.0f, {3, 4});
    const DrawList zero = DrawList::blend(to, from, 0.0f);
    EXPECT_EQ(zero.sprites[0].pos, from.sprites[0].pos);
    EXPECT_EQ(zero.sprites[1], to.sprites[1]);  // no partner: as in `to`
    EXPECT_EQ(zero.texts[0].pos, from.texts[0].pos);
    EXPECT_EQ(zero.view->fov, 1.0f);
    EXPECT_EQ(zero.view->focus, (F2{1, 2}));
    // A factor of 1, one past it and NaN must all give `to` exactly. Whole records are compared,
    // so a field left at its `from` value or a rounding error would show.
    for (float t : {1.0f, 2.0f, std::nanf("")}) {
        const DrawList end = DrawList::blend(to, from, t);
        EXPECT_EQ(end.sprites, to.sprites) << t;
        EXPECT_EQ(end.texts, to.texts) << t;
        EXPECT_EQ(end.view, to.view) << t;
    }
    const DrawList half = DrawList::blend(to, from, 0.5f);
    EXPECT_EQ(half.sprites[0].pos, (F4{20, 40, 0, 7}));
    EXPECT_EQ(half.texts[0].colour, (F4{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(DrawBlend, SpritesGlideWithTheirRegionAndPairByObject) {
    DrawList from, to;
    Sprite a = sprite(1, 1, 110, 100);
    a.clip.x = 100;
    Sprite b = a;
    b.clip.x = 200;
    b.pos[0] = 230;
    from.sprites = {a};
    to.sprites = {b};
    // Positions are blended relative to the clip's x: 110 - 100 = 10 and 230 - 200 = 30 meet at
    // 20, and the newer clip's 200 is added back. Blending the raw positions would give 170.
    EXPECT_EQ(DrawList::blend(to, from, 0.5f).sprites[0].pos[0], 220.0f);

    // Two id-0 sprites of different objects stay where they are.
    from.sprites = {sprite(0, 1, 100, 0), sprite(0, 2, 300, 0)};
    to.sprites = from.sprites;
    // Pairing by id alone would match both sprites with the first entry, and at t = 0 the second
    // would then land on 100 instead of 300.
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f}) {
        const DrawList mid = DrawList::blend(to, from, t);
        EXPECT_EQ(mid.sprites[0].pos[0], 100.0f);
        EXPECT_EQ(mid.sprites[1].pos[0], 300.0f);
    }
    // A repeated key pairs with its first entry in `from`.
    from.sprites = {sprite(3, 3, 0, 0), sprite(3, 3, 1000, 0)};
    to.sprites = {sprite(3, 3, 100, 0)};
    // Halfway from 0 to 100; pairing with the second entry would give 550.
    EXPECT_EQ(DrawList::blend(to, from, 0.5f).sprites[0].pos[0], 50.0f);
}

TEST(DrawBlend, SelectedTextsJumpButFade) {
    DrawList from, to;
    from.texts = {text({0, 0, 0, 0}, {0, 0, 0, 0}, 0, kSelectedText)};
    to.texts = {text({100, 50, 0, 0}, {1, 1, 1, 1}, 0, kSelectedText)};
    const DrawList mid = DrawList::blend(to, from, 0.5f);
    // The flag makes the position take its `to` value at once, while the colour still goes through
    // the halfway value.
    EXPECT_EQ(mid.texts[0].pos, to.texts[0].pos);
    EXPECT_EQ(mid.texts[0].colour[0], 0.5f);
}

TEST(DrawBlend, ModelsAndPuppetsTurnTheShortWay) {
    DrawList from, to;
    Model m;
    m.id = 1;
    m.euler = {3.0f, 0, 0};
    from.models = {m};
    m.euler = {-3.0f, 0, 0};
    m.pos = {10, 0, 0, 0};
    to.models = {m};
    const DrawList mid = DrawList::blend(to, from, 0.5f);
    // From 3 to -3 the short way crosses pi and covers about 0.283, so half of it ends at 3.1416.
    // A plain average would give 0, facing the other way.
    EXPECT_NEAR(mid.models[0].euler[0], 3.1416f, 1e-4);
    EXPECT_EQ(mid.models[0].pos[0], 5.0f);
    EXPECT_EQ(DrawList::blend(to, from, 1.0f).models, to.models);

    Puppet p;
    p.id = 2;
    p.root_tag = 1;
    p.root_matrix = quat_matrix({0, 0, 0, 1}, {0, 0, 0});
    p.pose = zvk_anim::pose::Pose({{0, 0, 0}}, {{1, 1, 1}}, {});
    from.puppets = {p};
    const float s = std::sin(1.0f), c = std::cos(1.0f);  // a turn of 2 radians about z
    p.root_matrix = quat_matrix({0, 0, s, c}, {8, 0, 0});
    p.pose->translations[0] = {4, 0, 0};
    to.puppets = {p};
    const DrawList half = DrawList::blend(to, from, 0.5f);
    const Puppet& h = half.puppets[0];
    // Halfway through a turn of 2 radians is 1 radian, whose quaternion holds the sine and cosine
    // of half that angle. Averaging the matrix elements would not give a pure rotation, so this
    // check fails for such a shortcut.
    const Matrix want = quat_matrix({0, 0, std::sin(0.5f), std::cos(0.5f)}, {4, 0, 0});
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(h.root_matrix[k], want[k], 1e-4) << k;
    EXPECT_EQ(h.pose->translations[0][0], 2.0f);
}

TEST(DrawBlend, WipesMixHalfAndHalf) {
    zvk_vrell::wipe::WipeRecord r, q;
    r.layer = q.layer = 3;
    r.from_mask.fill(0);
    r.to_mask.fill(200);
    r.progress = 1.0f;  // shows 200
    q.from_mask.fill(100);
    q.to_mask.fill(100);
    DrawList from, to;
    to.wipes = {r};
    from.wipes = {q};
    // The visible masks are 200 and 100, and their mean of 150 holds at each tested t, so the
    // factor has no say here.
    for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(DrawList::blend(to, from, t).wipes[0].mask[5], 150) << t;
    from.wipes[0].layer = 4;
    // Without a wipe of the same layer in `from`, the mask stays as `to` had it.
    EXPECT_EQ(DrawList::blend(to, from, 0.5f).wipes[0].mask, r.mask);
}

TEST(DrawBlend, ViewsNormaliseAndDropAHalfFocus) {
    View a, b;
    a.dir = {1, 0, 0, 2};
    b.dir = {0, 1, 0, 4};
    a.focus = {0, 5};
    b.focus = {2, 6};
    const View v = View::blend(b, a, 0.5f);
    // The mean direction (0.5, 0.5, 0) is brought back to unit length, giving the root of 0.5
    // twice. The fourth component stays out of that and is averaged plainly: (2 + 4) / 2 = 3.
    EXPECT_NEAR(v.dir[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(v.dir[1], std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(v.dir[3], 3.0f);
    // One side has a zero in its focus, so the result is no focus at all rather than the mean (1,
    // 5.5).
    EXPECT_EQ(v.focus, (F2{0, 0}));
    a.focus = {1, 5};
    EXPECT_EQ(View::blend(b, a, 0.5f).focus, (F2{1.5f, 5.5f}));
    // A zero direction has no length to divide by and must come back as zeros, not NaN.
    View zero;
    EXPECT_EQ(View::blend(zero, zero, 0.5f).dir, (F4{0, 0, 0, 0}));
}
