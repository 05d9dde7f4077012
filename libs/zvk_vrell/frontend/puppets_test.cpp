// Puppets play their clips, call the scripts back once a clip has ended the
// asked number of times, and place their root.
#include <bit>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "zvk_anim/test_clips.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace puppet = zvk_vrell::puppet;
namespace vm = zvk_vrell::vm;
using zvk_formats::flow::name_hash;
using zvk_vrell::layer::Kind;

// A clip of five frames at 30 a second: it ends about every fourth front-end frame when looped.
puppet::PuppetSet wave_set() {
    puppet::PuppetSet set;
    zvk_anim::control::SetClip clip{"Wave", zvk_anim::fixture::data({}), 0, 5, 30};
    // The only clip in the set, so any other name is not found.
    set.set = {clip};
    set.pose = zvk_anim::fixture::flat_pose(2);
    return set;
}

// A virtual machine with one script, one active layer and one puppet as object 0. The script's
// `done` prints its three arguments, so each callback leaves one entry in host.messages.
struct Stage {
    vm::Vm vm;
    fe::FrontEnd host = fe::FrontEnd::create();
    std::size_t p = 0;

    Stage() {
        auto object = zvk_testing::vso::assemble(R"(
.func done
    ENTER 0 16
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
    ADDRG @VRELL_Printf
    CALLV
    RETV
    END
.lit
format: .string "%x %d %x"
)");
        EXPECT_TRUE(object) << object.error();
        auto index = vm.load("t.vso", object->bytes);
        EXPECT_TRUE(index);
        vm.link(host);
        zvk_vrell::layer::Layer l;
        // anim_frame looks the callback up in the script of the puppet's layer, so without this
        // `done` would not be found.
        l.script = *index;
        host.layers.push_back(l);
        zvk_vrell::layer::Object o;
        o.kind = Kind::Puppet;
        host.objects.push_back(o);
        host.layers[0].objects.push_back(0);
        host.add_puppet(p, wave_set());
    }
    // Loops the clip, so that completions keep coming, and asks for `done` through slot 2 unless
    // told otherwise.
    vm::Result<void> play(std::string_view name, std::uint32_t value, std::uint32_t overlay = 0,
                          std::uint32_t callback_slot = 2) {
        return host.puppet_play(vm, p, name, value, 0, zvk_anim::play::kLoop, name_hash("done"), overlay,
                                callback_slot);
    }
    // Frames until the first callback, at most `limit`.
    int frames_to_callback(int limit) {
        // Counted from the messages already there, so the helper can be used again on the same
        // stage. The result is the number of frames run in this call, or -1 when none brought a
        // callback.
        const std::size_t before = host.messages.size();
        for (int f = 1; f <= limit; ++f) {
            EXPECT_TRUE(host.anim_frame(vm));
            if (host.messages.size() > before) return f;
        }
        return -1;
    }
};

TEST(Puppets, CallsBackAfterTheAskedCompletions) {
    Stage one;
    ASSERT_TRUE(one.play("Wave", 1));
    // The period is measured, not written down, so the checks below hold whatever the clip's exact
    // timing.
    const int period = one.frames_to_callback(20);
    ASSERT_GT(period, 0);
    // Value 0 fires at the first completion too.
    Stage zero;
    // A count of 0 is not above 1, so the first completion fires it just as a count of 1 does.
    ASSERT_TRUE(zero.play("Wave", 0));
    EXPECT_EQ(zero.frames_to_callback(20), period);
    // So does the lowest count, which a decrease would take past the range.
    Stage lowest;
    // 0x80000000 is stored as the signed value -2147483648.
    ASSERT_TRUE(lowest.play("Wave", 0x80000000));
    EXPECT_EQ(lowest.frames_to_callback(20), period);

    Stage s;
    ASSERT_TRUE(s.play("Wave", 3));
    // Slot 2 is the default of play. Its address is set as soon as the clip starts, before any
    // completion.
    const std::uint32_t address = s.host.puppets.at(0).callbacks[2].address;
    ASSERT_NE(address, 0u);
    EXPECT_EQ(*s.vm.memory.cstr(address), (std::vector<std::uint8_t>{'W', 'a', 'v', 'e'}));
    const int third = s.frames_to_callback(60);
    // The count goes 3, 2, 1 and then fires, one looped period for each step.
    EXPECT_EQ(third, 3 * period);
    ASSERT_EQ(s.host.messages.size(), 1u);
    // The arguments are the handle of object 0, a zero and the address of the name's copy.
    EXPECT_EQ(s.host.messages[0], fmt::format("20000000 0 {:x}", address));
    // Fired once: disarmed.
    EXPECT_EQ(s.host.puppets.at(0).callbacks[2].clip, -1);
    // The clip goes on looping, but a clip number of -1 matches none of its completions.
    EXPECT_EQ(s.frames_to_callback(30), -1);
}

TEST(Puppets, NameCopiesAndUnarmedPlays) {
    Stage s;
    ASSERT_TRUE(s.play("Wave", 1));
    // Where the next allocation would go; if it has not moved after the second play, the name was
    // not copied again.
    const std::uint32_t next = s.vm.memory.next_alloc();
    ASSERT_TRUE(s.play("Wave", 1));
    EXPECT_EQ(s.vm.memory.next_alloc(), next);

    // Unknown names return normally and arm nothing.
    Stage u;
    // The controller finds no such clip, and puppet_play returns before it touches the slot.
    ASSERT_TRUE(u.play("Nope", 1));
    EXPECT_EQ(u.host.puppets.at(0).callbacks[2].function, 0u);
    EXPECT_EQ(u.host.puppets.at(0).callbacks[2].address, 0u);

    // An overlay or a slot past 8 plays without a callback.
    for (auto [overlay, slot] : {std::pair{1u, 2u}, std::pair{0u, 8u}}) {
        Stage o;
        // Slot 8 is the first one past the array, and an overlay gets no callback even with a
        // valid slot.
        ASSERT_TRUE(o.play("Wave", 1, overlay, slot));
        EXPECT_EQ(o.frames_to_callback(20), -1);
    }
    // No puppet: nothing.
    EXPECT_TRUE(s.host.puppet_play(s.vm, 5, "Wave", 1, 0, 0, 1, 0, 0));
}

TEST(Puppets, FullMemoryFailsAndKeepsTheSlot) {
    Stage s;
    // Large blocks use up most of the memory quickly; the small ones then take the rest, until the
    // five bytes of "Wave" and its terminator no longer fit.
    while (s.vm.memory.alloc(0x100000)) {
    }
    while (s.vm.memory.alloc(16)) {
    }
    auto r = s.play("Wave", 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), vm::Error::memory({s.vm.memory.next_alloc(), 5}));
    // The failed copy comes before any write to the slot, so it still holds its starting values.
    const puppet::Callback& c = s.host.puppets.at(0).callbacks[2];
    EXPECT_EQ(c.clip, -1);
    EXPECT_EQ(c.function, 0u);
    EXPECT_TRUE(c.name.empty());
}

TEST(Puppets, AMissingFunctionFailsTheFrame) {
    Stage s;
    // The missing function is noticed only when the callback fires, not when the clip is started.
    ASSERT_TRUE(s.host.puppet_play(s.vm, 0, "Wave", 1, 0, zvk_anim::play::kLoop, name_hash("absent"), 0, 1));
    vm::Result<void> r;
    // Stops at the first failing frame and keeps its error for the checks.
    for (int f = 0; f < 20 && r; ++f) r = s.host.anim_frame(s.vm);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), vm::Error::no_such_export(name_hash("absent")));
    // Fired and disarmed all the same.
    EXPECT_EQ(s.host.puppets.at(0).callbacks[1].function, 0u);
}

TEST(Puppets, InactiveLayersStandStill) {
    Stage s;
    ASSERT_TRUE(s.play("Wave", 1));
    s.host.layers[0].active = false;
    EXPECT_EQ(s.frames_to_callback(30), -1);
    s.host.layers[0].active = true;
    Stage fresh;
    ASSERT_TRUE(fresh.play("Wave", 1));
    // Thirty frames on an inactive layer cost nothing: the callback takes as many frames as on a
    // stage that has just started.
    EXPECT_EQ(s.frames_to_callback(30), fresh.frames_to_callback(30));  // it did not advance meanwhile
}

TEST(Puppets, Root) {
    Stage s;
    zvk_vrell::layer::Object& o = s.host.objects[0];
    // There is no puppet at index 1, so there is no root.
    EXPECT_FALSE(s.host.puppet_root(1));
    o.set_slot(0x130, 1);
    // The quaternion lies in 0xCC to 0xD8 with w last, so w = 1 alone means no rotation; the
    // translation follows it.
    o.set_slot_f32(0xD8, 1.0f);
    o.set_slot_f32(0xDC, 1.0f);
    o.set_slot_f32(0xE0, 2.0f);
    o.set_slot_f32(0xE4, 3.0f);
    const zvk_vrell::draw::Matrix moved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    // The facing flag must make no difference while the slots supply the root.
    for (std::uint32_t flags : {0u, 0x400000u}) {
        o.flags = flags;
        EXPECT_EQ(s.host.puppet_root(0), moved);
    }
    // Back to the object's own fields: with no rotation set, only the position shows in the
    // matrix.
    o.set_slot(0x130, 0);
    o.flags = 0;
    o.position = {4, 5, 6, 0};
    EXPECT_EQ(s.host.puppet_root(0), (zvk_vrell::draw::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
    const float e = std::bit_cast<float>(0x33BBBD2Eu);
    o.flags = 0x400000;
    const auto turned = *s.host.puppet_root(0);
    // The half turn negates the x and z rows and leaves the tiny sine e in the places that would
    // otherwise be 0.
    EXPECT_EQ((std::array<float, 4>{turned[0], turned[1], turned[2], turned[3]}), (std::array<float, 4>{-1, 0, e, 0}));
    EXPECT_EQ((std::array<float, 4>{turned[8], turned[9], turned[10], turned[11]}),
              (std::array<float, 4>{-e, 0, -1, 0}));
    // The turn comes before the translation, so the position is not mirrored.
    EXPECT_EQ(turned[12], 4.0f);
}

}  // namespace
