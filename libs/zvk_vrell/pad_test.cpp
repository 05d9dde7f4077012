// The pads' input words become posted presses and releases.
#include "zvk_vrell/pad.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zvk_vrell::pad {
namespace {

using Posts = std::vector<Posted>;
constexpr std::size_t kUpWord = 0, kDownWord = 1, kAcceptWord = 4;

Posted mask(std::uint32_t value, std::uint32_t bits, std::uint8_t port = 0) { return {Posted::Mask, port, value, bits}; }
Posted accept(std::uint32_t value, std::uint8_t port = 0) { return {Posted::Accept, port, value, 0}; }

TEST(Pads, HeldButtonsPostOnePressAndOneRelease) {
    struct Case {
        std::string name;
        // Input words of pad 0 that are down in each step.
        std::vector<std::vector<std::size_t>> down;
        std::vector<Posts> posts;
    };
    const std::vector<Case> cases = {
        {"held accept", {{kAcceptWord}, {kAcceptWord}, {kAcceptWord}},
         {{mask(2, 0x01), accept(2)}, {mask(1, 0x01), accept(1)}, {}}},
        // Accept is the lowest changed bit: down is never a press, but its
        // release goes with accept's.
        {"down and accept", {{kDownWord, kAcceptWord}, {kDownWord, kAcceptWord}},
         {{mask(2, 0x01), accept(2)}, {mask(1, 0x21), accept(1)}}},
        // The scan stops at the press: up's release is lost.
        {"up released as accept goes down", {{kUpWord}, {kAcceptWord}, {}},
         {{mask(2, 0x10)}, {mask(2, 0x01), accept(2)}, {mask(1, 0x01), accept(1)}}},
        {"back", {{7}, {}}, {{mask(2, 0x02), {Posted::Back, 0, 2, 0}}, {mask(1, 0x02), {Posted::Back, 0, 1, 0}}}},
        {"words 10 and 11", {{10, 11}, {}}, {{}, {}}},
    };
    for (const Case& c : cases) {
        Pads pads;
        std::uint8_t gate = 1;
        for (std::size_t s = 0; s < c.down.size(); ++s) {
            pads.input[0] = {};
            for (std::size_t w : c.down[s]) pads.input[0][w] = 1;
            EXPECT_EQ(pads.step(gate), c.posts[s]) << c.name << " step " << s;
        }
        EXPECT_EQ(pads.buttons[0].held[10], 0) << c.name;
    }
}

TEST(Pads, SecondPadPostsOnItsPortAfterTheFirst) {
    Pads pads;
    std::uint8_t gate = 1;
    pads.input[0][kUpWord] = 1;
    pads.input[1][9] = 1;
    EXPECT_EQ(pads.step(gate), (Posts{mask(2, 0x10), mask(2, 0x100, 1)}));
}

TEST(Pads, AClosedGateHidesOneStepsPresses) {
    Pads pads;
    std::uint8_t gate = 1;
    pads.input[0][kUpWord] = 1;
    EXPECT_EQ(pads.step(gate), Posts{mask(2, 0x10)});
    gate = 0;
    pads.input[0][kAcceptWord] = 1;
    // The release of the step before is still posted; accept never is.
    EXPECT_EQ(pads.step(gate), Posts{mask(1, 0x10)});
    EXPECT_EQ(gate, 1);
    EXPECT_EQ(pads.gate_count, 0u);
    EXPECT_EQ(pads.step(gate), Posts{});
    EXPECT_EQ(pads.buttons[0].held[kAcceptWord], 1);
}

}  // namespace
}  // namespace zvk_vrell::pad
