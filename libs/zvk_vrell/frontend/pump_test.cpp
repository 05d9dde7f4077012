// Pad presses and selections reach the objects' handlers, menus move their
// selection, and a pump that handlers keep feeding ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_stage.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_stage::Fn;
using zvk_testing::fe_stage::key;
using zvk_testing::fe_stage::Stage;
using zvk_vrell::layer::handle;
using zvk_vrell::layer::Kind;
using Lines = std::vector<std::string>;

// Each number is how many arguments the function's line prints, so "accept" logs five words after
// its name and "sel" logs just the object's handle.
const Fn kFns[] = {{"accept", 5}, {"back", 5}, {"buttons", 5}, {"sel", 1}, {"desel", 1},
                   {"prev", 4},   {"next", 4}, {"prev_wrapped", 4}, {"next_wrapped", 4}};

// Object flag bits. The two port bits choose which pad an object answers; kSelectable lets a
// menu's selection land on it.
constexpr std::uint32_t kPort0 = 0x80, kPort1 = 0x100, kSelectable = 0x10;
// Positions in a pad's input words, not mask bits. The buttons handler reports a mask instead:
// word 4 shows up there as 1 and word 1 as 20.
constexpr std::size_t kUp = 0, kDown = 1, kAccept = 4;

struct Pads : Stage {
    Pads() : Stage(kFns) { layer(); }
    // A button object of layer `l` answering accept, back and buttons.
    std::size_t button(std::uint32_t flags, std::size_t l = 0) {
        const std::size_t b = add(Kind::Sprite, std::nullopt, l);
        at(b).flags = flags;
        at(b).handlers[5] = key("accept");
        at(b).handlers[6] = key("back");
        at(b).handlers[9] = key("buttons");
        return b;
    }
    // Replaces the pad's whole state, so a word left out of `words` is released, then runs one
    // frame. The returned lines are those logged since the last call, which lets successive
    // presses be compared one step at a time.
    Lines press(std::size_t pad, std::vector<std::size_t> words) {
        host.pads.input[pad] = {};
        for (std::size_t w : words) host.pads.input[pad][w] = 1;
        EXPECT_TRUE(frame());
        return calls();
    }
};

// A handle is 0x20000000 plus 0x40 per object index, so 20000000 is the button on port 0 and
// 20000040 the one on port 1. In a buttons line the third word is the pad, the fourth is 2 for the
// press and 1 for the step after, and the last is the button mask.
TEST(Pump, AcceptAnswersTheReleaseOnTheObjectsPorts) {
    Pads s;
    s.button(kPort0);
    s.button(kPort1);
    EXPECT_EQ(s.press(0, {kAccept}), (Lines{"buttons 20000000 1 0 2 1"}));
    // The accept handler answers on the second step, not on the press itself, even though the
    // input word is still 1.
    EXPECT_EQ(s.press(0, {kAccept}), (Lines{"buttons 20000000 1 0 1 1", "accept 20000000 2 0 1 0"}));
    // Holding the button for a third step adds nothing.
    EXPECT_EQ(s.press(0, {kAccept}), Lines{});
    // Pad 1 reaches the object of port 1 only.
    EXPECT_EQ(s.press(1, {7}), (Lines{"buttons 20000040 1 1 2 2"}));
    // Word 7 runs back in place of accept, again one step after the press.
    EXPECT_EQ(s.press(1, {}), (Lines{"buttons 20000040 1 1 1 2", "back 20000040 3 1 1 0"}));
    EXPECT_TRUE(s.host.events.empty());
}

TEST(Pump, ObjectsThatTakeNoInput) {
    struct Case {
        std::string name;
        std::uint32_t flags;
        bool blocked = false;
        bool inactive = false;
    };
    const std::vector<Case> cases = {
        {"no port", 0},
        {"selected entry without a port", 0x20},
        {"out of play", kPort0 | 0x8},
        {"no button input", kPort0 | 0x1},
        {"input-blocked layer", kPort0, true},
        {"inactive layer", kPort0, false, true},
    };
    for (const Case& c : cases) {
        // A fresh stage per case keeps button state and layer settings from leaking into the next
        // one.
        Pads s;
        s.button(c.flags);
        s.host.input_blocks = {c.blocked};
        s.host.layers[0].active = !c.inactive;
        // Both the press and the step after it must stay silent, since accept would only show up
        // in the second.
        EXPECT_EQ(s.press(0, {kAccept}), Lines{}) << c.name;
        EXPECT_EQ(s.press(0, {}), Lines{}) << c.name;
    }
}

TEST(Pump, AClosedGateHidesTheNextStepsPresses) {
    Pads s;
    s.button(kPort0);
    s.host.input_gate = 0;  // as General_ToggleInputOnOff(0) leaves it
    EXPECT_EQ(s.press(0, {kAccept}), Lines{});
    // The gate closes for one step only: the frame opens it again.
    EXPECT_EQ(s.host.input_gate, 1);
    // The button went down behind the gate, so still holding it is no new press, and no late
    // accept follows.
    EXPECT_EQ(s.press(0, {kAccept}), Lines{});
    // A button that goes down after the gate has opened is reported at once. Accept is let go in
    // this same step and leaves no line.
    EXPECT_EQ(s.press(0, {kDown}), (Lines{"buttons 20000000 1 0 2 20"}));
}

// A vertical menu of A, B (not selectable) and C, the selection on A.
struct Menu : Pads {
    std::size_t menu = 0, a = 0, b = 0, c = 0;
    Menu() {
        menu = add(Kind::Menu);
        at(menu).flags = kPort0;
        // The menu is object 0, so A, B and C become objects 1, 2 and 3 with handles 20000040,
        // 20000080 and 200000c0, and ids 11, 12 and 13.
        for (std::size_t* e : {&a, &b, &c}) {
            *e = add(Kind::Sprite, menu, 0, static_cast<std::uint32_t>(10 + host.objects.size()));
            at(*e).flags = e == &b ? 0 : kSelectable;
            at(*e).handlers[3] = key("sel");
            at(*e).handlers[4] = key("desel");
        }
        // Slot 0xC0 holds the selected child's handle, not its index. The four slots after it name
        // the menu's own handlers, with separate ones for moves that wrap.
        at(menu).set_slot(0xC0, handle(a));
        at(menu).set_slot(0xD0, key("prev_wrapped"));
        at(menu).set_slot(0xD4, key("next_wrapped"));
        at(menu).set_slot(0xD8, key("prev"));
        at(menu).set_slot(0xDC, key("next"));
    }
    std::size_t selected() { return fe::handle_index(at(menu).slot(0xC0)); }
};

TEST(Pump, MenusSkipUnselectableEntriesAndWrapOnlyWhenAsked) {
    Menu m;
    // The last two words are the old and the new selection: from A (20000040) straight to C
    // (200000c0), past B. The menu's handler runs first, then the old entry's, then the new one's.
    EXPECT_EQ(m.press(0, {kDown}), (Lines{"next 20000000 20000000 20000040 200000c0", "desel 20000040", "sel 200000c0"}));
    EXPECT_EQ(m.selected(), m.c);
    EXPECT_EQ(m.at(m.c).flags & 0x20, 0x20u);
    EXPECT_EQ(m.at(m.a).flags & 0x20, 0u);
    // Down has to be let go between moves, or the next press would count as holding it.
    m.press(0, {});
    // C is the last entry and wrapping is off, so nothing is called and the selection stays.
    EXPECT_EQ(m.press(0, {kDown}), Lines{});
    EXPECT_EQ(m.selected(), m.c);
    m.press(0, {});

    // Style bit 0x4 turns wrapping on: down from C now reaches A.
    m.at(m.menu).set_slot(0xBC, 0x4);
    EXPECT_EQ(m.press(0, {kDown}), (Lines{"next_wrapped 20000000 20000000 200000c0 20000040", "desel 200000c0",
                                          "sel 20000040"}));
    m.press(0, {});
    EXPECT_EQ(m.press(0, {kUp}), (Lines{"prev_wrapped 20000000 20000000 20000040 200000c0", "desel 20000040",
                                        "sel 200000c0"}));
    m.press(0, {});
    // Moving up from C to A skips B without passing an end, so the plain handler runs even with
    // wrapping on.
    EXPECT_EQ(m.press(0, {kUp}), (Lines{"prev 20000000 20000000 200000c0 20000040", "desel 200000c0", "sel 20000040"}));
}

TEST(Pump, MenusThatDoNotNavigate) {
    struct Case {
        std::string name;
        std::uint32_t style;
        std::vector<std::size_t> words;
    };
    const std::vector<Case> cases = {
        {"no navigation", 0x2, {kDown}},
        {"horizontal menu, down", 0x1, {kDown}},
        {"left and right are not up and down", 0x0, {3}},
    };
    for (const Case& c : cases) {
        Menu m;
        m.at(m.menu).set_slot(0xBC, c.style);
        m.at(m.menu).handlers[9] = key("buttons");
        const Lines got = m.press(0, c.words);
        // The one line is the menu's own buttons handler, which shows that the press arrived and
        // only the move was refused.
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_TRUE(got[0].starts_with("buttons 20000000 1 0 2")) << c.name;
        EXPECT_EQ(m.selected(), m.a) << c.name;
    }
    // Right on a horizontal menu moves.
    Menu h;
    h.at(h.menu).set_slot(0xBC, 0x1);
    EXPECT_EQ(h.press(0, {3}).front(), "next 20000000 20000000 20000040 200000c0");
}

TEST(Pump, SelectionEventsReachEveryLiveLayerAndTheFirstErrorIsKept) {
    Pads s;
    s.layer(0x2222);
    // Both objects carry id 7, so one event finds a target in each layer. The one in layer 0 names
    // a function that no script has.
    for (std::size_t l : {0, 1}) {
        const std::size_t o = s.add(Kind::Sprite, std::nullopt, l, 7);
        s.at(o).flags = kSelectable;
        s.at(o).handlers[3] = l == 0 ? 0x0BADF00D : key("sel");
    }
    s.host.events.push_back({fe::EventKind::Selected, 0, 7, 0});
    s.host.events.push_back({fe::EventKind::Selected, 0, 7, 0});
    // Each event fails in layer 0, yet layer 1 still gets both, hence two sel lines beside the
    // error.
    auto r = s.host.pump(s.vm);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "no function with hash 0x0badf00d");
    EXPECT_EQ(s.calls(), (Lines{"sel 20000040", "sel 20000040"}));
    // The selected flag is set on object 0 although its handler could not be called.
    EXPECT_EQ(s.at(0).flags & 0x20, 0x20u);
}

// Handlers that announce the menu (object 0) again: `force` quietly,
// `loud_force` after a line, so that its deliveries can be counted.
const std::string kForce = R"(
.func force
    ENTER 0 8
    CNSTI4 536870912
    ARGI
    ADDRG @LayerObj_Menu_ForceChildUpdate
    CALLV
    RETV
    END
.func loud_force
    ENTER 0 8
    ADDRG fmt_desel
    ARGP
    ADDRF 0
    INDIRI4
    ARGI
    ADDRG @VRELL_Printf
    CALLV
    CNSTI4 536870912
    ARGI
    ADDRG @LayerObj_Menu_ForceChildUpdate
    CALLV
    RETV
    END
)";

// A menu whose selectable children (ids 1 up) run `handler` when selected,
// and when deselected too with `both`; the first is selected and all are
// announced.
struct Reannouncing : Stage {
    Reannouncing(std::uint32_t children, std::string_view handler, bool both) : Stage(kFns, kForce) {
        layer();
        // The menu must be the first object added: the scripts pass its handle as the constant
        // 536870912, which is 0x20000000.
        const std::size_t menu = add(Kind::Menu);
        for (std::uint32_t id = 1; id <= children; ++id) {
            const std::size_t c = add(Kind::Sprite, menu, 0, id);
            at(c).flags = kSelectable;
            at(c).handlers[3] = key(handler);
            if (both) at(c).handlers[4] = key(handler);
        }
        at(menu).set_slot(0xC0, handle(1));
        host.child_update(menu);
    }
};

TEST(Pump, AHandlerThatKeepsReannouncingItsMenuEndsThePump) {
    // With one child each delivery queues exactly one new event, so the queue never grows and only
    // the count of events handled can end the pump.
    Reannouncing s(1, "force", false);
    auto r = s.host.pump(s.vm);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "native: more than 65536 events in one pump");
    EXPECT_TRUE(s.host.events.empty());
    // The next frame runs as usual.
    s.at(1).handlers[3] = key("sel");
    // The failed pump left the queue empty, so just this one announcement is delivered.
    s.host.child_update(0);
    EXPECT_TRUE(s.frame());
    EXPECT_EQ(s.calls(), Lines{"sel 20000040"});
    // A bad handle asks nothing.
    EXPECT_EQ(s.host.call(s.vm, key("LayerObj_Menu_ForceChildUpdate"), std::vector<std::uint32_t>{0x20000001}, 0), 0u);
    EXPECT_TRUE(s.host.events.empty());
}

// Each of eight children answers its event by announcing the whole menu
// again: the queue grows by seven per delivery, and the pump ends once it
// holds more than the cap, long before that many deliveries.
TEST(Pump, AQueueThatHandlersGrowPastTheCapEndsThePump) {
    Reannouncing s(8, "loud_force", true);
    auto r = s.host.pump(s.vm);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "native: more than 65536 events in one pump");
    EXPECT_TRUE(s.host.events.empty());
    // Each delivery prints one line, so the messages count deliveries. Starting from 8 events and
    // growing by 7 each time, the queue passes 65536 after about 9360 of them, between the bounds
    // of 8192 and 16384.
    const std::uint64_t deliveries = s.host.messages_added();
    EXPECT_GT(deliveries, fe::kMaxPumpEvents / 8);
    EXPECT_LT(deliveries, fe::kMaxPumpEvents / 4);
}

TEST(Pump, AFullQueueOfTheCapIsDeliveredWhole) {
    Pads s;
    const std::size_t o = s.add(Kind::Sprite, std::nullopt, 0, 5);
    s.at(o).flags = kSelectable;
    s.at(o).handlers[4] = key("desel");
    // One event less than the cap, all for id 99, which no object has; the event for id 5 then
    // fills the queue exactly.
    for (std::size_t i = 0; i + 1 < fe::kMaxPumpEvents; ++i) s.host.events.push_back({fe::EventKind::Selected, 0, 99, 0});
    s.host.events.push_back({fe::EventKind::Selected, 0, 5, 0});
    EXPECT_TRUE(s.host.pump(s.vm));
    // The flag can only come from the last event, so the whole queue was worked through.
    EXPECT_EQ(s.at(o).flags & 0x20, 0x20u);
    EXPECT_TRUE(s.host.events.empty());
}

}  // namespace
