// The lights, the key natives, the platform answers and switches, and the
// native table as a whole.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_calls::Host;
using zvk_testing::fe_calls::word;
using Triple = std::array<float, 3>;

// Script natives are called by name through a Host, whose ok and error take the argument words,
// and the outcome is read back from the host's fields, its message list or the machine's memory.
// Every test builds its own Host, so no state crosses from one test to the next. Inside a test the
// calls build on each other: a setter runs before the check or getter that depends on it, so the
// order of the lines matters. The last test walks the table of names and calls the natives without
// arguments.
TEST(Lights, ColoursAndDirections) {
    Host h;
    // Colours are stored as given: 2 and -1 are not clamped to the range 0 to 1.
    h.ok("General_Light_SetDiffuseColour_2", {word(2), word(-1), word(0.5f)});
    EXPECT_EQ(h.host.diffuse_colours[2], (Triple{2, -1, 0.5f}));
    EXPECT_EQ(h.host.diffuse_colours[0], (Triple{}));
    // With two arguments the missing third reads as 0.
    h.ok("General_Light_SetAmbientColour", {word(0.25f), word(7)});
    EXPECT_EQ(h.host.ambient_colour, (Triple{0.25f, 7, 0}));

    // Directions are stored at unit length, so (0, 0, 2) becomes (0, 0, 1).
    h.ok("General_Light_SetDirection_1", {word(0), word(0), word(2)});
    EXPECT_EQ(h.host.light_directions[1], (Triple{0, 0, 1}));
    // A zero vector has no length to divide by and stays zero.
    h.ok("General_Light_SetDirection_1", {word(0), word(0), word(0)});
    EXPECT_EQ(h.host.light_directions[1], (Triple{0, 0, 0}));
    // The length of (3, 0, -4) is 5, giving 3 / 5 = 0.6 and -4 / 5 = -0.8.
    h.ok("General_Light_SetDirection_0", {word(3), word(0), word(-4)});
    const Triple d = h.host.light_directions[0];
    EXPECT_FLOAT_EQ(d[0], 0.6f);
    EXPECT_FLOAT_EQ(d[2], -0.8f);
    EXPECT_EQ(h.host.light_directions[2], (Triple{}));

    // Nothing that is not a number reaches the painter.
    h.ok("General_Light_SetDirection_2", {0x7FC00000, word(1), 0x7F800000});
    for (float v : h.host.light_directions[2]) EXPECT_TRUE(std::isfinite(v));
    // A NaN and a negative infinity each become 0, while the finite third component is kept.
    h.ok("General_Light_SetAmbientColour", {0x7FC00000, 0xFF800000, word(1)});
    EXPECT_EQ(h.host.ambient_colour, (Triple{0, 0, 1}));
}

TEST(Lights, GettersWriteTheStoredWords) {
    Host h;
    h.ok("General_Light_SetDiffuseColour_1", {word(0.1f), word(-3), word(1e30f)});
    // The 0xEE fill makes a word the getter failed to write show up in the comparison.
    const std::uint32_t out = h.put(std::vector<std::uint8_t>(12, 0xEE));
    h.ok("General_Light_GetDiffuseColour_1", {out, out + 4, out + 8});
    EXPECT_EQ(*h.vm.memory.u32(out), word(0.1f));
    EXPECT_EQ(*h.vm.memory.u32(out + 4), word(-3));
    EXPECT_EQ(*h.vm.memory.u32(out + 8), word(1e30f));

    // Two addresses: the third write faults, the first two are done.
    Host g;
    g.ok("General_Light_SetDirection_2", {word(1), word(0), word(0)});
    // Room for two words only; the missing third address reads as 0, which is not mapped.
    const std::uint32_t two = g.put(std::vector<std::uint8_t>(8, 0xEE));
    EXPECT_EQ(g.error("General_Light_GetDirection_2", {two, two + 4}),
              "access to unmapped memory at 0x00000000 (4 bytes)");
    EXPECT_EQ(*g.vm.memory.u32(two), word(1));
    EXPECT_EQ(*g.vm.memory.u32(two + 4), word(0));
    // Without arguments the first write already goes to address 0.
    EXPECT_EQ(g.error("General_Light_GetAmbientColour"), "access to unmapped memory at 0x00000000 (4 bytes)");
}

TEST(KeyNatives, ForwardToTheBindings) {
    Host h;
    EXPECT_EQ(h.ok("General_GetControlKey", {0, 1}), 242u);
    EXPECT_EQ(h.ok("General_GetControlKey", {0x101, 1}), 59u);  // the player is the low byte
    h.ok("General_SetControlKey", {0, 1, 99});
    EXPECT_EQ(h.ok("General_GetControlKey", {0, 1}), 99u);
    // Asking about a bound key answers 0 and removes the binding, so the same question gives 1 the
    // second time.
    EXPECT_EQ(h.ok("General_IsKeyFree", {0, 99}), 0u);  // and now unbound
    EXPECT_EQ(h.ok("General_IsKeyFree", {0, 99}), 1u);

    // Reading the raw key consumes it, so the second read gives 0.
    h.host.keys.raw_key = 0x41;
    EXPECT_EQ(h.ok("General_GetRawKey"), 0x41u);
    EXPECT_EQ(h.ok("General_GetRawKey"), 0u);

    const struct {
        std::vector<std::uint32_t> args;
        std::uint32_t compatible;
    } cases[] = {{{3, 5}, 1}, {{3, 12}, 0}, {{4, 12}, 1}, {{}, 0}, {{4}, 1}, {{3}, 0}, {{23, 0}, 0}, {{7, 10}, 0}, {{0, 1}, 1}, {{9, 11}, 0}};
    // Short rows rely on missing arguments reading as 0: {4} is tested as {4, 0} and {} as {0, 0}.
    for (const auto& c : cases)
        EXPECT_EQ(h.ok("General_IsKeyTypeCompatible", c.args), c.compatible) << ::testing::PrintToString(c.args);
}

TEST(KeyNatives, SaveAndLoadReportInTheMessages) {
    Host h;
    EXPECT_EQ(h.ok("General_SaveKeyBindings"), 0u);  // no path
    EXPECT_EQ(h.ok("General_LoadKeyBindings"), 0u);
    // The failed save reports itself; the failed load adds no message.
    EXPECT_EQ(h.host.messages, std::vector<std::string>{"Key config save failed"});

    zvk_testing::TempDir dir;
    h.host.messages.clear();
    h.host.keys.path = dir.path() / "keys.cfg";
    EXPECT_EQ(h.ok("General_LoadKeyBindings"), 0u);  // not there yet
    h.ok("General_SetControlKey", {1, 2, 200});
    h.ok("General_SaveKeyBindings");
    // Binding 201 after the save proves that the 200 read below came from the file and not from
    // memory.
    h.ok("General_SetControlKey", {1, 2, 201});
    h.ok("General_LoadKeyBindings");
    EXPECT_EQ(h.ok("General_GetControlKey", {1, 2}), 200u);
    // The exact list also shows that loading the absent file earlier added nothing.
    EXPECT_EQ(h.host.messages, (std::vector<std::string>{"Key config save OK", "Key config read OK"}));
}

TEST(PlatformNatives, AnswersAndSwitches) {
    Host h;
    EXPECT_EQ(h.ok("General_GetPlatformType"), 1u);
    EXPECT_EQ(h.ok("General_GetBuildType"), 1u);
    EXPECT_EQ(h.ok("General_GetNumPadsConnected"), 0u);
    EXPECT_EQ(h.ok("General_IsPlayersControllerPresent"), 1u);
    // 256 has a low byte of 0, so it asks about the same player as 0 does.
    EXPECT_EQ(h.ok("General_IsPlayersControllerPresent", {256}), 1u);
    EXPECT_EQ(h.ok("General_IsPlayersControllerPresent", {1}), 1u);
    EXPECT_EQ(h.ok("General_IsPlayersControllerPresent", {2}), 0u);
    h.host.controllers_present = false;
    EXPECT_EQ(h.ok("General_IsPlayersControllerPresent"), 0u);
    EXPECT_EQ(h.ok("General_UseRenderToTexture"), 1u);
    h.host.render_to_texture = false;
    EXPECT_EQ(h.ok("General_UseRenderToTexture"), 0u);

    // The switch looks at the low byte, so 0x100 counts as off.
    h.ok("General_EnableForceFeedback", {0x100});
    EXPECT_FALSE(h.host.force_feedback);
    h.ok("General_EnableForceFeedback", {1});
    EXPECT_TRUE(h.host.force_feedback);

    h.ok("General_PuppetHack", {2});
    h.ok("General_PuppetHack", {0xFFFFFFFF});
    EXPECT_EQ(h.host.puppet_hack, 0u);
    h.ok("General_PuppetHack", {3});
    // 0xFFFFFFFF leaves the stored 3 alone, while the call without an argument below reads as 0
    // and clears it.
    h.ok("General_PuppetHack", {0xFFFFFFFF});
    EXPECT_EQ(h.host.puppet_hack, 3u);
    h.ok("General_PuppetHack");
    EXPECT_EQ(h.host.puppet_hack, 0u);
}

TEST(PlatformNatives, LoadingController) {
    Host h;
    EXPECT_EQ(h.ok("General_SetLoadingController"), 1u);
    // Once this entry exists, the call also writes 325 into it; without it the answer is the same
    // 1.
    const std::uint32_t loading = h.entry(0xE659B2FC, 2, 1);
    EXPECT_EQ(h.ok("General_SetLoadingController"), 1u);
    EXPECT_EQ(*h.vm.memory.u32(loading), 325u);

    // Only the constant's entry counts, not one of the printed name's hash.
    const std::uint32_t by_name = h.entry(0xA9C11750, 1, 15);
    // Byte 6 is the fourth 16-bit element. The same bit in the other entry below turns the answer
    // to 0, so an answer of 1 shows this entry is ignored.
    ASSERT_TRUE(h.vm.memory.write(by_name + 6, std::vector<std::uint8_t>{0x08, 0}));
    EXPECT_EQ(h.ok("General_SetLoadingController"), 1u);

    const std::uint32_t cards = h.entry(0x1527016B, 1, 15);
    // Writes elements 0, 1 and 3 as little-endian 16-bit values, with element 2 zero, then asks
    // for the answer.
    auto bits = [&](std::uint16_t e0, std::uint16_t e1, std::uint16_t e3) {
        EXPECT_TRUE(h.vm.memory.write(cards, std::vector<std::uint8_t>{static_cast<std::uint8_t>(e0), 0,
                                                                       static_cast<std::uint8_t>(e1), 0, 0, 0,
                                                                       static_cast<std::uint8_t>(e3), 0}));
        return h.ok("General_SetLoadingController");
    };
    EXPECT_EQ(bits(0, 0, 0x08), 0u);
    // Bit 0x08 of element 3 gives 0 even when the other two bits are set.
    EXPECT_EQ(bits(0x08, 0x04, 0x08), 0u);
    EXPECT_EQ(bits(0, 0, 0), 1u);
    EXPECT_EQ(bits(0, 0x04, 0), 4u);
    EXPECT_EQ(bits(0x08, 0, 0), 5u);
    // 0xF7 sets the low byte's other bits without 0x08, so element 3 does not force 0 and the
    // first two elements decide.
    EXPECT_EQ(bits(0x08, 0x04, 0xF7), 2u);
}

TEST(PlatformNatives, InertNativesChangeNothing) {
    for (std::string_view name :
         {"General_NoAxesPlayerControls", "General_SetDepthOfField", "General_SetScreenOffsets",
          "General_MoveScreenOffset", "General_MoveScreenOffsetUp", "General_MoveScreenOffsetDown",
          "General_MoveScreenOffsetLeft", "General_MoveScreenOffsetRight", "General_Mudlark"}) {
        Host h;
        EXPECT_EQ(h.ok(name, {1, 2, 3, 4, 5}), 0u) << name;
        EXPECT_TRUE(h.host.engine_events.empty() && h.host.messages.empty()) << name;
    }
}

// Every general and link native answers.
TEST(NativeTable, GeneralAndLinkNativesAreAnswered) {
    std::size_t answered = 0;
    for (std::string_view name : fe::native_names) {
        if (!(name.starts_with("General_") || name.starts_with("GBALink_"))) continue;
        // A new Host for each name keeps the effects of one native from reaching the next.
        Host h;
        // A call may still fail for lack of arguments, for instance by writing to address 0; only
        // this one ending counts as unanswered.
        EXPECT_FALSE(h.error(name).ends_with("not in this build yet")) << name;
        ++answered;
    }
    // The exact count catches a name dropped from the table, and a filter that matches nothing.
    EXPECT_EQ(answered, 88u);
}

}  // namespace
