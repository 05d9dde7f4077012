// Text objects' strings and sizes, and menus' selections and their mirror.
#include <gtest/gtest.h>

#include "testing/fe_scene.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace text = zvk_vrell::text;
using zvk_testing::fe_scene::kFont;
using zvk_testing::fe_scene::Scene;
using zvk_testing::fe_scene::units;
using zvk_vrell::layer::Kind;

// Ids 100 and 200 name strings 0 and 1 of table 3.
text::Strings two_strings() {
    // The third field of each entry matches the id in the index below, whose last number is the
    // entry's position.
    zvk_formats::sts::Sts table;
    table.table = 3;
    table.entries = {{units("Hello"), {}, 100}, {units("a long line of words that wraps"), {}, 200}};
    const std::vector<zvk_formats::sts::SdxEntry> index = {{100, 3, 0, 0}, {200, 3, 0, 1}};
    return text::Strings::create(index, std::move(table));
}

// One layer with hash 0x77 and one text object with id 7, so the override key for it is {0x77, 7}.
// Nothing is held until a test formats the layer.
struct Texts : Scene {
    zvk_vrell::memory::Memory memory;
    std::size_t t = 0;
    Texts() {
        layer(0x77);
        host.strings = two_strings();
        host.assets = assets;
        t = add(Kind::Text, std::nullopt, 0, 7);
        at(t).set_slot(0xBC, 100);
        at(t).set_slot(0xC0, kFont);
    }
    // Goes through text(), so it shows an override where there is one, unlike script_text.
    std::string shown(std::size_t o) {
        const text::Units* u = host.text(o);
        return u ? std::string(u->begin(), u->end()) : "(none)";
    }
};

// script_text must ignore the override set here and give nothing for a missing object, a bad held
// number or missing strings.
TEST(TextObjects, ScriptTextIsTheHeldStringWhateverThePackSays) {
    Texts s;
    const auto script = [&](std::size_t o) {
        const auto u = s.host.script_text(o);
        return u ? std::string(u->begin(), u->end()) : "(none)";
    };
    EXPECT_EQ(script(s.t), "(none)");  // nothing held yet
    s.host.format_texts(s.memory, 0);
    s.host.overrides[{0x77, 7}] = units("Hi");
    EXPECT_EQ(script(s.t), "Hello");
    // The index after the last object added, so the bounds check answers before any slot is read.
    EXPECT_EQ(script(s.t + 1), "(none)");
    s.at(s.t).set_slot(0xC4, 9);  // past the held slots
    EXPECT_EQ(script(s.t), "(none)");
    s.at(s.t).set_slot(0xC4, 1);
    // The slot still says 1, but with no string table there is nothing for it to name.
    s.host.strings.reset();
    EXPECT_EQ(script(s.t), "(none)");
}

// Follows one object through hold, repeat, override, release and bad ids. The test font gives ten
// per unit, so "Hello" is 50 wide and "Hi" is 20.
TEST(TextObjects, OverrideHeldStringAndReformat) {
    Texts s;
    EXPECT_EQ(s.shown(s.t), "(none)");
    s.host.format_texts(s.memory, 0);
    // String slot 0 is stored as 1.
    EXPECT_EQ(s.at(s.t).slot(0xC4), 1u);
    EXPECT_EQ(s.shown(s.t), "Hello");
    EXPECT_EQ(s.at(s.t).slot(0xD4), 50u);
    EXPECT_EQ(s.at(s.t).slot(0xD6), 12u);

    // Twice: the first use goes back before the second hold.
    s.host.reformat(s.memory, s.t);
    // Each call releases one hold and takes one, so the count stays at the 1 that format_texts
    // took.
    s.host.reformat(s.memory, s.t);
    EXPECT_EQ(s.host.strings->slots()[0].holders, 1u);

    // The override shows although the object holds a string, and is measured.
    s.host.overrides[{0x77, 7}] = units("Hi");
    EXPECT_EQ(s.shown(s.t), "Hi");
    s.host.reformat(s.memory, s.t);
    // The size follows the override, while the hold on "Hello" is still renewed below.
    EXPECT_EQ(s.at(s.t).slot(0xD4), 20u);
    EXPECT_EQ(s.host.strings->slots()[0].holders, 1u);

    s.host.release_texts(0);
    EXPECT_EQ(s.at(s.t).slot(0xC4), 0u);
    // The last holder is gone, so the slot has dropped its text.
    EXPECT_FALSE(s.host.strings->slots()[0].text);

    // An id of 0 changes nothing.
    s.at(s.t).set_slot(0xBC, 0);
    // A marker no layout here would give: if it survives, reformat returned before measuring.
    s.at(s.t).set_slot(0xD4, 1);
    s.host.reformat(s.memory, s.t);
    EXPECT_EQ(s.at(s.t).slot(0xD4), 1u);
    // An unknown id leaves it holding nothing, and is tried again.
    s.at(s.t).set_slot(0xBC, 555);
    s.host.reformat(s.memory, s.t);
    EXPECT_EQ(s.at(s.t).slot(0xC4), 0u);
}

TEST(TextObjects, HeldNumbersPastTheSlotsHoldNothing) {
    Texts s;
    s.host.format_texts(s.memory, 0);
    // 3 names slot 2, just past the two strings, and 0xFFFFFFFF is the far end of the range.
    for (std::uint32_t bad : {3u, 0xFFFFFFFFu}) {
        s.at(s.t).set_slot(0xC4, bad);
        EXPECT_EQ(s.shown(s.t), "(none)");
        s.host.release_texts(0);
        // release_texts clears the slot even when its number named no real hold.
        EXPECT_EQ(s.at(s.t).slot(0xC4), 0u);
        s.at(s.t).set_slot(0xC4, bad);
        s.host.reformat(s.memory, s.t);
        // The bad number doesn't stop the object from taking string 0 again.
        EXPECT_EQ(s.at(s.t).slot(0xC4), 1u);
    }
    // Each overwritten number hid a real hold, which nothing gave back.
    EXPECT_EQ(s.host.strings->slots()[0].holders, 3u);
}

// The text sits under mid, which sits under box, so the walk up meets mid first.
TEST(TextObjects, WrapWidthComesFromTheFirstSizedAncestor) {
    Texts s;
    const std::size_t box = s.add(Kind::Null);
    const std::size_t mid = s.add(Kind::Null, box);
    const std::size_t t = s.add(Kind::Text, mid, 0, 8);
    s.at(t).set_slot(0xBC, 200);
    // layout_text needs a held string, so this must run before lay() can return anything.
    s.host.reformat(s.memory, t);
    // Lays out afresh on each call, so changes to the ancestors' flags and widths show at once.
    auto lay = [&] { return s.host.layout_text(t, s.assets->font_, [](std::uint32_t) { return std::nullopt; }); };
    ASSERT_TRUE(lay());
    // The string has 31 units of ten each.
    EXPECT_EQ(lay()->width, 310u);  // one line at 512
    s.at(box).flags = 0x10000;
    s.at(box).width = 100;
    s.at(mid).width = 30;  // not sized: passed over
    EXPECT_LE(lay()->width, 100u);
    EXPECT_GT(lay()->height, 12u);
    // Sized only in Y, yet mid now stops the walk and its width of 30 is used. A single word can
    // be wider than that, so the bound is the longest word, 50, and not 30.
    s.at(mid).flags = 0x20000;
    EXPECT_LE(lay()->width, 50u);  // words of up to five units
}

// A menu whose children have ids 10, 11 and so on, with flag 0x10 on those marked true.
struct Menu : Scene {
    zvk_vrell::memory::Memory memory;
    std::size_t menu = 0;
    std::vector<std::size_t> items;
    explicit Menu(std::vector<bool> selectable) {
        layer();
        menu = add(Kind::Menu);
        for (std::size_t k = 0; k < selectable.size(); ++k) {
            items.push_back(add(Kind::Sprite, menu, 0, static_cast<std::uint32_t>(10 + k)));
            if (selectable[k]) at(items.back()).flags = 0x10;
        }
    }
};

TEST(Menus, ConstructChoosesTheFirstSelectableFromTheStart) {
    Menu m({true, false, false, true});
    // Child 0 is selectable but lies before the start, so it must not be chosen. Child 2 is not
    // selectable, so the choice moves on to 3.
    m.at(m.menu).set_slot(0xC4, 2);
    ASSERT_TRUE(m.host.menu_construct(m.memory, m.menu));
    EXPECT_EQ(m.at(m.menu).slot(0xC4), 3u);
    EXPECT_EQ(m.at(m.menu).slot(0xC0), zvk_vrell::layer::handle(m.items[3]));
    // child_update reports on all four children, including those that were never selected.
    const std::deque<fe::FeEvent> want = {{fe::EventKind::Deselected, 0, 10, 0},
                                          {fe::EventKind::Deselected, 0, 11, 0},
                                          {fe::EventKind::Deselected, 0, 12, 0},
                                          {fe::EventKind::Selected, 0, 13, 0}};
    EXPECT_EQ(m.host.events, want);

    // Nothing selectable from the start: the count, no selection, no events.
    Menu none({true, false, false});
    // The count runs from 1 past children 1 and 2 and stops at 3.
    none.at(none.menu).set_slot(0xC4, 1);
    ASSERT_TRUE(none.host.menu_construct(none.memory, none.menu));
    EXPECT_EQ(none.at(none.menu).slot(0xC4), 3u);
    EXPECT_EQ(none.at(none.menu).slot(0xC0), 0u);
    EXPECT_TRUE(none.host.events.empty());
}

// Child 1 is selectable too, so a result of 2 shows that the start came from memory and not from
// the slot's default.
TEST(Menus, ConstructReadsTheMirrorEntry) {
    Menu m({false, true, true});
    const std::uint32_t addr = *m.memory.alloc(4);
    // The value is read low byte first, so these bytes are 2.
    ASSERT_TRUE(m.memory.write(addr, std::vector<std::uint8_t>{2, 0}));
    m.host.datastore.push_back({0xAAAA, 2, addr, 1, 2});
    m.at(m.menu).set_slot(0xC8, 0xAAAA);
    ASSERT_TRUE(m.host.menu_construct(m.memory, m.menu));
    EXPECT_EQ(m.at(m.menu).slot(0xCC), addr);
    EXPECT_EQ(m.at(m.menu).slot(0xC4), 2u);
    // An entry at unmapped memory fails with its fault.
    m.host.datastore[0].address = 0x10;
    auto r = m.host.menu_construct(m.memory, m.menu);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, zvk_vrell::vm::Error::Kind::Memory);
}

TEST(Menus, SelectQueuesTheChangeAndWritesTheMirror) {
    Menu m({true, true, true});
    const std::uint32_t addr = *m.memory.alloc(4);
    // Sets the address directly, in place of the menu_construct step that takes it from an entry.
    m.at(m.menu).set_slot(0xCC, addr);
    ASSERT_TRUE(m.host.select(m.memory, m.menu, m.items[1]));
    // Nothing was selected before, so there is no Deselected event.
    EXPECT_EQ(m.host.events, (std::deque<fe::FeEvent>{{fe::EventKind::Selected, 0, 11, 0}}));
    EXPECT_EQ(*m.memory.u16(addr), 1u);
    ASSERT_TRUE(m.host.select(m.memory, m.menu, m.items[2]));
    // The first selection queued one event and this one two: child 1 deselected, then child 2
    // selected.
    EXPECT_EQ(m.host.events.size(), 3u);
    EXPECT_EQ(m.host.events[1], (fe::FeEvent{fe::EventKind::Deselected, 0, 11, 0}));
    EXPECT_EQ(*m.memory.u16(addr), 2u);

    // The selected child again: nothing queued, nothing written.
    ASSERT_TRUE(m.memory.write(addr, std::vector<std::uint8_t>{9, 0}));
    ASSERT_TRUE(m.host.select(m.memory, m.menu, m.items[2]));
    EXPECT_EQ(m.host.events.size(), 3u);
    EXPECT_EQ(*m.memory.u16(addr), 9u);

    // A handle of no object: no deselection for it.
    m.host.events.clear();
    // A well-formed handle whose index is past the objects.
    m.at(m.menu).set_slot(0xC0, zvk_vrell::layer::handle(5000));
    ASSERT_TRUE(m.host.select(m.memory, m.menu, m.items[0]));
    EXPECT_EQ(m.host.events, (std::deque<fe::FeEvent>{{fe::EventKind::Selected, 0, 10, 0}}));

    // A mirror address of 0 writes nothing; an unmapped one fails after the change.
    m.at(m.menu).set_slot(0xCC, 0);
    EXPECT_TRUE(m.host.select(m.memory, m.menu, m.items[1]));
    m.at(m.menu).set_slot(0xCC, 0x10);
    EXPECT_FALSE(m.host.select(m.memory, m.menu, m.items[2]));
    // The selection moved although the mirror write failed, since the slot is set first.
    EXPECT_EQ(m.at(m.menu).slot(0xC0), zvk_vrell::layer::handle(m.items[2]));

    m.host.events.clear();
    m.host.child_update(m.menu);
    // One event per child, with the selected child 2 last.
    EXPECT_EQ(m.host.events.size(), 3u);
    EXPECT_EQ(m.host.events[2].kind, fe::EventKind::Selected);
}

}  // namespace

#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

// "five" returns its constant, while "broken" divides 1 by 0, so its call fails and choose gives
// nullopt.
TEST(TextObjects, ResourceChoicesCallTheScriptsExports) {
    zvk_vrell::vm::Vm vm;
    fe::FrontEnd host = fe::FrontEnd::create();
    auto object = zvk_testing::vso::assemble(R"(
.func five
    ENTER 0 0
    CNSTI4 5
    RETI
    END
.func broken
    ENTER 0 0
    CNSTI4 1
    CNSTI4 0
    DIVI
    RETI
    END
)");
    ASSERT_TRUE(object) << object.error();
    const auto script = vm.load("t.vso", object->bytes);
    ASSERT_TRUE(script);
    vm.link(host);
    using zvk_formats::flow::name_hash;
    EXPECT_EQ(host.choose(vm, *script, name_hash("five")), std::optional<std::uint32_t>(5));
    EXPECT_FALSE(host.choose(vm, *script, name_hash("broken")));
    EXPECT_FALSE(host.choose(vm, *script, name_hash("missing")));
    // A script index past those loaded is refused before any export is looked up.
    EXPECT_FALSE(host.choose(vm, 9, name_hash("five")));
}

}  // namespace
