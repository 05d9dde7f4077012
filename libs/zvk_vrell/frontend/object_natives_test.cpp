// The layer-object natives, each called from a script of its own on a host
// holding a small built layer: a case gives the native's words and lists
// the result and every field and slot the call changes; everything else
// must be as it was.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "testing/fe_every_kind.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace vm = zvk_vrell::vm;
namespace layer = zvk_vrell::layer;
using namespace zvk_testing::every_kind;
using zvk_formats::flow::name_hash;
using Words = std::vector<std::uint32_t>;

// Runs layer-object natives through generated VM scripts and compares whole hosts as text.
// call_source turns a native's name and words into a script function, and Stage assembles it with
// the callbacks and the layer, loads and links it, and builds the host. run_cases makes two such
// stages for a case, applies the setup to both, runs the script on the first only, applies the
// expected changes to the second and compares their dumps. VM memory, played clips and puppet
// callback slots are not in the dump, so the tests that care about them read them directly. Floats
// travel as raw bits through f, objects as handles through h.
std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Script 0's sections: 16 bytes of bss, and the lit that opens with a
// particle description of the words 1 to 19.
constexpr std::uint32_t kOut = 0x10900000, kLit = 0x10D00000;

// Only the words given are passed, and many cases rely on a native reading 0 for each one left
// off. Words are written as signed decimals, so 0xFFFFFFFF goes in as -1 and arrives with the same
// bits.
std::string call_source(std::string_view native, const Words& words) {
    // The second number of ENTER is the room for outgoing arguments, four bytes a word: a call
    // with three words needs 12. The callbacks below follow the same count, 20 for five arguments
    // and 4 for one.
    std::string s = fmt::format(".func run\n    ENTER 0 {}\n", 4 * words.size());
    for (std::uint32_t w : words) s += fmt::format("    CNSTI4 {}\n    ARGI\n", static_cast<std::int32_t>(w));
    // CALLI and RETI hand the native's integer back as the value of the run. Setters are called
    // the same way, so their result of 0 is checked too.
    s += fmt::format("    ADDRG @{}\n    CALLI\n    RETI\n    END\n", native);
    return s;
}

// The slider's callbacks: one that reports its words, one that fails.
constexpr std::string_view kCallbacks = R"(
.func moved
    ENTER 0 20
    ADDRG format
    ARGP
    ADDRF 0
    INDIRI4
    ARGI
    ADDRF 4
    INDIRI4
    ARGI
    ADDRF 8
    INDIRI4
    ARGI
    ADDRF 12
    INDIRI4
    ARGI
    ADDRG @VRELL_Printf
    CALLV
    RETV
    END
.func failing
    ENTER 0 4
    CNSTI4 1
    ARGI
    ADDRG @LayerObj_SetX
    CALLV
    RETV
    END
.bss
    .space 16
)";

// The 19 words must stay first: they take bytes 0 to 75 of the lit, and PuppetNatives finds the
// strings after them by fixed offsets from kLit. Changing the count of words or the length of a
// string moves those offsets.
std::string lit_source() {
    std::string s = ".lit\n";
    for (int k = 1; k <= 19; ++k) s += fmt::format(".word {}\n", k);
    // The format has 17 characters and a closing zero, so "Wave" starts at 76 + 18 = 94; it takes
    // 5 bytes, which puts odd at 76 + 23 = 99. Byte 0xFF occurs in no valid UTF-8, so odd is a
    // name that cannot be decoded as it stands.
    s += "format: .string \"moved %x %d %x %d\"\nname: .string \"Wave\"\nodd: .byte 0x57\n.byte 0xFF\n.byte 0\n";
    return s;
}

// One script on a host of its own. The words are fixed when the script is assembled, but the host
// and the VM memory stay open to edits between construction and run, and later runs see what
// earlier ones left behind.
struct Stage {
    vm::Vm vm;
    fe::FrontEnd host = fe::FrontEnd::create();
    std::uint32_t script = 0;

    Stage(std::string_view native, const Words& words) {
        // lit_source comes before layer_source so that its words open the lit section at kLit; the
        // other way round, that address would no longer name the particle description.
        auto object = zvk_testing::vso::assemble(call_source(native, words) + std::string(kCallbacks) +
                                                 lit_source() + layer_source());
        if (!object) {
            // The fatal assertions of GoogleTest return from the function they stand in and cannot
            // be used in a constructor, so a failed step is recorded by hand and the rest of the
            // set-up is left out. The host then has no built layer.
            ADD_FAILURE() << object.error();
            return;
        }
        auto index = vm.load("stage.vso", object->bytes);
        if (!index) {
            ADD_FAILURE() << index.error().text();
            return;
        }
        script = *index;
        vm.link(host);
        // The builder gets the script's index and the assembled bytes as well as the VM, so it has
        // to follow the load that gives the index. A failed build is only recorded here, and the
        // test goes on.
        EXPECT_TRUE(build(host, vm, script, object->bytes));
    }
    // Can be called again on the same stage: the second call repeats the same native with the same
    // words on the state the first one left, as the KillAction test does three times.
    vm::Result<std::uint32_t> run() { return vm.execute(host, script, name_hash("run"), {}); }
    // Gives a reference into the host's own list, so tests edit the live object and see later
    // changes through it. It would dangle if the list of objects grew. The index is not checked.
    layer::Object& at(std::size_t i) { return host.objects[i]; }
};

// Everything a layer-object native may change, one line per record.
std::string dump(const fe::FrontEnd& h) {
    // State is compared as text rather than field by field. A NaN therefore equals another NaN, -0
    // differs from 0, and a failure shows the lines that differ. A field added to the host is not
    // compared until it is printed here.
    std::string s;
    auto out = std::back_inserter(s);
    for (std::size_t i = 0; i < h.objects.size(); ++i) {
        const layer::Object& o = h.objects[i];
        // A root prints its parent as -1, since 0 is the index of a real object, the menu.
        fmt::format_to(out, "object {}: kind {} id {} layer {} parent {} children [{}]\n", i, o.kind, o.id, o.layer,
                       o.parent ? static_cast<long>(*o.parent) : -1L, fmt::join(o.children, " "));
        fmt::format_to(out, "  position [{}] colour [{}] rotation [{}] size {}x{} flags {:#x} extra {:#x}\n",
                       fmt::join(o.position, " "), fmt::join(o.colour, " "), fmt::join(o.rotation, " "), o.width,
                       o.height, o.flags, o.extra);
        for (const auto& [n, v] : o.slots.items()) fmt::format_to(out, "  slot {:#x} = {:#x}\n", n, v);
        // Actions are printed in list order, so one added at the wrong end shows up as a
        // difference, and so does an elapsed count that does not start where a new action's does.
        for (const layer::Action& a : o.actions)
            fmt::format_to(out, "  action kind {} options [{}] params [{:#x}] id {} elapsed {} frames {} from [{}] to [{}] callback {:#x}\n",
                           a.kind, fmt::join(a.options, " "), fmt::join(a.params, " "), a.id, a.elapsed, a.frames,
                           fmt::join(a.from, " "), fmt::join(a.to, " "), a.done_callback);
    }
    for (std::size_t l = 0; l < h.layers.size(); ++l) {
        const auto& w = h.layers[l].wipe;
        // Only the presence of wipe data is printed, not which wipe it is: swapping one playing
        // wipe for another would not show here.
        fmt::format_to(out, "layer {}: roots [{}] active {} wipe {} frame {} of {} callback {:#x} reverse {}\n", l,
                       fmt::join(h.layers[l].roots, " "), h.layers[l].active, w.data ? "playing" : "none", w.frame,
                       w.frames, w.callback, w.reverse);
        for (const auto& x : w.watchers)
            fmt::format_to(out, "  watcher object {} key {:#x} threshold {} direction {} once {}\n", x.object, x.key,
                           x.threshold, x.direction, x.once);
    }
    fmt::format_to(out, "input blocks [{}]\n", fmt::join(h.input_blocks, " "));
    for (const fe::FeEvent& e : h.events)
        fmt::format_to(out, "event {} port {} value {} mask {:#x}\n", static_cast<int>(e.kind), e.port, e.value, e.mask);
    // The fade, its target and its rate and the look-at point are all that is compared of a
    // puppet. Clips in its channels and entries in its callback slots need checks of their own.
    for (const auto& [i, p] : h.puppets)
        fmt::format_to(out, "puppet {}: fade {} target {} rate {} look {} at [{}]\n", i, p.character.fade,
                       p.character.fade_target, p.character.fade_rate, p.look_at, fmt::join(p.point, " "));
    for (const std::string& m : h.messages) fmt::format_to(out, "message {}\n", m);
    return s;
}

using Edit = std::function<void(fe::FrontEnd&)>;

// Built from positional braces, so the order of the fields is part of how each table is read:
// native, words, result, changes, setup, error. The defaults let a case stop early; {h(Sprite)}
// with 0 and nothing more means the call answers 0 and changes nothing.
struct Case {
    std::string native;
    Words words;
    std::uint32_t result = 0;
    Edit changes = {};   // what the call changes; none: nothing
    Edit setup = {};     // before the call, on both hosts
    std::string error = {};  // the run's error text instead of a result
};

// Calls each case on its own host and compares the whole state with an
// untouched host that got the listed changes.
void run_cases(const std::vector<Case>& cases) {
    // A failed ASSERT below leaves the whole function, so the cases after it in the same table do
    // not run.
    for (const Case& c : cases) {
        // Names the native and its words in each failure message, since all the cases of a table
        // fail at the same lines.
        SCOPED_TRACE(fmt::format("{}({:#x})", c.native, fmt::join(c.words, ", ")));
        Stage got(c.native, c.words), want(c.native, c.words);
        // The setup goes to both hosts so that it never counts as a difference. It runs before the
        // changes, which may therefore build on it, as the extents case does when it measures an
        // object that the setup sized.
        if (c.setup) {
            c.setup(got.host);
            c.setup(want.host);
        }
        auto r = got.run();
        // An empty error text means the run must succeed. With an error text the result field is
        // ignored, but the changes are still compared: a slider whose callback fails must keep its
        // new position.
        if (c.error.empty()) {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(*r, c.result);
        } else {
            EXPECT_EQ(r ? "(ok)" : r.error().text(), c.error);
        }
        // The script of the second host is never run; it only receives the edits listed in the
        // case.
        if (c.changes) c.changes(want.host);
        EXPECT_EQ(dump(got.host), dump(want.host));
    }
}

// The word a script holds for the object at index i. Setting bit 0 or bit 1 of it, as some cases
// do, gives a word that names no object, while h(Count) is well formed but lies past the last
// object.
std::uint32_t h(std::size_t i) { return handle(i); }

// Ties the named indices to what the builder really makes. If the layer source and the names drift
// apart, this fails first, and the tables below would be testing the wrong objects.
TEST(ObjectStage, BuildsOneObjectOfEachKind) {
    Stage s("LayerObj_GetX", {});
    const std::vector<std::uint8_t> kinds = {layer::Kind::Menu,     layer::Kind::Text,      layer::Kind::Text,
                                             layer::Kind::Text,     layer::Kind::Sprite,    layer::Kind::Sprite,
                                             layer::Kind::Slider,   layer::Kind::AnimatedSprite,
                                             layer::Kind::Puppet,   layer::Kind::Particles, layer::Kind::Model,
                                             layer::Kind::Camera,   layer::Kind::Card,      layer::Kind::PageMenu,
                                             layer::Kind::Sprite};
    // The sizes have to match before the loop, which would otherwise index past the end of the
    // host's objects.
    ASSERT_EQ(s.host.objects.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(s.at(i).kind, kinds[i]) << i;
    EXPECT_EQ(s.at(Menu).children, (std::vector<std::size_t>{ItemA, ItemB, ItemC}));
    EXPECT_EQ(s.at(ItemC).children, std::vector<std::size_t>{Grandchild});
    // Other is the only object checked to be on the second layer. Cases use it to show that a
    // native acts on the layer of the object it is given, not on the first one.
    EXPECT_EQ(s.at(Other).layer, 1u);
    EXPECT_EQ(s.at(Sprite).user_data.size(), 2u);
    EXPECT_TRUE(s.host.puppets.contains(Puppet));
}

// Strict natives fail with the handle messages, the lenient ones answer 0,
// two have texts of their own; none changes anything.
TEST(ObjectNatives, BadHandlesChangeNothing) {
    // A native in neither this set nor the map below is held to be lenient and must answer 0. A
    // new native that fails on a bad handle has to be listed here, or this test reports its error.
    const std::set<std::string_view> strict = {
        "LayerObj_SetX", "LayerObj_SetY", "LayerObj_SetZ", "LayerObj_SetW", "LayerObj_SetH", "LayerObj_SetPosition",
        "LayerObj_SetRGBA", "LayerObj_SetR", "LayerObj_SetG", "LayerObj_SetB", "LayerObj_SetA", "LayerObj_SetRot",
        "LayerObj_SetRotX", "LayerObj_SetRotY", "LayerObj_SetRotZ", "LayerObj_AddAction_Alpha",
        "LayerObj_AddAction_Colour", "LayerObj_AddAction_Position", "LayerObj_AddAction_Timer",
        "LayerObj_AddAction_Size", "LayerObj_Sprite_AddAction_Animate", "LayerObj_Model_AddAction_Spline",
        "LayerObj_SkyhoopCard_AddAction_Spline", "LayerObj_Camera_AddAction_Spline",
        "LayerObj_Sprite_AddAction_Spline", "LayerObj_Puppet_AddAction_Spline",
        "LayerObj_Puppet_AddAction_RelativeSpline", "LayerObj_ActivateWipe", "LayerObj_DeleteWipeWatcher",
        "LayerObj_Text_SetStringID", "LayerObj_Text_SetStringIDWithIndex", "LayerObj_Text_ForceReformatting",
        "LayerObj_Text_SetEffectFlag", "LayerObj_Text_ResetEffectFlag", "LayerObj_Menu_SetStartSelectionIndex",
        "LayerObj_Sprite_SetResourceID", "LayerObj_AnimatedSprite_SetResourceID",
        "LayerObj_AnimatedSprite_SetFrame", "LayerObj_AnimatedSprite_ResetAnimation",
        "LayerObj_AnimatedSprite_GotoLabel", "LayerObj_Model_SetResource", "LayerObj_Model_SetRotationMode",
        "LayerObj_SkyhoopCard_SetRotationMode", "LayerObj_Camera_SetInterest", "LayerObj_Camera_SetFocusInterest",
        "LayerObj_Particle_SetDesc"};
    // These two answer with the same text for both kinds of bad word, so their entries hold a
    // fixed message without the handle.
    const std::map<std::string_view, std::string_view> own = {
        {"LayerObj_GetCalculatedExtents", "GetCalculatedExtents: no object"},
        {"LayerObj_AddWipeWatcher", "AddWipeWatcher: no object"}};
    std::size_t names = 0;
    for (std::string_view name : fe::native_names) {
        if (!name.starts_with("LayerObj_")) continue;
        ++names;
        // None answers "not in this build yet".
        ASSERT_NE(fe::FrontEnd::create().natives.at(name_hash(name)).handler, nullptr) << name;
        // Two ways to be bad: a word with bit 0 set, which is no handle at all, and a well-formed
        // handle for an index three past the count. Strict natives tell them apart in their
        // message.
        for (const auto& [word, says] : std::vector<std::pair<std::uint32_t, std::string>>{
                 {h(Sprite) | 1, fmt::format("{:#x} is not an object", h(Sprite) | 1)},
                 {h(Count + 3), fmt::format("no object {}", Count + 3)}}) {
            SCOPED_TRACE(fmt::format("{} {:#x}", name, word));
            // Every other word names something real: a readable description,
            // a selectable child, the registered wipe, a length address.
            const Words words = {word, name == "LayerObj_Particle_SetDesc" ? kLit : h(ItemA),
                                 name == "LayerObj_GetUserParam" ? kOut : kWipe, 1, 1, 1, 1};
            // Both hosts are fresh for every word, so a change made by one native cannot hide in
            // the next comparison.
            Stage got(name, words), want(name, words);
            auto r = got.run();
            if (strict.contains(name)) {
                EXPECT_EQ(r ? "(ok)" : r.error().text(), fmt::format("native: {}: {}", name, says));
            } else if (own.contains(name)) {
                EXPECT_EQ(r ? "(ok)" : r.error().text(), fmt::format("native: {}: {}", name, own.at(name)));
            } else {
                // A failed run is turned into 0xDEADBEEF so that it cannot pass for the expected
                // 0, and its error text is printed with the mismatch.
                EXPECT_EQ(r ? *r : 0xDEADBEEF, 0u) << (r ? "" : r.error().text());
            }
            EXPECT_EQ(dump(got.host), dump(want.host));
        }
    }
    // Pins how many names start with the prefix. Adding or dropping a native breaks this until the
    // lists above have been looked at again.
    EXPECT_EQ(names, 87u);
}

TEST(ObjectNatives, PlacementAndAppearance) {
    // Sizes are given as floats and kept in 16 bits. The fraction is cut, so 3.9 gives 3, and only
    // the low half is kept: -1 gives 65535 and 70000 gives 70000 - 65536 = 4464. NaN gives 0,
    // shown from a starting width of 100 so that the 0 is a real change.
    const auto width = [](std::uint16_t w) { return [w](fe::FrontEnd& x) { x.objects[Sprite].width = w; }; };
    // Gives the fourth position component a value of its own, which tells the setters apart:
    // SetPosition puts it back to 0, while SetX leaves the 9 in place.
    const Edit w_set = [](fe::FrontEnd& x) { x.objects[Sprite].position[3] = 9.0f; };
    // The layer starts out blocked so that leaving off the second word, which reads as 0, is seen
    // to lift the block.
    const Edit blocked = [](fe::FrontEnd& x) { x.input_blocks[0] = true; };
    // An omitted word is a real 0, not "leave as it is": SetRGBA with only a handle clears all
    // four colour components, and SetRot with two angles sets the third to 0. SetInputBlock acts
    // on the layer of its object, so Other changes entry 1. Its word 0x101 has a low byte of 1 and
    // blocks, 0x100 has a low byte of 0 and does not.
    run_cases({
        {"LayerObj_SetW", {h(Sprite), f(3.9f)}, 0, width(3)},
        {"LayerObj_SetW", {h(Sprite), f(-1.0f)}, 0, width(65535)},
        {"LayerObj_SetW", {h(Sprite), f(kNaN)}, 0, width(0), width(100)},
        {"LayerObj_SetW", {h(Sprite), f(70000.0f)}, 0, width(4464)},
        {"LayerObj_SetH", {h(Sprite), f(1e20f)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].height = 65535; }},
        {"LayerObj_GetW", {h(Sprite)}, 65535, {}, width(65535)},
        {"LayerObj_GetH", {h(Sprite)}, 0},
        {"LayerObj_GetX", {h(Count)}, 0},
        {"LayerObj_SetPosition", {h(Sprite), f(1), f(2), f(3)}, 0,
         [](fe::FrontEnd& x) { x.objects[Sprite].position = {1, 2, 3, 0}; }, w_set},
        {"LayerObj_SetX", {h(Sprite), f(5)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].position[0] = 5; }, w_set},
        {"LayerObj_SetZ", {h(Sprite), f(-2)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].position[2] = -2; }},
        {"LayerObj_GetY", {h(Sprite)}, f(2.5f), {}, [](fe::FrontEnd& x) { x.objects[Sprite].position[1] = 2.5f; }},
        {"LayerObj_SetRGBA", {h(Sprite)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].colour = {0, 0, 0, 0}; }},
        {"LayerObj_SetRGBA", {h(Sprite), f(0.1f), f(0.2f), f(0.3f), f(0.4f)}, 0,
         [](fe::FrontEnd& x) { x.objects[Sprite].colour = {0.1f, 0.2f, 0.3f, 0.4f}; }},
        {"LayerObj_SetA", {h(Sprite), f(0.5f)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].colour[3] = 0.5f; }},
        {"LayerObj_SetG", {h(Sprite), f(0.5f)}, 0, [](fe::FrontEnd& x) { x.objects[Sprite].colour[1] = 0.5f; }},
        {"LayerObj_SetRot", {h(Model), f(1), f(2)}, 0,
         [](fe::FrontEnd& x) { x.objects[Model].rotation = {1, 2, 0}; }},
        {"LayerObj_SetRotY", {h(Model), f(4)}, 0, [](fe::FrontEnd& x) { x.objects[Model].rotation[1] = 4; }},
        {"LayerObj_GetRotZ", {h(Model)}, f(7), {}, [](fe::FrontEnd& x) { x.objects[Model].rotation[2] = 7; }},
        {"LayerObj_SetInputBlock", {h(Other), 0x101}, 0, [](fe::FrontEnd& x) { x.input_blocks[1] = true; }},
        // Only the low byte counts.
        {"LayerObj_SetInputBlock", {h(Sprite), 0x100}, 0, {}},
        {"LayerObj_SetInputBlock", {h(Sprite)}, 0, [](fe::FrontEnd& x) { x.input_blocks[0] = false; }, blocked},
    });
}

TEST(ObjectNatives, Flags) {
    // The list is captured by value because the returned edit is called long after the helper's
    // arguments are gone.
    const auto add = [](std::vector<std::size_t> to, std::uint32_t mask) {
        return [to, mask](fe::FrontEnd& x) {
            for (std::size_t i : to) x.objects[i].flags |= mask;
        };
    };
    // The third word decides whether the call goes down the tree, and only its low byte counts: 1
    // reaches the items and the grandchild, 0x200 stays on the menu. Clearing 0x10 through the
    // tree leaves ItemA with no flags at all, which agrees with the 0x10 that GetFlags reads from
    // it. An omitted mask is 0 and changes nothing.
    run_cases({
        {"LayerObj_SetFlag", {h(Menu), 0x100, 1}, 0, add({Menu, ItemA, ItemB, ItemC, Grandchild}, 0x100)},
        {"LayerObj_SetFlag", {h(Menu), 0x100}, 0, add({Menu}, 0x100)},
        {"LayerObj_SetFlag", {h(Menu), 0x100, 0x200}, 0, add({Menu}, 0x100)},
        {"LayerObj_SetFlag", {h(Menu)}, 0, {}},
        {"LayerObj_ResetFlag", {h(Menu), 0x10, 1}, 0,
         [](fe::FrontEnd& x) { x.objects[ItemA].flags = x.objects[ItemC].flags = 0; }},
        {"LayerObj_ResetFlag", {h(ItemA)}, 0, {}},
        {"LayerObj_GetFlags", {h(ItemA)}, 0x10},
    });
}

TEST(ObjectNatives, TreeAndQueries) {
    // A pack took the slider out of its layer; a script still holds it.
    const Edit removed = [](fe::FrontEnd& x) { std::erase(x.layers[0].roots, Slider); };
    // Child indices keep 16 bits: 0x10000 becomes 0 and finds ItemA, 0xFFFF finds nothing. The
    // sibling is the next entry in the parent's children or, for a root, in the layer's roots; the
    // last has none, and a root taken out of the list has none either. GetObject searches the
    // layer of its first object, so id 6 gives Sprite from ItemA but Other from Other. An omitted
    // id is 0 and can match an object whose id is 0.
    run_cases({
        {"LayerObj_GetChildObject", {h(Menu), 0xFFFF}, 0},
        {"LayerObj_GetChildObject", {h(Menu), 0x10000}, h(ItemA)},
        {"LayerObj_GetChildObject", {h(Menu), 2}, h(ItemC)},
        {"LayerObj_GetChildObject", {h(Menu), 3}, 0},
        {"LayerObj_GetChildCount", {h(Menu)}, 3},
        {"LayerObj_GetSiblingObject", {h(ItemA)}, h(ItemB)},
        {"LayerObj_GetSiblingObject", {h(ItemC)}, 0},
        {"LayerObj_GetSiblingObject", {h(Menu)}, h(Sprite)},
        {"LayerObj_GetSiblingObject", {h(Pages)}, 0},
        {"LayerObj_GetSiblingObject", {h(Slider)}, 0, {}, removed},
        {"LayerObj_GetSiblingObject", {h(Sprite)}, h(Strip), {}, removed},
        {"LayerObj_GetParentObject", {h(Grandchild)}, h(ItemC)},
        {"LayerObj_GetParentObject", {h(Sprite)}, 0},
        {"LayerObj_GetObject", {h(ItemA), 6}, h(Sprite)},
        {"LayerObj_GetObject", {h(Other), 6}, h(Other)},
        {"LayerObj_GetObject", {h(Other), 5}, 0},
        {"LayerObj_GetObject", {h(Sprite)}, h(ItemB), {}, [](fe::FrontEnd& x) { x.objects[ItemB].id = 0; }},
        {"LayerObj_GetObject", {h(Sprite), 9}, h(Puppet)},
        {"LayerObj_GetObjectID", {h(Camera)}, 12},
        {"LayerObj_GetUserParam", {}, 0},
        {"LayerObj_GetUserParam", {h(Sprite), 8}, 0},
    });
}

TEST(ObjectNatives, UserParamWritesItsLength) {
    Stage s("LayerObj_GetUserParam", {h(Sprite), kUserTag, kOut});
    // The address is taken from the built object before the run. The native must return that same
    // address, write the length in bytes to kOut and leave the data readable in place.
    const std::uint32_t first = s.at(Sprite).user_data[0].addr;
    EXPECT_EQ(s.run(), first);
    EXPECT_EQ(*s.vm.memory.u32(kOut), 8u);
    EXPECT_EQ(*s.vm.memory.u32(first + 4), 0xA2u);

    // A bad handle still writes 0; an unmapped address fails.
    Stage bad("LayerObj_GetUserParam", {h(Sprite) | 2, kUserTag, kOut});
    // The word is filled with 5 first, since fresh bss would already hold 0 and could not show
    // that the native wrote it.
    ASSERT_TRUE(bad.vm.memory.write_u32(kOut, 5));
    EXPECT_EQ(bad.run(), 0u);
    EXPECT_EQ(*bad.vm.memory.u32(kOut), 0u);
    // Here the handle and the tag are good, so the fault can only come from writing the length. An
    // address left off reads as 0 and does not fail, as the GetUserParam cases in the table above
    // show.
    Stage fault("LayerObj_GetUserParam", {h(Sprite), kUserTag, 0x10});
    auto r = fault.run();
    EXPECT_EQ(r ? "(ok)" : r.error().text(), "access to unmapped memory at 0x00000010 (4 bytes)");
}

TEST(ObjectNatives, CalculatedExtents) {
    // A 10 by 10 object with scale factors in slots 0x108 and 0x10C: 10 * 1.27 = 12.7 is cut to 12
    // and 10 * 3.02 = 30.2 to 30. The native writes both, and its own result is the second, 30.
    const Edit sized = [](fe::FrontEnd& x) {
        layer::Object& o = x.objects[Strip];
        o.flags |= 0x10000;
        o.width = o.height = 10;
        o.set_slot_f32(0x108, 1.27f);
        o.set_slot_f32(0x10C, 3.02f);
    };
    // The measured positions and extents the walk records.
    const Edit measured = [](fe::FrontEnd& x) { x.measure(Strip, {0, 0, 0}, zvk_vrell::draw::NoAssets{}); };
    // The call also stores its measurements in the host, so the expected host is measured too. In
    // the failing case the setup still applies, but nothing is measured.
    run_cases({
        {"LayerObj_GetCalculatedExtents", {h(Strip), kOut, kOut + 4}, 30, measured, sized},
        {"LayerObj_GetCalculatedExtents", {h(Strip) + 1, kOut, kOut + 4}, 0, {}, sized,
         "native: LayerObj_GetCalculatedExtents: GetCalculatedExtents: no object"},
    });
    // Repeats the good call to look at the two words in VM memory, which the dump does not cover.
    Stage s("LayerObj_GetCalculatedExtents", {h(Strip), kOut, kOut + 4});
    sized(s.host);
    EXPECT_EQ(s.run(), 30u);
    EXPECT_EQ(*s.vm.memory.u32(kOut), 12u);
    EXPECT_EQ(*s.vm.memory.u32(kOut + 4), 30u);

    // Out of the i32 range both words are 0x80000000; a bad second address
    // fails after the first write.
    Stage huge("LayerObj_GetCalculatedExtents", {h(Strip), kOut, 0x10});
    sized(huge.host);
    // 10 * 1e30 is far outside the i32 range. The second address is unmapped, so the run ends in
    // an error, and the value found at kOut shows that the first write came before it.
    huge.at(Strip).set_slot_f32(0x108, 1e30f);
    auto r = huge.run();
    EXPECT_EQ(r ? "(ok)" : r.error().text(), "access to unmapped memory at 0x00000010 (4 bytes)");
    EXPECT_EQ(*huge.vm.memory.u32(kOut), 0x80000000u);
}

// Builds an expected action in the order the cases read best: kind, id, length in frames, start,
// end, callback. The elapsed count is left at its default, since an action just added has not been
// stepped.
layer::Action action(std::uint8_t kind, std::uint32_t id, std::uint32_t frames, std::array<float, 4> from,
                     std::array<float, 4> to, std::uint32_t callback, std::array<std::uint8_t, 3> options = {},
                     std::array<std::uint32_t, 3> params = {}) {
    layer::Action a;
    a.kind = kind;
    a.options = options;
    a.params = params;
    a.id = id;
    a.frames = frames;
    a.from = from;
    a.to = to;
    a.done_callback = callback;
    return a;
}

// Appends at the end, where the natives put a new action, and sets flags only for the natives that
// raise one. The action is captured by value, so the edit can be kept in a table.
Edit adds(std::size_t object, layer::Action a, std::uint32_t flags = 0) {
    return [=](fe::FrontEnd& x) {
        x.objects[object].actions.push_back(a);
        x.objects[object].flags |= flags;
    };
}

// Runs a first and then b. The order matters wherever both append to one list, as with the
// Deselected and Selected events of a menu.
Edit both(Edit a, Edit b) {
    return [=](fe::FrontEnd& x) {
        a(x);
        b(x);
    };
}

TEST(ObjectNatives, Actions) {
    // Every component has a value of its own, so an action that records its start from the wrong
    // field is caught: a fade of alpha must start from 0.4, the fourth colour component, and a
    // size action from 100 and 40.
    const Edit sized = [](fe::FrontEnd& x) {
        x.objects[Sprite].width = 100;
        x.objects[Sprite].height = 40;
        x.objects[Sprite].position = {1, 2, 3, 4};
        x.objects[Sprite].colour = {0.1f, 0.2f, 0.3f, 0.4f};
    };
    // Starting a spline also writes a slot of the object. For the model it is the one
    // SetRotationMode writes, set to 1; the card's 0xD8 is treated alike, and the camera's 0xBC,
    // which SetInterest fills, goes to 0.
    const Edit spline_model = [](fe::FrontEnd& x) { x.objects[Model].set_slot(0xD4, 1); };
    const Edit spline_puppet = [](fe::FrontEnd& x) { x.objects[Puppet].set_slot(0x130, 1); };
    // Lengths come in milliseconds and are kept as frames at 24 a second: 1000 gives 24, 500 gives
    // 12, while 1 and -5 both give 0. Size words keep 16 bits, so 0x10020 becomes 32. The spline
    // natives share kind 5 and differ in the first option, 0 for the model up to 5 for the
    // relative puppet spline. That last one takes its callback from the seventh word, not the
    // sixth: 0x55 alone leaves it 0, and a following 0x66 is kept. Killing an id that no action
    // has changes nothing.
    run_cases({
        {"LayerObj_AddAction_Alpha", {h(Sprite), 5, f(0.5f), 1000, 0x99}, 0,
         adds(Sprite, action(0, 5, 24, {0.4f, 0, 0, 0}, {0.5f, 0, 0, 0}, 0x99)), sized},
        {"LayerObj_AddAction_Alpha", {h(Sprite), 5, f(0.5f), 1}, 0,
         adds(Sprite, action(0, 5, 0, {1, 0, 0, 0}, {0.5f, 0, 0, 0}, 0))},
        {"LayerObj_AddAction_Alpha", {h(Sprite), 5, f(0.5f), static_cast<std::uint32_t>(-5)}, 0,
         adds(Sprite, action(0, 5, 0, {1, 0, 0, 0}, {0.5f, 0, 0, 0}, 0))},
        {"LayerObj_AddAction_Colour", {h(Sprite), 1, f(0.5f), f(0.6f), f(0.7f), 500, 3}, 0,
         adds(Sprite, action(1, 1, 12, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0}, 3)), sized},
        {"LayerObj_AddAction_Position", {h(Sprite), 1, f(5), f(6), f(7), 2000}, 0,
         adds(Sprite, action(2, 1, 48, {1, 2, 3, 4}, {5, 6, 7, 0}, 0)), sized},
        // Sized from now on; the target's words are cut to 16 bits.
        {"LayerObj_AddAction_Size", {h(Sprite), 2, 0x10020}, 0,
         adds(Sprite, action(3, 2, 0, {100, 40, 0, 0}, {32, 0, 0, 0}, 0), 0x10000), sized},
        {"LayerObj_AddAction_Timer", {h(Sprite), 4, 2, 1000, 7}, 0,
         adds(Sprite, action(4, 4, 24, {2, 0, 0, 0}, {}, 7))},
        {"LayerObj_AddAction_Timer", {h(Sprite), 4, static_cast<std::uint32_t>(-3)}, 0,
         adds(Sprite, action(4, 4, 0, {-3, 0, 0, 0}, {}, 0))},
        {"LayerObj_Sprite_AddAction_Animate", {h(Strip), 6, 8, 1, 0x101, 1000, 9}, 0,
         adds(Strip, action(6, 6, 24, {}, {}, 9, {1, 0, 0}, {8, 0xFFFFFFFF, static_cast<std::uint32_t>(-999)}))},
        {"LayerObj_Sprite_AddAction_Animate", {h(Strip), 6, 8}, 0,
         adds(Strip, action(6, 6, 0, {}, {}, 0, {0, 0, 0}, {8, 1, static_cast<std::uint32_t>(-999)}))},
        {"LayerObj_Model_AddAction_Spline", {h(Model), 3, 1000, kLit, 4, 0x55}, 0,
         both(spline_model, adds(Model, action(5, 3, 24, {}, {}, 0x55, {0, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_SkyhoopCard_AddAction_Spline", {h(Card), 3, 1000, kLit, 4, 0x55}, 0,
         both([](fe::FrontEnd& x) { x.objects[Card].set_slot(0xD8, 1); },
              adds(Card, action(5, 3, 24, {}, {}, 0x55, {1, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_Camera_AddAction_Spline", {h(Camera), 3, 1000, kLit, 4, 0x55}, 0,
         both([](fe::FrontEnd& x) { x.objects[Camera].set_slot(0xBC, 0); },
              adds(Camera, action(5, 3, 24, {}, {}, 0x55, {2, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_Sprite_AddAction_Spline", {h(Sprite), 3, 1000, kLit, 4, 0x55, 1}, 0,
         adds(Sprite, action(5, 3, 24, {}, {}, 0x55, {3, 1, 0}, {kLit, 4, 0}))},
        {"LayerObj_Puppet_AddAction_Spline", {h(Puppet), 3, 1000, kLit, 4, 0x55}, 0,
         both(spline_puppet, adds(Puppet, action(5, 3, 24, {}, {}, 0x55, {4, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_Puppet_AddAction_RelativeSpline", {h(Puppet), 3, 1000, kLit, 4, 0x55}, 0,
         both(spline_puppet, adds(Puppet, action(5, 3, 24, {}, {}, 0, {5, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_Puppet_AddAction_RelativeSpline", {h(Puppet), 3, 1000, kLit, 4, 0x55, 0x66}, 0,
         both(spline_puppet, adds(Puppet, action(5, 3, 24, {}, {}, 0x66, {5, 0, 0}, {kLit, 4, 0})))},
        {"LayerObj_KillAction", {h(Sprite), 9}, 0, {}, adds(Sprite, action(0, 3, 10, {}, {0.5f}, 0x99))},
    });
}

// Two actions of one id go one per call, each leaving its end state; no
// callback is raised. A size action killed at once leaves the size flag.
TEST(ObjectNatives, KillActionEndsOneActionPerCall) {
    // Two actions with id 3 lie on either side of one with id 8, so the test sees which one goes
    // first and that the other id is passed over.
    Stage s("LayerObj_KillAction", {h(Sprite), 3});
    layer::Object& o = s.at(Sprite);
    o.actions.push_back(action(0, 3, 10, {1}, {0.25f}, 0x99));
    o.actions.push_back(action(4, 8, 10, {2}, {}, 0x99));
    o.actions.push_back(action(2, 3, 10, {}, {5, 6, 7, 0}, 0x99));
    // Set to 1 so that the end state is seen to reach the fourth component as well: killing the
    // move must bring it back to 0.
    o.position[3] = 1;
    ASSERT_EQ(s.run(), 0u);
    // The size is checked fatally because the lines below index the list.
    ASSERT_EQ(o.actions.size(), 2u);
    EXPECT_EQ(o.colour[3], 0.25f);
    // The second action with id 3 must still be waiting: its target of 5 may not have reached the
    // position yet.
    EXPECT_EQ(o.position[0], 0.0f);
    EXPECT_EQ(o.actions[0].id, 8u);
    ASSERT_EQ(s.run(), 0u);
    ASSERT_EQ(o.actions.size(), 1u);
    EXPECT_EQ(o.position, (std::array<float, 4>{5, 6, 7, 0}));
    // No action with id 3 is left, so the third call finds nothing and the timer with id 8 stays.
    ASSERT_EQ(s.run(), 0u);
    EXPECT_EQ(o.actions.size(), 1u);
    EXPECT_TRUE(s.host.messages.empty());
    EXPECT_TRUE(s.host.events.empty());

    Stage size("LayerObj_AddAction_Size", {h(Sprite), 2, 64, 32});
    // Adding the action does not resize the object, so the width is 100 until the kill applies the
    // target of 64.
    size.at(Sprite).width = 100;
    ASSERT_EQ(size.run(), 0u);
    // The script of this stage only adds the action, so the kill is called straight through the
    // host on the same state.
    EXPECT_EQ(size.host.call(size.vm, name_hash("LayerObj_KillAction"), Words{h(Sprite), 2}, 0), 0u);
    EXPECT_TRUE(size.at(Sprite).actions.empty());
    EXPECT_EQ(size.at(Sprite).flags & 0x10000, 0x10000u);
    EXPECT_EQ(size.at(Sprite).width, 64);
    EXPECT_EQ(size.at(Sprite).height, 32);
}

TEST(ObjectNatives, Wipes) {
    // Activation starts at frame 0 whatever was playing. Fields not given in the call are reset as
    // well, which the case with only two words shows: no frames, no callback, not reversed.
    const auto wipe = [](std::uint32_t frames, std::uint32_t callback, bool reverse) {
        return [=](fe::FrontEnd& x) {
            auto& w = x.layers[0].wipe;
            w.data = x.wipes[kWipe];
            w.frame = 0;
            w.frames = frames;
            w.callback = callback;
            w.reverse = reverse;
        };
    };
    // Only the sign of the direction is kept: -7 gives -1, 7 gives 1 and an omitted word gives 0.
    // The watcher goes on the layer of its object, here the second one.
    const auto watcher = [](std::int32_t direction, bool once) {
        return [=](fe::FrontEnd& x) {
            x.layers[1].wipe.watchers.push_back({Other, 0x61, 0.25f, direction, once});
        };
    };
    // Takes the wipe data away first, so that the call is seen to put it there; the dump tells
    // only playing from none.
    const Edit stopped = [](fe::FrontEnd& x) { x.layers[0].wipe.data.reset(); };
    // An unregistered key answers 1 and leaves the layer as it was, a registered one answers 0. In
    // the third case 0x201 has a low byte of 1, so the wipe is reversed, and 1000 milliseconds
    // give 24 frames. ItemC is deep in the menu, but the wipe belongs to its layer.
    run_cases({
        {"LayerObj_ActivateWipe", {h(Sprite), 0x78, 1, 1000, 5}, 1, {}},
        {"LayerObj_ActivateWipe", {h(Sprite), kWipe}, 0, wipe(0, 0, false), stopped},
        {"LayerObj_ActivateWipe", {h(ItemC), kWipe, 0x201, 1000, 5}, 0, wipe(24, 5, true)},
        {"LayerObj_AddWipeWatcher", {h(Other), 0x61, f(0.25f), static_cast<std::uint32_t>(-7), 1}, 0,
         watcher(-1, true)},
        {"LayerObj_AddWipeWatcher", {h(Other), 0x61, f(0.25f), 7}, 0, watcher(1, false)},
        {"LayerObj_AddWipeWatcher", {h(Other), 0x61, f(0.25f)}, 0, watcher(0, false)},
        // A's layer's first watcher of the key goes, although it watches B.
        {"LayerObj_DeleteWipeWatcher", {h(ItemA), kWatcherKey}, 0,
         [](fe::FrontEnd& x) { x.layers[0].wipe.watchers.erase(x.layers[0].wipe.watchers.begin()); },
         [](fe::FrontEnd& x) { x.layers[0].wipe.watchers.push_back({Model, kWatcherKey, 0.0f, 0, true}); }},
        {"LayerObj_DeleteWipeWatcher", {h(Other), kWatcherKey}, 0, {}},
    });
}

TEST(ObjectNatives, Texts) {
    const auto slot = [](std::size_t o, std::uint16_t n, std::uint32_t v) {
        return [=](fe::FrontEnd& x) { x.objects[o].set_slot(n, v); };
    };
    // The effect flags are a mask in slot 0xC8 that is merged, not replaced: 0x5 with 0x3 set
    // becomes 0x7, and resetting all bits leaves 0. A mask left off is 0 and changes nothing. The
    // sprite cases show that an object of another kind is accepted without an error.
    run_cases({
        {"LayerObj_Text_SetStringID", {h(ItemA), 0x51}, 0, slot(ItemA, 0xBC, 0x51)},
        {"LayerObj_Text_SetStringIDWithIndex", {h(ItemA), 0x51, 3}, 0,
         both(slot(ItemA, 0xBC, 0x51), slot(ItemA, 0xE8, 3))},
        {"LayerObj_Text_ForceReformatting", {h(ItemA)}, 0, {}},
        {"LayerObj_Text_GetStringID", {h(ItemB)}, 0x52, {}, slot(ItemB, 0xBC, 0x52)},
        {"LayerObj_Text_SetEffectFlag", {h(ItemA), 0x3}, 0, slot(ItemA, 0xC8, 0x7), slot(ItemA, 0xC8, 0x5)},
        {"LayerObj_Text_ResetEffectFlag", {h(ItemA), 0xFFFFFFFF}, 0, slot(ItemA, 0xC8, 0), slot(ItemA, 0xC8, 0x5)},
        {"LayerObj_Text_ResetEffectFlag", {h(ItemA)}, 0, {}, slot(ItemA, 0xC8, 0x5)},
        {"LayerObj_Text_ResetEffectFlag", {h(Sprite)}, 0, {}},
        {"LayerObj_Text_SetEffectFlag", {h(Sprite)}, 0, {}},
    });
}

TEST(ObjectNatives, Menus) {
    // A successful selection does two things: the menu keeps the child's handle, and a Selected
    // event carries the child's id, not its handle or index.
    const auto selects = [](std::size_t child) {
        return [=](fe::FrontEnd& x) {
            x.objects[Menu].set_slot(0xC0, h(child));
            x.events.push_back({fe::EventKind::Selected, 0, x.objects[child].id, 0});
        };
    };
    const Edit on_a = [](fe::FrontEnd& x) { x.objects[Menu].set_slot(0xC0, h(ItemA)); };
    // Answer 1 means the child cannot be chosen: it is no direct child of the menu, its index is
    // out of range, or it is ItemB, which cannot be selected. An object that is no plain menu
    // answers 0 and does nothing, Pages included. Choosing the current item again answers 0
    // without events; moving from A to C raises Deselected before Selected. Indices keep 16 bits,
    // so 0x10002 is 2.
    run_cases({
        {"LayerObj_Menu_SetCurrentSelection", {h(Pages), h(ItemA)}, 0, {}},
        {"LayerObj_Menu_SetCurrentSelection", {h(Sprite), h(ItemA)}, 0, {}},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(Sprite)}, 1, {}},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(Grandchild)}, 1, {}},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(ItemB)}, 1, {}, on_a},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(ItemC)}, 0, selects(ItemC)},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(ItemC)}, 0,
         both([](fe::FrontEnd& x) { x.events.push_back({fe::EventKind::Deselected, 0, 2, 0}); }, selects(ItemC)),
         on_a},
        {"LayerObj_Menu_SetCurrentSelection", {h(Menu), h(ItemA)}, 0, {}, on_a},
        {"LayerObj_Menu_SetCurrentSelectionIndex", {h(Menu), 0xFFFF}, 1, {}},
        {"LayerObj_Menu_SetCurrentSelectionIndex", {h(Menu), 3}, 1, {}},
        {"LayerObj_Menu_SetCurrentSelectionIndex", {h(Menu), 1}, 1, {}},
        {"LayerObj_Menu_SetCurrentSelectionIndex", {h(Menu), 0x10002}, 0, selects(ItemC)},
        {"LayerObj_Menu_SetCurrentSelectionIndex", {h(Pages), 0}, 0, {}},
        {"LayerObj_Menu_SetStartSelectionIndex", {h(Menu), 0x12345}, 0,
         [](fe::FrontEnd& x) { x.objects[Menu].set_slot(0xC4, 0x2345); }},
        {"LayerObj_Menu_GetCurrentSelection", {h(Menu)}, h(ItemA), {}, on_a},
        {"LayerObj_Menu_GetCurrentSelectionIndex", {h(Menu)}, 2, {},
         [](fe::FrontEnd& x) { x.objects[Menu].set_slot(0xC0, h(ItemC)); }},
        {"LayerObj_Menu_GetCurrentSelectionIndex", {h(Sprite)}, 0, {}},
    });
}

TEST(ObjectNatives, Sliders) {
    const auto position = [](std::uint32_t p) {
        return [=](fe::FrontEnd& x) { x.objects[Slider].set_slot(0xC8, p); };
    };
    // Slot 0xE4 holds the hash of the function to call and slot 0xCC a word handed on to it. The
    // captured h is that hash and hides the handle helper inside the lambda.
    const auto callback = [](std::string_view name) {
        return [h = name_hash(name)](fe::FrontEnd& x) {
            x.objects[Slider].set_slot(0xE4, h);
            x.objects[Slider].set_slot(0xCC, 0xAB);
        };
    };
    // A zero in slot 0xC0 must not break the calculation; the position ends at 0 instead.
    const Edit flat = [](fe::FrontEnd& x) { x.objects[Slider].set_slot_f32(0xC0, 0.0f); };
    const Edit none = [](fe::FrontEnd& x) { x.objects[Slider].set_slot(0xC4, 0); };
    // On an inactive layer the position still moves, but the callback is not called, so no message
    // is expected.
    const Edit inactive = [](fe::FrontEnd& x) { x.layers[0].active = false; };
    // What the callback prints from its four arguments: the slider's handle, the new position 2,
    // the word 0xAB from slot 0xCC, and 0.
    const std::string moved = fmt::format("moved {:x} 2 ab 0", h(Slider));
    // The value is counted in quarters with the rest cut off: 0.5 gives 2, 0.99 gives 3 and 1.0
    // gives 4. Results are held between 0 and 4, but NaN and 3e38, which overflows, give 0 rather
    // than 4. With slot 0xC4 at 0 the position becomes 0xFFFFFFFF, one below zero. The position is
    // stored before the callback runs, so it stays changed when the callback fails or does not
    // exist.
    run_cases({
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(2)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(1.0f)}, 0, position(4)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(2.0f)}, 0, position(4)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(-1.0f)}, 0, position(0)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.99f)}, 0, position(3)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(kNaN)}, 0, position(0)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(3e38f)}, 0, position(0)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(0), flat},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(0xFFFFFFFF), none},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0,
         both(position(2), [=](fe::FrontEnd& x) { x.messages.push_back(moved); }), callback("moved")},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(2), both(callback("moved"), inactive)},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(2), callback("failing"),
         "native: LayerObj_SetX: 0x1 is not an object"},
        {"LayerObj_Slider_SetValue", {h(Slider), f(0.5f)}, 0, position(2), callback("absent"),
         fmt::format("no function with hash {:#010x}", name_hash("absent"))},
    });
}

TEST(ObjectNatives, SpritesModelsCamerasCardsParticles) {
    const auto slots = [](std::size_t o, std::vector<std::pair<std::uint16_t, std::uint32_t>> vs) {
        return [=](fe::FrontEnd& x) {
            for (const auto& [n, v] : vs) x.objects[o].set_slot(n, v);
        };
    };
    Edit desc = [](fe::FrontEnd& x) {
        // The 19 words of the description, 1 to 19, go to slots 0xC0 to 0xC0 + 4 * 18 = 0x108 in
        // order.
        for (std::uint16_t k = 0; k < 19; ++k) x.objects[Particles].set_slot(static_cast<std::uint16_t>(0xC0 + 4 * k), k + 1u);
        // The native also raises slot 0x110, past the copied words; the slot between, 0x10C, is
        // left alone.
        x.objects[Particles].set_slot(0x110, 1);
    };
    // SetFrame keeps the low byte, so 300 gives 44. SetResourceID restarts the strip only for a
    // positive third word: 12 is stored and slots 0xC8 and 0xEC go to 0, while 0 and -2 leave both
    // as they were. ResetAnimation copies slot 0xCC into 0xD0, which gives 0 on a plain sprite.
    // Labels and rotation modes count by their low byte: 0x102 is label 2 and 0x200 is mode 0.
    // Label 3 does not exist, so nothing moves.
    run_cases({
        {"LayerObj_Sprite_SetResourceID", {h(Sprite), 0x1234}, 0, slots(Sprite, {{0xBC, 0x1234}})},
        {"LayerObj_Sprite_GetResourceID", {h(ItemA)}, 0x51, {}, slots(ItemA, {{0xBC, 0x51}})},
        {"LayerObj_AnimatedSprite_SetFrame", {h(Strip), 300}, 0, slots(Strip, {{0xC8, 44}})},
        {"LayerObj_AnimatedSprite_SetResourceID", {h(Strip), 0x99, 0}, 0, slots(Strip, {{0xC0, 0x99}}),
         slots(Strip, {{0xC8, 5}, {0xEC, 2}})},
        {"LayerObj_AnimatedSprite_SetResourceID", {h(Strip), 0x99, 0xFFFFFFFE}, 0, slots(Strip, {{0xC0, 0x99}})},
        {"LayerObj_AnimatedSprite_SetResourceID", {h(Strip), 0x99, 12}, 0,
         slots(Strip, {{0xC0, 0x99}, {0xC4, 12}, {0xC8, 0}, {0xEC, 0}}), slots(Strip, {{0xC8, 5}, {0xEC, 2}})},
        {"LayerObj_AnimatedSprite_GetResourceID", {h(Strip)}, 0x98, {}, slots(Strip, {{0xC0, 0x98}})},
        {"LayerObj_AnimatedSprite_ResetAnimation", {h(Strip)}, 0, slots(Strip, {{0xD0, 1}, {0xD4, 0}}),
         slots(Strip, {{0xCC, 1}, {0xD0, 3}, {0xD4, 9}})},
        {"LayerObj_AnimatedSprite_ResetAnimation", {h(Sprite)}, 0, slots(Sprite, {{0xD0, 0}, {0xD4, 0}})},
        // Label 2's place, then one frame of the program from there.
        {"LayerObj_AnimatedSprite_GotoLabel", {h(Strip), 0x102}, 0, slots(Strip, {{0xC8, 7}, {0xD0, 3}}),
         slots(Strip, {{0xE0, 2}})},
        {"LayerObj_AnimatedSprite_GotoLabel", {h(Strip), 3}, 0, {}, slots(Strip, {{0xE0, 2}})},
        {"LayerObj_Model_SetResource", {h(Model), 0x77}, 0, slots(Model, {{0xBC, 0x77}})},
        {"LayerObj_Model_SetRotationMode", {h(Model), 0x101}, 0, slots(Model, {{0xD4, 1}})},
        {"LayerObj_SkyhoopCard_SetRotationMode", {h(Card), 0x200}, 0, slots(Card, {{0xD8, 0}})},
        {"LayerObj_Camera_SetInterest", {h(Camera), h(Puppet)}, 0, slots(Camera, {{0xBC, h(Puppet)}})},
        {"LayerObj_Camera_SetFocusInterest", {h(Camera), h(Model)}, 0, slots(Camera, {{0xC0, h(Model)}})},
        {"LayerObj_Particle_SetDesc", {h(Particles), kLit}, 0, desc},
        // The words are read before the handle is tested.
        {"LayerObj_Particle_SetDesc", {h(Particles) | 1, 0x10}, 0, {}, {},
         "access to unmapped memory at 0x00000010 (4 bytes)"},
    });
    // A description that runs off the end of the bss fails and changes nothing.
    Stage tail("LayerObj_Particle_SetDesc", {h(Particles), kOut + 8});
    // The description needs 76 bytes and only 8 of the bss are left from here, so part of the read
    // succeeds before it fails.
    Stage want("LayerObj_Particle_SetDesc", {h(Particles), kOut + 8});
    auto r = tail.run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, vm::Error::Kind::Memory);
    // The first two words are readable, so the fault must lie at or after the end of the bss; how
    // the read is split up is left open.
    EXPECT_GE(r.error().fault.addr, kOut + 16);
    EXPECT_EQ(dump(tail.host), dump(want.host));
}

// The flags each member of the family hands to the puppet, as the played
// clip's entry keeps them.
std::vector<std::uint32_t> played_flags(const fe::FrontEnd& host) {
    // Collects the entries of all layers and channels, so a clip that is played twice or on an
    // unexpected channel changes the length of the list. Only the low three flag bits are kept.
    std::vector<std::uint32_t> out;
    for (const auto& l : host.puppets.at(Puppet).character.control.state.layers)
        for (const auto& c : l.channels)
            for (const auto& e : c.entries) out.push_back(e.flags & 0x7);
    return out;
}

TEST(PuppetNatives, PlayAnimFlags) {
    // 76 bytes of words and the 18 bytes of the format string lie before it.
    const std::uint32_t name = kLit + 4 * 19 + 18;  // "Wave"
    const std::uint32_t none = 0x12345678;        // absent mode
    // Without a mode word the count decides: 1 gives flags 0, while 0 and 2 give 1. A mode of -1
    // does the same. Otherwise the mode wins over the count: 1 gives 4, 2 gives 1, and 0 or an
    // unknown value such as 9 gives 0. The mode's place differs between natives, the fifth word in
    // PlayAnimFlags but the sixth in PlayAnimCBFlags, after the callback. Leaving it off reads as
    // 0, not -1, so PlayAnimFlags with count 2 gives 0.
    const std::vector<std::tuple<std::string_view, Words, std::uint32_t>> cases = {
        {"LayerObj_Puppet_PlayAnim", {h(Puppet), name, 1}, 0},
        {"LayerObj_Puppet_PlayAnim", {h(Puppet), name, 0}, 1},
        {"LayerObj_Puppet_PlayAnim", {h(Puppet), name, 2}, 1},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 1, 0, static_cast<std::uint32_t>(-1)}, 0},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 2, 0, static_cast<std::uint32_t>(-1)}, 1},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 1, 0, 1}, 4},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 1, 0, 2}, 1},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 2, 0, 0}, 0},
        {"LayerObj_Puppet_PlayAnimFlags", {h(Puppet), name, 2, 0}, 0},
        {"LayerObj_Puppet_PlayAnimCB", {h(Puppet), name, 2, 0, 0x99}, 1},
        {"LayerObj_Puppet_PlayAnimCBFlags", {h(Puppet), name, 2, 0, 0x99, 1}, 4},
        {"LayerObj_Puppet_PlayAnimCBFlags", {h(Puppet), name, 2, 0, 0x99, 9}, 0},
        {"LayerObj_Puppet_PlayAnimCBID", {h(Puppet), name, 2, 0, 0x99}, 0},
        {"LayerObj_Puppet_PlayAnimCBID", {h(Puppet), name, 2, 0, 0x99, 1, 2}, 1},
        {"LayerObj_Puppet_PlayAnimOverlay", {h(Puppet), name, 2, 0, 1}, 0},
        {"LayerObj_Puppet_PlayAnimOverlayCB", {h(Puppet), name, 1, 0, 0x99, 1, 1}, 4},
    };
    (void)none;
    for (const auto& [native, words, flags] : cases) {
        SCOPED_TRACE(fmt::format("{}({:#x})", native, fmt::join(words, ", ")));
        Stage s(native, words);
        // Nothing may be playing before the call, so the single entry found afterwards is the one
        // this native started.
        ASSERT_EQ(played_flags(s.host), std::vector<std::uint32_t>{});
        auto r = s.run();
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, 0u);
        EXPECT_EQ(played_flags(s.host), std::vector<std::uint32_t>{flags});
    }
}

TEST(PuppetNatives, CallbacksNamesAndObjectsWithoutPuppets) {
    // A callback in slot 1 waits for its clip under the name played.
    Stage cb("LayerObj_Puppet_PlayAnimCBID", {h(Puppet), kLit + 4 * 19 + 18, 3, 0, 0x99, 1});
    ASSERT_TRUE(cb.run());
    // The sixth word, 1, picks the slot. The dump leaves the callback slots out, so this is where
    // the name, function and count are checked.
    const auto& slot = cb.host.puppets.at(Puppet).callbacks[1];
    EXPECT_EQ(slot.name, "Wave");
    EXPECT_EQ(slot.function, 0x99u);
    EXPECT_EQ(slot.count, 3);

    // Bytes that are no UTF-8 reach the puppet as U+FFFD: no clip has that name.
    Stage odd("LayerObj_Puppet_PlayAnimCB", {h(Puppet), kLit + 4 * 19 + 23, 1, 0, 0x99});
    // An unknown name is no error: the run succeeds and simply nothing is played.
    ASSERT_TRUE(odd.run());
    EXPECT_EQ(played_flags(odd.host), std::vector<std::uint32_t>{});

    // The puppet is looked up before the name is read, so address 0x10 does no harm on a sprite or
    // with a bad handle but fails on the real puppet. The fade natives only set target and rate;
    // the fade itself must stay as it was until the next step.
    run_cases({
        // No puppet: the name is never read.
        {"LayerObj_Puppet_PlayAnim", {h(Sprite), 0x10, 1}, 0, {}},
        {"LayerObj_Puppet_PlayAnimOverlayCB", {h(Puppet) + 2, 0x10}, 0, {}},
        {"LayerObj_Puppet_PlayAnim", {h(Puppet), 0x10, 1}, 0, {}, {},
         "access to unmapped memory at 0x00000010 (1 bytes)"},
        {"LayerObj_Puppet_LookAtPosition", {h(Puppet), f(1), f(2), f(3)}, 0,
         [](fe::FrontEnd& x) {
             x.puppets.at(Puppet).look_at = 1;
             x.puppets.at(Puppet).point = {1, 2, 3};
         }},
        {"LayerObj_Puppet_LookAtPosition", {h(Model), f(1), f(2), f(3)}, 0, {}},
        {"LayerObj_Puppet_FadeDownSecondaryAnims", {h(Puppet), f(2.0f)}, 0,
         [](fe::FrontEnd& x) {
             // The rate is one over the seconds with the sign of the direction: 2 seconds down
             // gives -0.5, and 4 seconds up gives 0.25.
             x.puppets.at(Puppet).character.fade_target = 0.0f;
             x.puppets.at(Puppet).character.fade_rate = -0.5f;
         }},
        {"LayerObj_Puppet_FadeUpSecondaryAnims", {h(Puppet), f(4.0f)}, 0,
         [](fe::FrontEnd& x) {
             x.puppets.at(Puppet).character.fade_target = 1.0f;
             x.puppets.at(Puppet).character.fade_rate = 0.25f;
         }},
        {"LayerObj_Puppet_FadeUpSecondaryAnims", {h(Puppet)}, 0,
         [](fe::FrontEnd& x) {
             // With the seconds left off the length is 0 and one over it is infinity, which the
             // step has to cope with.
             x.puppets.at(Puppet).character.fade_target = 1.0f;
             x.puppets.at(Puppet).character.fade_rate = std::numeric_limits<float>::infinity();
         }},
        {"LayerObj_Puppet_FadeDownSecondaryAnims", {h(Sprite), f(2.0f)}, 0, {}},
    });
}

// A fade of no length, of either sign, or of no number reaches its target
// on the next step, and the weight stays a number.
TEST(PuppetNatives, FadesOfNoLengthReachTheirTargetAtOnce) {
    // Minus zero is the awkward one: one over it is minus infinity, which would push the fade away
    // from its target. The last row is an ordinary fade for comparison: 0.5 a second over one step
    // of 41.67 milliseconds takes the weight from 1 to about 0.979.
    for (const auto& [native, from, seconds, to] : std::vector<std::tuple<std::string_view, float, float, float>>{
             {"LayerObj_Puppet_FadeDownSecondaryAnims", 1.0f, kNaN, 0.0f},
             {"LayerObj_Puppet_FadeDownSecondaryAnims", 1.0f, -0.0f, 0.0f},
             {"LayerObj_Puppet_FadeUpSecondaryAnims", 0.0f, kNaN, 1.0f},
             {"LayerObj_Puppet_FadeUpSecondaryAnims", 0.0f, -0.0f, 1.0f},
             {"LayerObj_Puppet_FadeDownSecondaryAnims", 1.0f, 2.0f, 1.0f - 0.5f * 41.666668f * 0.001f},
         }) {
        SCOPED_TRACE(fmt::format("{} {}", native, seconds));
        Stage s(native, {h(Puppet), f(seconds)});
        auto& ch = s.host.puppets.at(Puppet).character;
        ch.fade = from;
        // The target starts equal to the fade, so no other fade is under way and all movement
        // comes from the call.
        ch.fade_target = from;
        ASSERT_TRUE(s.run());
        ASSERT_TRUE(s.host.anim_frame(s.vm));
        EXPECT_FLOAT_EQ(ch.fade, to);
        // The second step starts at the target, where an infinite rate could still turn the weight
        // into NaN.
        ASSERT_TRUE(s.host.anim_frame(s.vm));
        EXPECT_FALSE(std::isnan(ch.fade));
    }
}

}  // namespace
