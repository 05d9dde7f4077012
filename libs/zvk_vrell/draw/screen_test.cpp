// Shown screens walked into draw lists: each layer once a frame, wipes
// stepped, their events and end callbacks queued.
#include <gtest/gtest.h>

#include "testing/fe_scene.hpp"
#include "testing/wipe_writer.hpp"
#include "zvk_anim/test_clips.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace {

namespace draw = zvk_vrell::draw;
namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_scene::Scene;
using zvk_vrell::layer::Kind;
using zvk_vrell::wipe::WipeData;

// A wipe without masks that ends on its second step with callback 0x77.
zvk_vrell::wipe::LayerWipe ending_wipe() {
    zvk_vrell::wipe::LayerWipe w;
    w.data = std::make_shared<const WipeData>(*WipeData::create(std::vector<std::uint8_t>{0, 0, 8, 0}));
    w.frames = 2;
    w.callback = 0x77;
    return w;
}

// One `drawn` list serves two calls, as it would for two screens in the same frame that both show
// layer 1.
TEST(ScreenDrawing, SharedLayersDrawOnceAFrame) {
    Scene s;
    s.layer(0xA);
    s.layer(0xB);
    s.assets->sizes = {{0, {4, 4}}};
    s.add(Kind::Sprite, std::nullopt, 0);
    s.add(Kind::Sprite, std::nullopt, 1);
    std::vector<std::size_t> drawn;
    const std::vector<std::size_t> first = {0, 1}, second = {1, 7};
    EXPECT_EQ(s.host.draw_screen(first, drawn, s.assets).sprites.size(), 2u);
    // Layer 1 was drawn by the first call and 7 is past the end of the layers, so nothing is
    // walked and `drawn` gains no entry.
    EXPECT_TRUE(s.host.draw_screen(second, drawn, s.assets).sprites.empty());
    EXPECT_EQ(drawn, (std::vector<std::size_t>{0, 1}));
    // Layer keys on entries.
    drawn.clear();
    // Clearing the list starts a new frame. The sprite is labelled with the layer's key 0xB, not
    // its index 1.
    EXPECT_EQ(s.host.draw_screen(second, drawn, s.assets).sprites.at(0).layer, 0xBu);
}

// Follows a two-step wipe: it must hold while the layer is inactive, then raise its callback on
// the second active draw and not before.
TEST(ScreenDrawing, InactiveLayersAndWipes) {
    Scene s;
    s.layer(0xA);
    s.assets->sizes = {{0, {4, 4}}};
    const std::size_t root = s.add(Kind::Sprite);
    s.host.layers[0].wipe = ending_wipe();
    s.host.layers[0].script = 4;
    s.host.layers[0].active = false;
    EXPECT_TRUE(s.draw().sprites.empty());
    // The frame counter shows that the skipped draw did not use up a step.
    EXPECT_EQ(s.host.layers[0].wipe.frame, 0u);

    s.host.layers[0].active = true;
    EXPECT_EQ(s.draw().sprites.size(), 1u);
    EXPECT_TRUE(s.host.wipe_callbacks.empty());
    s.draw();
    // The callback names the layer's script, the wipe's own value and the handle of the first
    // top-level object.
    EXPECT_EQ(s.host.wipe_callbacks, (std::vector<fe::Callback>{{4, 0x77, zvk_vrell::layer::handle(root)}}));

    // Without top-level objects the wipe still steps and calls back with 0.
    Scene bare;
    bare.layer();
    bare.host.layers[0].wipe = ending_wipe();
    bare.draw();
    bare.draw();
    EXPECT_EQ(bare.host.wipe_callbacks, (std::vector<fe::Callback>{{0, 0x77, 0}}));
}

// Covers both outputs of a wipe step: the mask record goes into the returned list, while watcher
// events go into the host's queue.
TEST(ScreenDrawing, WipeRecordsAndWatcherEventsReachListAndQueue) {
    Scene s;
    s.layer(0xC);
    const std::size_t root = s.add(Kind::Null);
    const std::vector<zvk_vrell::wipe::Mask> masks = {zvk_testing::wipe::solid(0), zvk_testing::wipe::solid(255)};
    auto data = WipeData::create(zvk_testing::wipe::wipe_file(masks));
    ASSERT_TRUE(data);
    zvk_vrell::wipe::LayerWipe w;
    w.data = std::make_shared<const WipeData>(std::move(*data));
    w.frames = 8;
    w.watchers = {{root, 0x42, -1.0f, 1, true}};  // fires at once, then is gone
    s.host.layers[0].wipe = w;
    // Queued before drawing, so that the test can see the watcher's event appended behind it.
    s.host.events.push_back({fe::EventKind::Accept, 0, 1, 0});
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.wipes.size(), 1u);
    // The record carries the layer's key, which sprites are later matched against when their alpha
    // is scaled.
    EXPECT_EQ(list.wipes[0].layer, 0xCu);
    ASSERT_EQ(s.host.events.size(), 2u);
    EXPECT_EQ(s.host.events[0].kind, fe::EventKind::Accept);  // first in, first out
    EXPECT_EQ(s.host.events[1].kind, fe::EventKind::Buttons);
    EXPECT_EQ(s.host.events[1].value, 0x42u);
    s.draw();
    // The watcher fired in the first draw, so a second step adds no event.
    EXPECT_EQ(s.host.events.size(), 2u);
}

// The outer object is given a position but no size. The expected 30 by 40 region therefore depends
// on measuring its child before the walk reaches the sprite.
TEST(ScreenDrawing, MeasuresTheFirstRootForItsRegions) {
    Scene s;
    s.layer();
    s.assets->sizes = {{0, {4, 4}}};
    const std::size_t clip = s.add(Kind::Null);
    // Marks the outer object as one that clips what hangs under it, as the expected region below
    // shows.
    s.at(clip).flags = 0x40000;
    s.at(clip).position = {10, 20, 0, 0};
    const std::size_t inner = s.add(Kind::Null, clip);
    s.at(inner).width = 30;
    s.at(inner).height = 40;
    const std::size_t sprite = s.add(Kind::Sprite, clip);
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.sprites.size(), 1u);
    EXPECT_EQ(list.sprites[0].object, sprite);
    // The last four numbers are the outer object's position, 10 and 20, followed by the size taken
    // from the inner object.
    EXPECT_EQ(list.sprites[0].clip, (draw::Region{2, 1, 10, 20, 30, 40}));
}

// Compares a puppet registered with the host, which has a pose and a root, with one that is only
// an object in the layer.
TEST(ScreenDrawing, PuppetsCarryTheirRootAndPose) {
    Scene s;
    s.layer();
    const std::size_t p = s.add(Kind::Puppet);
    const std::size_t bare = s.add(Kind::Puppet);
    s.at(p).position = {1, 2, 3, 0};
    zvk_vrell::puppet::PuppetSet set;
    set.pose = zvk_anim::fixture::flat_pose(3);
    s.host.add_puppet(p, set);
    const draw::DrawList list = s.draw();
    ASSERT_EQ(list.puppets.size(), 2u);
    EXPECT_EQ(list.puppets[0].root_tag, 1u);
    // The matrix must equal the one the host itself reports for this puppet.
    EXPECT_EQ(list.puppets[0].root_matrix, *s.host.puppet_root(p));
    ASSERT_TRUE(list.puppets[0].pose);
    EXPECT_EQ(list.puppets[0].pos, (draw::F4{1, 2, 3, 0}));
    EXPECT_EQ(list.puppets[1].object, bare);
    // Without a registered set the puppet is still listed, but with root tag 0 and no pose.
    EXPECT_EQ(list.puppets[1].root_tag, 0u);
    EXPECT_FALSE(list.puppets[1].pose);
}

}  // namespace
