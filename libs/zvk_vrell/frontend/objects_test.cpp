// Placing, measuring, clipping and drawing front-end objects, and the texts
// and menus that the walks lay out.
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "testing/fe_scene.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace draw = zvk_vrell::draw;
using zvk_testing::fe_scene::Scene;
using zvk_testing::fe_scene::units;
using zvk_vrell::layer::Kind;

// Starts the walk at a zero origin and drops the records, so a test sees just the returned extent
// of the object and what hangs below it.
fe::Extent extent_of(Scene& s, std::size_t o) {
    std::vector<fe::ExtentRecord> records;
    return s.host.extent_walk(o, {0, 0, 0}, *s.assets, records);
}

// Slot 0xD8 bit 0x2 centres the sprite on its position. With a 64 by 32 texture at (100, 100) the
// corner lands at (100 - 32, 100 - 16) = (68, 84).
TEST(Geometry, CentredSpriteDrawsFromItsCentreAndMeasuresOnceBound) {
    Scene s;
    s.layer();
    const std::size_t sprite = s.add(Kind::Sprite);
    s.at(sprite).position = {100, 100, 0, 0};
    s.at(sprite).set_slot(0xBC, 5);
    s.at(sprite).set_slot(0xD8, 0x2);
    const std::size_t child = s.add(Kind::Sprite, sprite);
    s.at(child).set_slot(0xBC, 6);
    s.assets->sizes = {{5, {64, 32}}, {6, {8, 8}}};

    fe::Extent before = extent_of(s, sprite);
    EXPECT_EQ(before.pos, (draw::F4{68, 84, 0, 0}));
    // Before the first draw the extent holds only the centring offset, minus half of 64 by 32. The
    // draw binds the texture, and its size then joins the sum: 64 - 32 = 32 across and 32 - 16 =
    // 16 down, as checked below.
    EXPECT_EQ(before.extent, (draw::F4{-32, -16, 0, 0}));

    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 2u);
    EXPECT_EQ(list.sprites[0].pos, (draw::F4{68, 84, 0, 0}));
    EXPECT_EQ(list.sprites[0].size, (draw::F2{64, 32}));
    // The child was given no position of its own, so it shows that children inherit the parent's
    // centred corner and not its raw (100, 100).
    EXPECT_EQ(list.sprites[1].pos, (draw::F4{68, 84, 0, 0}));

    fe::Extent after = extent_of(s, sprite);
    EXPECT_EQ(after.pos, (draw::F4{68, 84, 0, 0}));
    // Its child at (68, 84) reaches (76, 92), inside the sprite.
    EXPECT_EQ(after.extent, (draw::F4{32, 16, 0, 0}));
    // The same again on the second frame: bound offsets read as the centring gave them.
    EXPECT_EQ(s.draw().sprites[0].pos, (draw::F4{68, 84, 0, 0}));

    // Flag 0x4 drops the sprite's own entry, not its child's.
    s.at(sprite).flags |= 0x4;
    const draw::DrawList hidden = s.draw();
    ASSERT_EQ(hidden.sprites.size(), 1u);
    EXPECT_EQ(hidden.sprites[0].object, child);
}

TEST(Geometry, AnimatedSpritesScaleTheirFrames) {
    Scene s;
    s.layer();
    const std::size_t a = s.add(Kind::AnimatedSprite);
    s.at(a).set_slot(0xC0, 3);
    s.at(a).set_slot(0xBC, 99);  // the image follows 0xC0
    s.at(a).set_slot_f32(0x108, 2.0f);
    s.at(a).set_slot_f32(0x10C, 0.5f);
    s.assets->sizes = {{3, {32, 32}}};
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 1u);
    // The 32 by 32 frame takes its factors from 0x108 and 0x10C: 32 * 2 = 64 across and 32 * 0.5 =
    // 16 down. The measured extent must agree with the drawn size.
    EXPECT_EQ(list.sprites[0].size, (draw::F2{64, 16}));
    EXPECT_EQ(list.sprites[0].tex.id, 3);
    EXPECT_EQ(s.host.own_extent(a, *s.assets), (draw::F4{64, 16, 0, 0}));

    // Explicit size over a texture that reports no texels across: that axis
    // is not scaled, and nothing becomes NaN.
    s.at(a).flags = 0x10000;
    s.at(a).width = 40;
    s.at(a).height = 20;
    s.at(a).set_slot(0xFC, 0x1);
    // The offsets are signed values held in 16-bit slots, so -6 is stored as 65530 and has to be
    // sign-extended when it is read back.
    s.at(a).set_slot(0xF6, static_cast<std::uint16_t>(-6));
    s.at(a).set_slot(0xF8, static_cast<std::uint16_t>(-4));
    s.assets->sizes = {{3, {0, 16}}};
    const draw::DrawList broken = s.draw();
    ASSERT_EQ(broken.sprites.size(), 1u);
    const draw::Sprite& b = broken.sprites[0];
    // Across, the texture width is 0, so the step 40 / 0 is left out and the pivot is 2 * 6 = 12.
    // Down, the explicit height still counts: 0.5 * 4 * 20 / 16 = 2.5.
    EXPECT_EQ(b.pivot, (draw::F2{2.0f * 6, 0.5f * 4 * 20 / 16}));
    EXPECT_TRUE(std::isfinite(b.pos[0]) && std::isfinite(b.pos[1]));
    draw::F4 off{};
    s.host.own_offset(a, off, *s.assets);
    // The offset is the pivot with its sign turned, (-12, -2.5). Drawing and measuring have to
    // treat the zero-width axis alike or the two would drift apart.
    EXPECT_EQ(off, (draw::F4{2.0f * -6, 0.5f * -4 * 20 / 16, 0, 0}));
}

TEST(Geometry, PageMenuScrollsItsChildren) {
    Scene s;
    s.layer();
    const std::size_t menu = s.add(Kind::PageMenu);
    // The scroll is subtracted from the children's y alone: 100 - 40 = 60, with x left at 10. The
    // menu adds no sprite of its own, hence a list of one.
    s.at(menu).set_slot_f32(0x104, 40.0f);
    const std::size_t child = s.add(Kind::Sprite, menu);
    s.at(child).position = {10, 100, 0, 0};
    s.assets->sizes = {{0, {4, 4}}};
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 1u);
    EXPECT_EQ(list.sprites[0].pos, (draw::F4{10, 60, 0, 0}));
}

TEST(Geometry, TextWaitsAndNumbersItsLinesDownwards) {
    Scene s;
    s.layer(0x77);
    const std::size_t t = s.add(Kind::Text, std::nullopt, 0, 7);
    s.at(t).set_slot(0xC0, zvk_testing::fe_scene::kFont);
    // Slot 0xEC counts frames to wait. At 3, three draws give no text while it runs down to 0, and
    // the fourth shows the lines.
    s.at(t).set_slot(0xEC, 3);
    s.at(t).set_slot(0xC8, zvk_vrell::layout::kStartCentred);  // a line each; left-aligned feeds continue one run
    // Overrides are keyed by layer hash and object id, so 0x77 and 7 must match the layer and the
    // text made above.
    s.host.overrides[{0x77, 7}] = units("one\ntwo\nthree");
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(s.draw().texts.empty()) << frame;
    const draw::DrawList list = s.draw();
    EXPECT_EQ(s.at(t).slot(0xEC), 0u);
    ASSERT_EQ(list.texts.size(), 3u);
    // Ids fall from the object's id plus the line count: 7 + 3 = 10 for the top line, then 9 and
    // 8. The last line still stays above the object's own 7.
    EXPECT_EQ(list.texts[0].id, 10);
    EXPECT_EQ(list.texts[1].id, 9);
    EXPECT_EQ(list.texts[2].id, 8);
    EXPECT_LT(list.texts[0].pos[1], list.texts[2].pos[1]);
    EXPECT_EQ(s.at(t).slot(0xD6), 36u);
}

TEST(Geometry, ClipRegionsNestUpToSixteen) {
    Scene s;
    s.layer();
    s.assets->sizes = {{0, {4, 4}}};
    std::optional<std::size_t> parent;
    std::vector<std::size_t> chain;
    for (int depth = 1; depth <= 18; ++depth) {
        const std::size_t o = s.add(Kind::Sprite, parent);
        // 0x20000 makes the object a clip region and 0x10000 makes it use the width and height set
        // here, so each depth has a width that tells its region apart.
        s.at(o).flags = 0x20000 | 0x10000;
        s.at(o).width = static_cast<std::uint16_t>(100 + depth);
        s.at(o).height = 50;
        chain.push_back(o);
        parent = o;
    }
    // A second child of the 16th, walked after the 17th and 18th.
    const std::size_t late = s.add(Kind::Sprite, chain[15]);
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 19u);
    for (std::size_t d = 0; d < 16; ++d) {
        EXPECT_EQ(list.sprites[d].clip.id, d + 1) << d;
        // Depth counts from 1 and d from 0, so the width 100 + depth reads as 101 + d.
        EXPECT_EQ(list.sprites[d].clip.w, 101 + d) << d;
        EXPECT_EQ(list.sprites[d].clip.kind, 1) << d;
    }
    // Past sixteen no new region opens; the deeper sprites are still drawn, under the 16th
    // region's id.
    EXPECT_EQ(list.sprites[16].clip.id, 16u);
    EXPECT_EQ(list.sprites[17].clip.id, 16u);
    EXPECT_EQ(list.sprites[18].object, late);
    EXPECT_EQ(list.sprites[18].clip.id, 16u);

    // The wide flag marks the kind.
    s.at(chain[0]).flags |= 0x100000;
    // The flag adds 0x8000 to the plain kind of 1.
    EXPECT_EQ(s.draw().sprites[0].clip.kind, 0x8001);
}

TEST(Geometry, HiddenParentTakesItsSubtreeOut) {
    Scene s;
    s.layer(0x55);
    s.assets->sizes = {{0, {4, 4}}};
    const std::size_t top = s.add(Kind::Null, std::nullopt, 0, 1);
    const std::size_t parent = s.add(Kind::Sprite, top, 0, 2);
    const std::size_t child = s.add(Kind::Sprite, parent, 0, 3);
    const std::size_t other = s.add(Kind::Sprite, top, 0, 4);
    draw::Adjust scaled;
    scaled.scale = 2.0f;
    s.host.adjustments[{0x55, 3}] = scaled;
    s.host.adjustments[{0x55, 4}] = scaled;
    const draw::DrawList shown = s.draw();
    // Three sprites are drawn, but the Null object also records an origin, which makes four. A
    // transform is recorded just for the two objects with a scale adjustment.
    EXPECT_EQ(shown.sprites.size(), 3u);
    EXPECT_EQ(shown.origins.size(), 4u);
    EXPECT_EQ(shown.xfs.size(), 2u);

    draw::Adjust hidden;
    hidden.hidden = true;
    // The offset is there to be ignored: were it added to the child's (1, 2), the check of
    // adjusted_above at the end would read (6, 8).
    hidden.offset = {5, 6};
    s.host.adjustments[{0x55, 2}] = hidden;
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 1u);
    EXPECT_EQ(list.sprites[0].object, other);
    ASSERT_EQ(list.origins.size(), 2u);
    EXPECT_EQ(list.origins[0].first, top);
    EXPECT_EQ(list.origins[1].first, other);
    ASSERT_EQ(list.xfs.size(), 1u);
    EXPECT_EQ(list.xfs[0].first, other);

    // Seen from below: hidden, with the offsets under the hidden object.
    draw::Adjust moved;
    moved.offset = {1, 2};
    s.host.adjustments[{0x55, 3}] = moved;
    // The walk upwards stops adding at the hidden ancestor, so a caller must look at the flag
    // before it uses the offset.
    EXPECT_EQ(s.host.adjusted_above(child), (std::pair<bool, draw::F2>{true, {1, 2}}));
    EXPECT_EQ(s.host.adjusted_above(other), (std::pair<bool, draw::F2>{false, {0, 0}}));
}

TEST(Geometry, ImageReplacementAndMeasuredSlots) {
    Scene s;
    s.layer(0x99);
    const std::size_t o = s.add(Kind::Sprite, std::nullopt, 0, 12);
    s.at(o).set_slot(0xBC, 8);
    s.at(o).set_slot(0xFF0C, 3);
    // The reference joins the image slot, the layer hash and slot 0xFF0C. A replacement, keyed by
    // layer hash and object id, changes the first two and keeps the third.
    EXPECT_EQ(s.host.shown_tex(o), (draw::TexRef{8, 0x99, 3}));
    s.host.images[{0x99, 12}] = 40;
    EXPECT_EQ(s.host.shown_tex(o), (draw::TexRef{40, 0x524D5452, 3}));

    // measure writes every object's pos and extent.
    const std::size_t n = s.add(Kind::Null, o);
    s.at(n).position = {3, 4, 5, 0};
    s.at(n).width = 10;
    s.at(n).height = 20;
    const draw::F4 e = s.host.measure(o, {1, 1, 0}, *s.assets);
    // The extent leaves out the (1, 1, 0) origin: the child starts at (3, 4) and is 10 by 20, so
    // it reaches (13, 24).
    EXPECT_EQ(e, (draw::F4{13, 24, 5, 0}));
    // The stored position does include the origin, 1 + 3 = 4, while the stored extent of the child
    // is its own size, 20 down.
    EXPECT_EQ(s.at(n).slot_f32(0x3C), 4.0f);
    EXPECT_EQ(s.at(n).slot_f32(0x44), 5.0f);
    EXPECT_EQ(s.at(n).slot_f32(0x50), 20.0f);
    EXPECT_EQ(s.at(o).slot_f32(0x4C), 13.0f);
    // Looks the object up by its id, 12, and gives the same size as measure. An id that no object
    // has gives an empty optional.
    EXPECT_EQ(s.host.inline_extent(0, 12, *s.assets), (draw::F2{13, 24}));
    EXPECT_FALSE(s.host.inline_extent(0, 13, *s.assets));
}

// A walk that made one nested call per level could run out of stack at this depth, so the walks
// must keep their pending objects elsewhere.
TEST(Geometry, ADeepTreeDrawsAndMeasures) {
    Scene s;
    s.layer();
    s.assets->sizes = {{0, {2, 2}}};
    std::optional<std::size_t> parent;
    constexpr int kDepth = 100000;
    for (int d = 0; d < kDepth; ++d) {
        const std::size_t o = s.add(d == kDepth - 1 ? Kind::Sprite : Kind::Null, parent);
        s.at(o).position = {1, 0, 0, 0};
        s.at(o).flags = d % 1000 == 0 ? 0x40000 : 0;  // regions along the way
        parent = o;
    }
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 1u);
    // Each level adds 1, giving 100000 at the leaf. Floats hold whole numbers of this size
    // exactly, so comparing for equality is sound.
    EXPECT_EQ(list.sprites[0].pos[0], static_cast<float>(kDepth));
    EXPECT_EQ(list.origins.size(), static_cast<std::size_t>(kDepth));
    // The root's own position is not part of its extent, so 99999 levels count, plus the 2 units
    // of the sprite's width.
    EXPECT_EQ(s.host.measure(0, {0, 0, 0}, *s.assets)[0], static_cast<float>(kDepth - 1) + 2);
    EXPECT_EQ(s.at(*parent).slot_f32(0x3C), static_cast<float>(kDepth));
}

TEST(Geometry, CameraView) {
    Scene s;
    s.layer();
    const std::size_t cam = s.add(Kind::Camera);
    const std::size_t target = s.add(Kind::Null);
    s.at(cam).position = {1, 2, 3, 4};
    s.at(target).position = {1, 2, 3, 0};
    s.at(cam).set_slot(0xBC, zvk_vrell::layer::handle(target));
    s.at(cam).set_slot_f32(0xC4, 9.0f);
    s.at(cam).set_slot_f32(0xE8, 1.0f);
    s.at(cam).set_slot_f32(0xF8, 7.0f);
    draw::View v = s.host.camera_view(cam);
    EXPECT_EQ(v.eye, (draw::F4{1, 2, 3, 4}));
    // Target and eye coincide, so there is no direction to normalise; the result must be zero and
    // not a division by zero.
    EXPECT_EQ(v.dir, (draw::F4{0, 0, 0, 0}));
    EXPECT_EQ(v.fov_y, 0.75f);
    EXPECT_EQ(v.focus, (draw::F2{0, 7}));
    s.at(target).position = {1, 2, 13, 0};
    // The target is now 10 units away along z, and the difference (0, 0, 10) is scaled to unit
    // length.
    EXPECT_EQ(s.host.camera_view(cam).dir, (draw::F4{0, 0, 1, 0}));
    // An interest naming no object: the direction slots.
    s.at(cam).set_slot(0xBC, zvk_vrell::layer::handle(50));
    // The slots are passed on as they stand: 9 is not normalised to 1.
    EXPECT_EQ(s.host.camera_view(cam).dir, (draw::F4{9, 0, 0, 0}));
    EXPECT_EQ(s.draw().camera, std::optional<std::uint64_t>(cam));
}

}  // namespace
