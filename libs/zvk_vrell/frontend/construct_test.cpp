// Scripts become layers; menus and construct handlers run; packs' images
// join, move and leave the layers; the language and display-mode services.
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_stage.hpp"
#include "testing/vso_assembler.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace vm = zvk_vrell::vm;
using zvk_testing::fe_stage::key;
using zvk_testing::vso::Assembler;
using zvk_vrell::layer::Kind;
using Words = std::vector<std::uint32_t>;

// Header word of the assembled scripts. It becomes the layer's hash, and pack additions are filed
// under it.
constexpr std::uint32_t kLayerKey = 0x1A7E4;

// A machine and a front end that take an assembled script through load, link and add_layer in that
// order.
struct Host {
    vm::Vm vm;
    fe::FrontEnd host = fe::FrontEnd::create();
    vm::Result<std::size_t> add(const Assembler& a) {
        const std::vector<std::uint8_t> bytes = a.bytes();
        auto script = vm.load("screen.vso", bytes);
        EXPECT_TRUE(script);
        vm.link(host);
        // After a failed load the expectation above has already recorded the failure, and script 0
        // merely lets the call go on.
        return host.add_layer(vm, script ? *script : 0, bytes);
    }
};

// The first chunk carries three words of data, 7, 8 and 9, and the second carries none. The test
// follows where both blocks land in script memory and then checks the layer record built around
// the two objects.
TEST(AddLayer, UserDataAndTheLayerRecord) {
    Assembler a;
    a.header_word(kLayerKey);
    a.layer_data()
        .object("NULL", {}, 1, 0)
        .chunk("UDTA", Words{3, 0x55, 7, 8, 9})
        .object("SPRT", Words(10, 0), 2, 0)
        .chunk("UDTA", Words{0, 0x66})
        .close()
        .close()
        .word(0);
    Host h;
    // Noted before the layer is added, so the block addresses can be checked relative to it.
    const std::uint32_t first = h.vm.memory.next_alloc();
    auto l = h.add(a);
    ASSERT_TRUE(l) << l.error().text();
    ASSERT_EQ(*l, 0u);
    ASSERT_EQ(h.host.objects.size(), 2u);
    const auto& ud = h.host.objects[0].user_data;
    ASSERT_EQ(ud.size(), 1u);
    EXPECT_EQ(ud[0].addr, first);
    EXPECT_EQ(ud[0].len, 12u);
    // The third word, 9, sits 8 bytes into the block.
    EXPECT_EQ(*h.vm.memory.u32(first + 8), 9u);
    // The region is exactly 12 bytes long, so a 13-byte lookup fails.
    EXPECT_EQ(h.vm.memory.find(first, 13), nullptr);
    const std::uint32_t empty = h.host.objects[1].user_data.at(0).addr;
    // 12 bytes round up to 16, which is where the next block starts.
    EXPECT_EQ(empty, first + 16);
    // A block without data still gets one mapped byte, which gives it an address of its own.
    EXPECT_NE(h.vm.memory.find(empty, 1), nullptr);
    EXPECT_EQ(h.vm.memory.find(empty, 2), nullptr);
    // That single byte also uses up a full 16, so two blocks move the allocator by 32.
    EXPECT_EQ(h.vm.memory.next_alloc(), first + 32);

    const zvk_vrell::layer::Layer& layer = h.host.layers[0];
    EXPECT_EQ(layer.name, "screen.vso");
    EXPECT_EQ(layer.hash, kLayerKey);
    EXPECT_EQ(layer.objects, (std::vector<std::size_t>{0, 1}));
    // The second object was declared inside the first, so only the first is a root.
    EXPECT_EQ(layer.roots, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(layer.active);
    EXPECT_EQ(layer.uses, 1u);
    EXPECT_EQ(h.host.objects[1].layer_hash, kLayerKey);
    EXPECT_EQ(h.host.objects[1].parent, std::optional<std::size_t>(0));
    EXPECT_EQ(h.host.input_blocks, std::vector<bool>{false});
}

// Additions are filed by layer hash, so they can be registered before the layer exists. The test
// then empties them and syncs twice, with the layer inactive and active.
TEST(AddLayer, PackAdditionsAppearAtOnceAndOnlyLiveLayersSync) {
    Assembler a;
    a.header_word(kLayerKey);
    a.layer_data().object("NULL", {}, 1, 0).close().word(0);
    Host h;
    fe::SpriteAdd add;
    add.id = 9;
    add.parent = 1;
    // In place before add_layer, whose own sync has to find it without a further call.
    h.host.additions[kLayerKey] = {add};
    ASSERT_TRUE(h.add(a));
    ASSERT_EQ(h.host.objects.size(), 2u);
    // The addition names parent id 1, which is object 0, and so becomes its child as object 1.
    EXPECT_EQ(h.host.objects[0].children, std::vector<std::size_t>{1});
    EXPECT_EQ(h.host.layers[0].objects, (std::vector<std::size_t>{0, 1}));

    h.host.layers[0].active = false;
    h.host.additions.clear();
    h.host.sync_additions();
    // The inactive layer keeps its sprite although the additions are gone.
    EXPECT_EQ(h.host.layers[0].objects.size(), 2u);
    h.host.layers[0].active = true;
    h.host.sync_additions();
    // Once active, the layer drops the sprite from its list and from its parent's children.
    EXPECT_EQ(h.host.layers[0].objects, std::vector<std::size_t>{0});
    EXPECT_TRUE(h.host.objects[0].children.empty());
}

// Three bytes cannot be parsed as a script, and the error has to come back before the layer list
// or the input blocks grow.
TEST(AddLayer, BadObjectsAddNothing) {
    Host h;
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    auto r = h.host.add_layer(h.vm, 0, junk);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("bad .vso: ")) << r.error().text();
    EXPECT_TRUE(h.host.layers.empty());
    EXPECT_TRUE(h.host.input_blocks.empty());
}

// Two puppets name resources 5 and 77, and the script holds only 5. The source is therefore asked
// once, and the second puppet stays without a set while the layer is still added.
TEST(AddLayer, PuppetsComeFromTheSourceByResource) {
    Assembler a;
    a.header_word(kLayerKey);
    a.layer_data().object("PUPT", Words{5, 0, 0, 0, 0}, 1, 0).close().object("PUPT", Words{77, 0, 0, 0, 0}, 2, 0).close().word(0);
    const zvk_testing::vso::ResourceRecord records[] = {{5, "Runner", "x", 0, std::nullopt, {}}};
    zvk_testing::vso::resource_data(a, records);
    Host h;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    // Records each request, so the test can check the layer hash as well as the resource id.
    h.host.puppet_source = [&](std::uint32_t layer, const zvk_formats::vso::Resource& r) {
        asked.emplace_back(layer, r.id);
        return std::optional<zvk_vrell::puppet::PuppetSet>(zvk_vrell::puppet::PuppetSet{});
    };
    auto added = h.add(a);
    ASSERT_TRUE(added) << added.error().text();
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kLayerKey, 5}}));
    EXPECT_TRUE(h.host.puppets.contains(0));
    EXPECT_FALSE(h.host.puppets.contains(1));
    EXPECT_EQ(h.host.layers.size(), 1u);
}

// The script function passes its own argument on to the native together with the number 1, so the
// construct handler moves its menu's start selection from 0 to 1.
TEST(Construct, RerunsMenusWhoseStartAConstructHandlerMoved) {
    Assembler a;
    a.header_word(kLayerKey);
    a.func("moved").enter(0, 8).op(zvk_testing::vso::Op::ADDRF, 0).op(zvk_testing::vso::Op::INDIRI4);
    a.op(zvk_testing::vso::Op::ARGI).cnsti(1).op(zvk_testing::vso::Op::ARGI);
    a.call("@LayerObj_Menu_SetStartSelectionIndex", zvk_testing::vso::Op::CALLV).op(zvk_testing::vso::Op::RETV).end();
    a.layer_data().object("BMNU", Words{0}, 1, 0);
    for (std::uint32_t id : {2, 3}) a.object("SPRT", Words(10, 0), id, 0x10).close();
    a.close().word(0);
    Host h;
    // Stands in for the menu native: moves the start selection.
    h.host.natives.at(key("LayerObj_Menu_SetStartSelectionIndex")).handler =
        [](fe::FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) -> vm::Result<fe::Reply> {
        // Writes the slot and nothing else; the selection can follow only if construct builds the
        // menu a second time.
        fe.objects[fe::handle_index(args[0])].set_slot(0xC4, args[1]);
        return fe::Reply{};
    };
    ASSERT_TRUE(h.add(a));
    // Position 1 is the handler that construct dispatches.
    h.host.objects[0].handlers[1] = key("moved");
    auto n = h.host.construct(h.vm, 0);
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(*n, 1u);
    // Object 0 is the menu and objects 1 and 2 are its entries, so start 1 selects the handle of
    // object 2.
    EXPECT_EQ(h.host.objects[0].slot(0xC0), zvk_vrell::layer::handle(2));
    // Without the move the first entry stays selected.
    Host still;
    ASSERT_TRUE(still.add(a));
    // No handler was set on this host, hence a count of 0.
    EXPECT_EQ(still.host.construct(still.vm, 0), 0u);
    EXPECT_EQ(still.host.objects[0].slot(0xC0), zvk_vrell::layer::handle(1));
}

// Additions to layer 0 of a host whose script built objects 0 (id 1) and
// 1 (an animated sprite, id 2).
struct Packs : zvk_testing::fe_scene::Scene {
    // Builds the objects straight into the scene without a script. The program and slot 0xF6 get
    // recognisable values, so a copy of the animated sprite can be told from a default one.
    Packs() {
        layer(kLayerKey);
        add(Kind::Null, std::nullopt, 0, 1);
        const std::size_t t = add(Kind::AnimatedSprite, std::nullopt, 0, 2);
        at(t).program = {1, 2, 3};
        at(t).set_slot(0xF6, 5);
    }
    // Replaces the layer's whole set of additions; a sprite left out of the new list is thereby
    // removed.
    void sync(std::vector<fe::SpriteAdd> adds) {
        host.additions[kLayerKey] = std::move(adds);
        host.sync_additions();
    }
    const zvk_vrell::layer::Layer& l() { return host.layers[0]; }
    bool in_layer(std::size_t i) { return std::ranges::find(l().objects, i) != l().objects.end(); }
    bool is_root(std::size_t i) { return std::ranges::find(l().roots, i) != l().roots.end(); }
    // Every object of the layer reaches a root of it in fewer steps than
    // there are objects.
    void expect_trees() {
        // The step limit ends the walk if parents form a loop. The walk then stops on an object
        // that still has a parent, and the root check fails.
        for (std::size_t i : l().objects) {
            std::size_t at_ = i, steps = 0;
            while (host.objects[at_].parent && steps++ < host.objects.size()) at_ = *host.objects[at_].parent;
            EXPECT_TRUE(is_root(at_)) << "object " << i;
            EXPECT_FALSE(host.adjusted_above(i).first);
        }
    }
};

// The image id is derived from the sprite's id, so sprite 10 shows image 50 and sprite 11 shows
// image 51.
fe::SpriteAdd sprite(std::uint32_t id, std::uint32_t parent = 0) {
    fe::SpriteAdd a;
    a.id = id;
    a.parent = parent;
    a.image = 40 + id;
    a.pos = {3, 4};
    return a;
}

// Follows additions through three changes: two join, one leaves, and the other turns from plain to
// animated. The object list only grows here, so the indexes used in the checks stay valid
// throughout.
TEST(Additions, JoinLeaveAndChangeKind) {
    Packs p;
    p.sync({sprite(10), sprite(11, 1)});
    ASSERT_EQ(p.host.objects.size(), 4u);
    // Sprite 10 has no parent and becomes object 2, a root; sprite 11 goes under id 1, which is
    // object 0.
    EXPECT_TRUE(p.is_root(2));
    EXPECT_EQ(p.host.objects[3].parent, std::optional<std::size_t>(0));
    EXPECT_EQ(p.host.objects[0].children, std::vector<std::size_t>{3});
    const zvk_vrell::layer::Object& s = p.host.objects[2];
    EXPECT_EQ(s.layer_hash, fe::kAdditionMarker);
    EXPECT_EQ(s.kind, Kind::Sprite);
    EXPECT_EQ(s.slot(0xBC), 50u);
    // Slot 0xC8 is the first of the five mode bytes that drawing reads from a plain sprite.
    EXPECT_EQ(s.slot(0xC8), 2u);
    EXPECT_EQ(s.position, (std::array<float, 4>{3, 4, 0, 0}));
    EXPECT_EQ(s.colour, (std::array<float, 4>{1, 1, 1, 1}));

    // One removed: the other keeps its object.
    p.sync({sprite(11, 1)});
    EXPECT_FALSE(p.in_layer(2));
    EXPECT_FALSE(p.is_root(2));
    EXPECT_TRUE(p.in_layer(3));
    // The removed sprite's object stays in the list, merely detached from the layer.
    EXPECT_EQ(p.host.objects.size(), 4u);

    // Plain to animated: a new object of the same id, its template copied.
    fe::SpriteAdd animated = sprite(11, 1);
    animated.animate = 2;
    p.sync({animated});
    // A change of kind makes object 4 instead of altering object 3.
    ASSERT_EQ(p.host.objects.size(), 5u);
    EXPECT_FALSE(p.in_layer(3));
    EXPECT_EQ(p.host.objects[0].children, std::vector<std::size_t>{4});
    const zvk_vrell::layer::Object& a = p.host.objects[4];
    EXPECT_EQ(a.id, 11u);
    EXPECT_EQ(a.kind, Kind::AnimatedSprite);
    EXPECT_EQ(a.program, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(a.slot(0xF6), 5u);
    // Animated sprites keep the image in slot 0xC0, where plain ones use 0xBC.
    EXPECT_EQ(a.slot(0xC0), 51u);
    EXPECT_TRUE(a.slots.has(0x110));
    // The template has no mode set, and the copy keeps that 0 where an addition without a template
    // gets 2.
    EXPECT_EQ(a.slot(0xED), 0u);
    // Without a template: the default speed and scale.
    animated.animate = 99;
    animated.id = 12;
    p.sync({animated});
    const zvk_vrell::layer::Object& d = p.host.objects.back();
    EXPECT_EQ(d.slot(0xC4), 1u);
    // Slot 0x108 is read as a float when drawing, so the default scale is compared by its bit
    // pattern.
    EXPECT_EQ(d.slot(0x108), std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_EQ(d.slot(0xED), 2u);
}

// Each case names a parent that is absent or would lead back to the sprite itself. Whatever is
// asked for, the layer must remain a set of trees.
TEST(Additions, ParentsThatWouldCloseALoopGiveTopLevelObjects) {
    struct Case {
        std::string name;
        std::vector<std::vector<fe::SpriteAdd>> syncs;
    };
    const std::vector<Case> cases = {
        {"missing parent", {{sprite(10, 77)}}},
        {"each other's parent", {{sprite(10, 11), sprite(11, 10)}, {sprite(10, 11), sprite(11, 10)}}},
        {"under its own descendant",
         {{sprite(10), sprite(11, 10), sprite(12, 11)}, {sprite(10, 12), sprite(11, 10), sprite(12, 11)}}},
        {"its own parent", {{sprite(10, 10)}}},
    };
    for (const Case& c : cases) {
        Packs p;
        // Walks up the parents look for adjustments of every object.
        for (std::uint32_t id : {10, 11, 12}) p.host.adjustments[{kLayerKey, id}] = {};
        for (const auto& adds : c.syncs) {
            p.sync(adds);
            // The second sync meets the objects made by the first, so a parent that did not exist
            // when it was first named can now be found.
            p.sync(adds);
        }
        SCOPED_TRACE(c.name);
        p.expect_trees();
        // Object 2 is sprite 10, which ends at top level in all of the cases.
        EXPECT_TRUE(p.is_root(2));
    }
}

// Bit 0x10000 makes drawing use the object's own width and height. Both syncs act on object 2, so
// a return to 0 x 0 has to clear the bit on an existing object.
TEST(Additions, SizeZeroShowsTheImagesOwnSize) {
    Packs p;
    fe::SpriteAdd a = sprite(10);
    a.size = {64, 32};
    p.sync({a});
    EXPECT_EQ(p.host.objects[2].flags & 0x10000, 0x10000u);
    EXPECT_EQ(p.host.objects[2].width, 64);
    EXPECT_EQ(p.host.objects[2].height, 32);
    a.size = {0, 0};
    p.sync({a});
    EXPECT_EQ(p.host.objects[2].flags & 0x10000, 0u);
}

// The entries are made by hand, each one element of four bytes, as no script runs here to create
// them.
TEST(HostServices, DisplayModesAndLanguages) {
    vm::Vm machine;
    fe::FrontEnd host = fe::FrontEnd::create();
    const std::uint32_t keys[] = {0x49D6243D, 0x49254310, 0xD2A61CDC, 0xE47ED966, 0x01B23891};
    for (std::uint32_t k : keys) host.datastore.push_back({k, 2, *machine.memory.alloc(4), 1, 4});
    host.display_modes = {{800, 600, 16}, {1024, 768, 32}};
    host.note_display_modes(machine);
    std::vector<std::uint32_t> got;
    for (std::uint32_t k : keys) got.push_back(*host.datastore_u32(machine.memory, k));
    // 800x600 and 1024x768 are offered, so the second and third entries become 1. The last one is
    // the language, which nothing has set yet.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 1, 1, 0, 0}));

    host.languages.push_back({0xE11, {}, {}});
    // Set directly, so the data-store entry still reads 0 and the failed call below can be seen to
    // leave both alone.
    host.language = 0xE11;
    EXPECT_FALSE(host.set_language(machine, 0xF00));
    EXPECT_EQ(host.language, 0xE11u);
    EXPECT_EQ(host.datastore_u32(machine.memory, 0x01B23891), 0u);
    EXPECT_TRUE(host.set_language(machine, 0xE11));
    EXPECT_EQ(host.datastore_u32(machine.memory, 0x01B23891), 0xE11u);
}

}  // namespace
