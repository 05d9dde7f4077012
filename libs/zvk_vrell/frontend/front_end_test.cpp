/*
 * Tests the script front end from several sides: the table of native names, calls from scripts
 * into natives and back, handle checks, script formatting, the message list and the end of layer
 * actions. Tests that need a script go through Machine, which assembles source text, loads it into
 * a VM, links it to a host and then runs functions by the hash of their name. The others call the
 * host, fe::printf or fe::finish directly with hand-built values. Each test builds its own host or
 * memory, so no state passes from one test to another.
 */
#include "zvk_vrell/frontend/front_end.hpp"

#include <bit>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/finish.hpp"
#include "zvk_vrell/frontend/natives.hpp"
#include "zvk_vrell/frontend/printf.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace vm = zvk_vrell::vm;
using zvk_formats::flow::name_hash;

// Success becomes "(ok)", so a single string comparison covers both outcomes and a mismatch prints
// the error itself.
std::string error_text(const vm::Result<std::uint32_t>& r) { return r ? "(ok)" : r.error().text(); }

// Pins the make-up of the native table. Adding or removing a name means changing the family counts
// here, and moving one may break the checks by position below.
TEST(NativeTable, HoldsTheNamesOfEveryFamily) {
    std::map<std::string, int> families;
    std::set<std::uint32_t> hashes;
    for (std::string_view name : fe::native_names) {
        const auto cut = name.find('_');
        // The key keeps the first underscore, so "LayerObj_Puppet_LookAtPosition" counts under
        // "LayerObj_". A name without an underscore, such as "rand", is a family of its own.
        ++families[cut == std::string_view::npos ? std::string(name) : std::string(name.substr(0, cut + 1))];
        hashes.insert(name_hash(name));
    }
    const std::map<std::string, int> want = {{"LayerObj_", 87}, {"DataStore_", 17}, {"General_", 82}, {"VRELL_", 5},
                                             {"rand", 1},       {"srand", 1},       {"GBALink_", 6},  {"Memcard_", 11}};
    EXPECT_EQ(families, want);
    // The set drops repeats, so two names with the same hash would leave it short of the expected
    // count.
    EXPECT_EQ(hashes.size(), fe::kNativeCount);
    // The hash for unported natives belongs to no name in the table, yet the host must still
    // answer for it, which is checked further down.
    EXPECT_FALSE(hashes.contains(fe::kUnportedHash));
    EXPECT_EQ(fe::native_names.front(), "LayerObj_SetX");
    EXPECT_EQ(fe::native_names[46], "DataStore_CreateEntry");
    EXPECT_EQ(fe::native_names.back(), "LayerObj_Puppet_LookAtPosition");

    auto host = fe::FrontEnd::create();
    for (std::uint32_t h : hashes) EXPECT_TRUE(host.has_native(h));
    EXPECT_TRUE(host.has_native(fe::kUnportedHash));
    EXPECT_FALSE(host.has_native(name_hash("LayerObj_SetV")));
    EXPECT_FALSE(host.has_native(0));
    EXPECT_EQ(host.random, 1u);
    EXPECT_EQ(host.frame_time, 41.666668f);
    EXPECT_EQ(host.keys.entries, zvk_vrell::keys::default_table);
}

// A VM and the host its scripts are linked to. Both live as long as the Machine, so scripts,
// layers and messages add up over the calls of one test.
struct Machine {
    vm::Vm vm;
    fe::FrontEnd host = fe::FrontEnd::create();

    // Assembles and loads one script, then returns its index. With patch_import set, the hash of
    // that import is overwritten in the object's bytes before loading while its name stays, which
    // gives a name and a hash that do not belong together. The default of all ones means no patch.
    std::uint32_t load(std::string_view source, std::uint32_t patch_import = ~0u, std::uint32_t hash = 0) {
        auto object = zvk_testing::vso::assemble(source);
        EXPECT_TRUE(object) << object.error();
        if (patch_import != ~0u) {
            // An import record takes 12 bytes and its hash starts at byte 4, stored low byte
            // first. For import 0 the four bytes written are therefore imports + 4 to imports + 7.
            const std::size_t at = object->layout.imports + 12 * patch_import + 4;
            for (int k = 0; k < 4; ++k) object->bytes[at + k] = static_cast<std::uint8_t>(hash >> (8 * k));
        }
        auto index = vm.load("t.vso", object->bytes);
        EXPECT_TRUE(index);
        // Linking comes after loading, because it ties the imports of the loaded script to the
        // natives of this host.
        vm.link(host);
        return *index;
    }
    // Runs a script function without arguments. The result is the function's return value or the
    // error that stopped it.
    vm::Result<std::uint32_t> run(std::uint32_t script, std::string_view function) {
        return vm.execute(host, script, name_hash(function), {});
    }
    // Calls a native straight through the host with no script involved, so its arguments are
    // exactly the words given here.
    vm::Result<std::uint32_t> native(std::string_view name, std::vector<std::uint32_t> args) {
        return host.call(vm, name_hash(name), args, 0);
    }
};

// Import 0 is @Odd, the first one the source mentions, and it gets the unported hash. The other
// import keeps a name that no native has.
TEST(FrontEnd, UnknownAndUnportedNatives) {
    Machine m;
    const std::uint32_t s = m.load(R"(
.func unported
    ENTER 0 0
    ADDRG @Odd
    CALLI
    RETI
    END
.func unknown
    ENTER 0 0
    ADDRG @General_NotAThing
    CALLI
    RETI
    END
)",
                                   0, fe::kUnportedHash);
    // The script loads in spite of the unknown import. Only the call to it fails, so the other
    // function of the same script still runs.
    EXPECT_EQ(error_text(m.run(s, "unknown")), "unresolved import General_NotAThing");
    EXPECT_EQ(m.run(s, "unported"), 0u);
    // Until this call the host knows the import by its hash alone. Afterwards it can report the
    // name the script carries.
    m.host.learn_names(m.vm);
    EXPECT_EQ(m.run(s, "unported"), 0u);
    EXPECT_EQ(m.run(s, "unported"), 0u);
    // The first run was counted under the hash and the two later ones under the name. Learning the
    // name does not move the earlier count.
    const std::map<std::string, std::uint32_t> want = {{"0x579695a0", 1}, {"Odd", 2}};
    EXPECT_EQ(m.host.unported, want);
    // A native without a handler says so instead of answering 0.
    m.host.natives.at(name_hash("General_RequestExit")).handler = nullptr;
    EXPECT_EQ(error_text(m.native("General_RequestExit", {1})), "native: General_RequestExit: not in this build yet");
}

// Arguments are logged in hexadecimal, so 31 shows as 1f, and the DataStore call leaves no line.
TEST(FrontEnd, MemcardCallsLogTheirArguments) {
    Machine m;
    zvk_testing::ScopedEnv env;
    // An empty value already turns the log on; what counts is that the variable is set.
    env.set("ZVK_MC_LOG", "");
    testing::internal::CaptureStderr();
    (void)m.native("Memcard_ChangeState", {3, 31});
    (void)m.native("Memcard_Reply", {});
    (void)m.native("DataStore_GetU8", {1});
    // The variable is looked up again at each call, so removing it silences the very next one.
    env.set("ZVK_MC_LOG", std::nullopt);
    (void)m.native("Memcard_ChangeState", {4});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Memcard_ChangeState[3, 1f]\nMemcard_Reply[]\n");
}

// An object handle is 0x20000000 plus 64 times the index, so 0x20000040 is object 1. Low bits that
// are not a multiple of 64, or another top digit, make it no object at all; a well-formed handle
// past the end is reported by its index, as 0x2FFFFFC0 is by 4194303.
TEST(FrontEnd, HandlesOfObjects) {
    Machine m;
    m.host.objects.resize(2);
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0x20000040, "(ok)"},
        {0x20000001, "0x20000001 is not an object"},
        {0x30000000, "0x30000000 is not an object"},
        {0x20000080, "no object 2"},
        {0x2FFFFFC0, "no object 4194303"},
    };
    for (const auto& [handle, want] : cases) {
        auto o = m.host.obj(handle);
        EXPECT_EQ(o ? "(ok)" : o.error().message, want);
        // The lenient lookup accepts the same handles but answers null where obj gives an error.
        EXPECT_EQ(m.host.lenient_obj(handle) != nullptr, want == "(ok)");
    }
    EXPECT_EQ(*m.host.obj(0x20000040), &m.host.objects[1]);
    m.host.layers.resize(2);
    // Layer handles follow the same pattern from 0x30000000. Past the end, between two steps and
    // below the base all give no index.
    EXPECT_EQ(m.host.layer_index(0x30000040), 1u);
    EXPECT_EQ(m.host.layer_index(0x30000080), std::nullopt);
    EXPECT_EQ(m.host.layer_index(0x30000041), std::nullopt);
    EXPECT_EQ(m.host.layer_index(0x2FFFFFC0), std::nullopt);
}

// A handler that asks for its argument's layer script function "hello" to
// be called with 5, standing in for the natives that deliver events.
vm::Result<fe::Reply> calls_back(fe::FrontEnd&, vm::Vm&, std::span<const std::uint32_t> args) {
    // The native's own answer is 7. It is kept apart from the layer call, so the test can tell
    // that the answer survives when the call has nowhere to go.
    return fe::Reply{7, fe::LayerCall{fe::arg(args, 0), name_hash("hello"), {5}}};
}

// The callback is returned as part of the reply and carried out by the host, so a handler never
// enters the VM itself.
TEST(FrontEnd, AHandlerMayCallALayerScript) {
    Machine m;
    // "hello" prints its argument, which makes the callback visible as a host message. "quiet" is
    // exported as a global and not as a function, for the failing case at the end.
    const std::uint32_t s = m.load(R"(
.func hello
    ENTER 0 8
    ADDRG greeting
    ARGP
    ADDRF 0
    INDIRI4
    ARGI
    ADDRG @VRELL_Printf
    CALLV
    RETV
    END
.global quiet
    ENTER 0 0
    RETV
    END
.lit
greeting: .string "hello %d"
)");
    m.host.layers.resize(3);
    m.host.layers[0].script = s;
    m.host.layers[1].script = 9;  // no such script
    m.host.layers[2].script = s;
    const std::uint32_t hash = name_hash("LayerObj_SetX");
    m.host.natives.at(hash).handler = calls_back;
    auto call = [&](std::uint32_t layer) { return m.host.call(m.vm, hash, std::vector<std::uint32_t>{layer}, 0); };
    ASSERT_EQ(error_text(call(0)), "(ok)");
    EXPECT_EQ(m.host.messages, std::vector<std::string>{"hello 5"});
    // A layer whose script does not exist is passed over and the native still answers 7. The same
    // goes for index 3, past the three layers.
    EXPECT_EQ(call(1), 7u);
    EXPECT_EQ(call(3), 7u);
    EXPECT_EQ(m.host.messages.size(), 1u);
    // Missing or not callable exports fail the native.
    m.host.natives.at(hash).handler = [](fe::FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) -> vm::Result<fe::Reply> {
        return fe::Reply{0, fe::LayerCall{0, name_hash("quiet"), {}}};
    };
    // Here the layer and its script exist but the function does not, and that is an error of the
    // native, unlike a missing layer or script.
    EXPECT_EQ(error_text(call(0)), fmt::format("no function with hash {:#010x}", name_hash("quiet")));
}

TEST(Printf, FormatsScriptValues) {
    zvk_vrell::memory::Memory memory;
    const std::uint32_t at = *memory.alloc(8);
    ASSERT_TRUE(memory.write(at, std::vector<std::uint8_t>{'a', 0xC3, 0xA9, 0xFF, 0}));
    // Scripts pass floats as the raw bits of a 32-bit word, so the arguments are built the same
    // way.
    auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // Width and precision are read but have no effect, so "%5.2f" gives six decimals. An unknown
    // letter prints itself and still uses up an argument: "%q%d" with 1 and 2 gives "q2". Missing
    // arguments count as 0, an unreadable string as empty, and an unfinished conversion at the end
    // is dropped. Bytes of the format map one by one to characters, while %s text is read as UTF-8
    // with U+FFFD for bad bytes.
    const std::vector<std::tuple<std::string, std::vector<std::uint32_t>, std::string>> cases = {
        {"%5.2f%%", {f(1.5f)}, "1.500000%"},
        {"%s|", {0x10}, "|"},
        {"[%s]", {at}, "[a\u00e9\uFFFD]"},
        {"%q%d", {1, 2}, "q2"},
        {"%c", {0xE9}, "\u00e9"},
        {"%g %e", {f(0.1f), f(3.0f)}, "0.1 3"},
        {"%d %i %u", {0xFFFFFFFF, 5, 0xFFFFFFFF}, "-1 5 4294967295"},
        {"%x %X %lx", {0xABCDEF, 0xABCDEF, 0}, "abcdef ABCDEF 0"},
        {"%d %d", {7}, "7 0"},
        {"ab%", {}, "ab"},
        {"ab%-08.3l", {}, "ab"},
        {"caf\xE9", {}, "caf\u00e9"},
    };
    for (const auto& [format, args, want] : cases) {
        const std::vector<std::uint8_t> bytes(format.begin(), format.end());
        EXPECT_EQ(fe::printf(memory, bytes, args), want) << format;
    }
}

TEST(Printf, LinesAreCutAtTheLimitOnACharacter) {
    zvk_vrell::memory::Memory memory;
    // 2,000 e-acute (two bytes each) behind every one of 2,048 "%s": 8 MB uncut.
    const std::uint32_t at = *memory.alloc(4001);
    std::vector<std::uint8_t> text;
    for (int k = 0; k < 2000; ++k) text.insert(text.end(), {0xC3, 0xA9});
    text.push_back(0);
    ASSERT_TRUE(memory.write(at, text));
    std::vector<std::uint8_t> format;
    for (int k = 0; k < 2048; ++k) format.insert(format.end(), {'%', 's'});
    const std::vector<std::uint32_t> args(2048, at);
    std::string want;
    // At two bytes a character, half the limit's number of characters fills the line exactly.
    for (std::size_t k = 0; k < fe::kPrintfLimit / 2; ++k) want += "\u00e9";
    EXPECT_EQ(fe::printf(memory, format, args), want);
    // One ASCII byte ahead: the cut falls before the character it would split.
    format.insert(format.begin(), 'a');
    // With "a" in front, an odd number of bytes is left for two-byte characters. The line ends one
    // byte below the limit, because half a character would be invalid UTF-8.
    want = "a" + want.substr(0, fe::kPrintfLimit - 2);
    EXPECT_EQ(fe::printf(memory, format, args), want);
}

// Line k holds the text of k, so the content of a kept line tells its position among all lines
// ever added.
TEST(FrontEndMessages, OldestLinesGoPastTheLimitAndReadersCountAllLines) {
    fe::FrontEnd host = fe::FrontEnd::create();
    const std::size_t total = 3 * fe::FrontEnd::kMessagesKept;
    for (std::size_t k = 0; k < total; ++k) host.message(std::to_string(k));
    EXPECT_LE(host.messages.size(), fe::FrontEnd::kMessagesKept);
    EXPECT_EQ(host.messages_added(), total);
    EXPECT_EQ(host.messages.back(), std::to_string(total - 1));
    // The number of dropped lines is also the position of the oldest kept one. Readers rely on
    // this to find their place after lines have gone.
    EXPECT_EQ(host.messages.front(), std::to_string(host.messages_dropped));
}

// finish returns true while the action has to go on and false once it is over.
TEST(Finish, AppliesTheEndOfEachAction) {
    using zvk_vrell::layer::Action;
    using zvk_vrell::layer::Object;
    Object o;
    // Sizes are stored as 16-bit whole numbers: -3 is held at 0 and 70000 at 65535. In the next
    // case NaN becomes 0 and 12.9 loses its fraction.
    Action size{.kind = 3, .to = {-3.0f, 70000.0f, 0, 0}};
    EXPECT_FALSE(fe::finish(o, size));
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 65535);
    Action nan_size{.kind = 3, .to = {std::bit_cast<float>(0x7FC00000u), 12.9f, 0, 0}};
    (void)fe::finish(o, nan_size);
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 12);

    Action position{.kind = 2, .to = {1, 2, 3, 4}};
    o.position[3] = 9;
    (void)fe::finish(o, position);
    // The fourth component becomes 0. It takes neither the action's 4 nor the 9 that was there
    // before.
    EXPECT_EQ(o.position, (std::array<float, 4>{1, 2, 3, 0}));
    Action colour{.kind = 1, .to = {0.1f, 0.2f, 0.3f, 0.4f}};
    Action alpha{.kind = 0, .to = {0.5f, 0, 0, 0}};
    (void)fe::finish(o, colour);
    (void)fe::finish(o, alpha);
    // The alpha action takes its value from to[0] but stores it as the fourth colour component,
    // over whatever the colour action left there.
    EXPECT_EQ(o.colour, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.5f}));

    // A timer counts down in from[0], one for each call: 2 becomes 1 and goes on, and the next
    // call ends it.
    Action timer{.kind = 4, .from = {2.0f, 0, 0, 0}};
    EXPECT_TRUE(fe::finish(o, timer));
    EXPECT_EQ(timer.from[0], 1.0f);
    EXPECT_FALSE(fe::finish(o, timer));

    Action relative{.kind = 5, .options = {5, 0, 0}};
    Action path{.kind = 5, .options = {4, 0, 0}};
    (void)fe::finish(o, path);
    // The first option decides: with 4 the slot 0x130 is not even created, with 5 it is set to 0.
    // The 77 stored in between makes that reset visible.
    EXPECT_FALSE(o.slots.has(0x130));
    o.set_slot(0x130, 77);
    EXPECT_FALSE(fe::finish(o, relative));
    EXPECT_TRUE(o.slots.has(0x130));
    EXPECT_EQ(o.slot(0x130), 0u);
}

TEST(Finish, SpriteAnimations) {
    using zvk_vrell::layer::Action;
    using zvk_vrell::layer::Object;
    Object o;
    // A looping animation turns round; the step is negated as a 32-bit word.
    Action loop{.kind = 6, .options = {1, 0, 0}, .params = {10, 0x80000000u, 0}};
    EXPECT_TRUE(fe::finish(o, loop));
    // The negative of 0x80000000 does not fit in 32 bits and wraps to the same word. Doing this on
    // a signed integer would be undefined behaviour.
    EXPECT_EQ(loop.params[1], 0x80000000u);
    loop.params[1] = 1;
    EXPECT_TRUE(fe::finish(o, loop));
    EXPECT_EQ(loop.params[1], 0xFFFFFFFFu);

    // Without an image binding the frame stays as it is.
    Action once{.kind = 6, .options = {0, 0, 0}, .params = {10, 1, 0xFFFFFC19u}};
    EXPECT_FALSE(fe::finish(o, once));
    EXPECT_EQ(once.options[1], 0);
    EXPECT_FALSE(o.slots.has(0xFF0C));

    // The base is taken from bits 23 to 30, here all ones. The low bits are filled with other data
    // to show that they are masked away.
    o.set_slot(0xFF00, 0x7F800000u | 0x12345);  // base 0xFF
    EXPECT_FALSE(fe::finish(o, once));
    // The first option after the mode now marks the base as known, and the next one holds it. A
    // forward animation ends on its last frame, 10.
    EXPECT_EQ(once.options[1], 1);
    EXPECT_EQ(once.options[2], 0xFF);
    EXPECT_EQ(once.params[2], 10u);
    // The shown frame is the base plus the end frame, kept to eight bits: 0xFF + 10 is 0x109,
    // which leaves 9.
    EXPECT_EQ(o.slot(0xFF0C), (0xFFu + 10) & 0xFF);
    // Backwards ends on frame 0.
    once.params[1] = 0xFFFFFFFFu;
    // 1234 is a value no eight-bit frame can have, so it tells a fresh write from a slot left
    // alone.
    o.set_slot(0xFF0C, 1234);
    EXPECT_FALSE(fe::finish(o, once));
    EXPECT_EQ(once.params[2], 0u);
    EXPECT_EQ(o.slot(0xFF0C), 0xFFu);
    o.set_slot(0xFF0C, 1234);
    EXPECT_FALSE(fe::finish(o, once));  // already shown: nothing changes
    EXPECT_EQ(o.slot(0xFF0C), 1234u);
}

}  // namespace
