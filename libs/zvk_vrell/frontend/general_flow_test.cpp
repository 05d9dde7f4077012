// The screen-flow natives: requests queued for the screen manager, input
// blocked by layer or by screen, layers and objects found by key.
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_calls::Host;

// These tests build small sets of layers and objects, call the natives by name and compare the
// queued requests, the input blocks and the replies. The two constants are the handles of object 0
// and layer 0; later ones follow in steps of 64. The helper below gives each layer one object with
// the same index, so an object's handle also tells which layer a request should carry.
constexpr std::uint32_t kObj = 0x20000000, kLayer = 0x30000000;

// Layers 0..n-1, each with one object (id 10 + layer) whose handle is
// kObj + 64 x layer; `screens` gives each layer's screen.
void layers(Host& h, const std::vector<std::optional<std::size_t>>& screens) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        zvk_vrell::layer::Layer l;
        l.screen = screens[i];
        l.hash = 0x100 + static_cast<std::uint32_t>(i);
        l.objects = {i};
        h.host.layers.push_back(l);
        zvk_vrell::layer::Object o;
        o.layer = i;
        o.id = 10 + static_cast<std::uint32_t>(i);
        h.host.objects.push_back(o);
    }
    // Sized in advance, so that the comparisons below see one entry per layer even when nothing
    // was blocked.
    h.host.input_blocks.assign(screens.size(), false);
}

TEST(FlowNatives, RequestsCarryTheirKindFlagNodeAndLayer) {
    Host h;
    layers(h, {0, 0});
    const std::uint32_t second = kObj + 64;
    // The flag word 0x100 has a zero low byte, so the queued flag is 0. Leaving for a node must
    // not block input.
    h.ok("General_RequestExitToNode", {second, 0xABCD, 0x100});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, false}));
    h.ok("General_RequestJumpToNode", {second, 0x1234, 1});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, false}));
    // The one request here that blocks input, and just on its own layer: layer 0 shares the screen
    // and stays open.
    h.ok("General_RequestExit", {second, 3, 0x101});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, true}));
    // The two extra words must not reach the request, which keeps node 0 and flag 0.
    h.ok("General_PreTransitionDone", {kObj, 9, 9});
    h.ok("General_ReadyToExit", {second});
    const std::vector<fe::Request> want = {
        {fe::Request::ExitToNode, 0, 0xABCD, 1}, {fe::Request::JumpToNode, 1, 0x1234, 1},
        {fe::Request::Exit, 1, 3, 1},            {fe::Request::PreTransitionDone, 0, 0, 0},
        {fe::Request::ReadyToExit, 0, 0, 1},
    };
    EXPECT_EQ(h.host.requests, want);
}

TEST(FlowNatives, UnusableHandlesDoNothing) {
    // In turn: no handle, one past the last object, one that falls between two objects, and a
    // layer handle where an object is needed.
    for (std::uint32_t handle : {0u, kObj + 64 * 2, kObj + 1, kLayer}) {
        Host h;
        layers(h, {0, 0});
        for (const char* name : {"General_RequestExit", "General_RequestExitToNode", "General_RequestJumpToNode",
                                 "General_PreTransitionDone", "General_ReadyToExit", "General_BlockInput"})
            EXPECT_EQ(h.ok(name, {handle, 1, 1}), 0u) << name;
        EXPECT_TRUE(h.host.requests.empty()) << handle;
        EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, false})) << handle;
    }
    Host h;
    layers(h, {0});
    h.ok("General_RequestExit");
    EXPECT_TRUE(h.host.requests.empty());
}

TEST(FlowNatives, BlockInputFollowsTheScreen) {
    Host h;
    // Layers 0, 1 and 3 belong to screen 0 (layer 3 no longer active), 2 to
    // screen 1, 4 to none.
    layers(h, {0, 0, 1, 0, std::nullopt});
    h.host.layers[3].active = false;
    // Names the object of layer 1, yet layers 0 and 3 are blocked too because they share its
    // screen; being inactive does not exempt layer 3.
    h.ok("General_BlockInput", {kObj + 64, 1});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{true, true, false, true, false}));
    // 0x100 counts as off, and any object of the screen can lift the block set through another.
    h.ok("General_BlockInput", {kObj, 0x100});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, false, false, false, false}));
    // Layer 4 has no screen, so it is blocked alone.
    h.ok("General_BlockInput", {kObj + 64 * 4, 1});
    EXPECT_EQ(h.host.input_blocks, (std::vector<bool>{false, false, false, false, true}));
}

TEST(FlowNatives, FindLayer) {
    Host h;
    layers(h, {0, 0});
    // Both layers share a hash and the first is inactive, so a hit must be layer 1.
    h.host.layers[0].hash = h.host.layers[1].hash = 0x77;
    h.host.layers[0].active = false;
    // The 0xEE filling shows that the call with the key alone leaves memory untouched.
    const std::uint32_t out = h.put(std::vector<std::uint8_t>(8, 0xEE));
    EXPECT_EQ(h.ok("General_FindLayer", {0x77}), 0u);
    EXPECT_EQ(*h.vm.memory.u32(out), 0xEEEEEEEEu);
    EXPECT_EQ(h.ok("General_FindLayer", {0x77, out, out + 4}), 0u);
    EXPECT_EQ(*h.vm.memory.u32(out), kLayer + 64);
    EXPECT_EQ(*h.vm.memory.u32(out + 4), kLayer + 64);
    h.host.layers[1].active = false;
    // The only other layer with this hash is now inactive as well, so nothing is found.
    EXPECT_EQ(h.ok("General_FindLayer", {0x77, out}), 0xFFFFFFFFu);
    EXPECT_EQ(h.ok("General_FindLayer"), 0xFFFFFFFFu);
    h.host.layers[1].active = true;
    // The layer is found, but its handle cannot be written to 0x10, so the native faults.
    EXPECT_NE(h.error("General_FindLayer", {0x77, 0x10}), "(ok)");
}

TEST(FlowNatives, FindObjectInLayerLooksInThatLayerOnly) {
    Host h;
    layers(h, {0, 0});
    h.host.objects[0].id = 11;  // the same id as layer 1's object
    EXPECT_EQ(h.ok("General_FindObjectInLayer", {kLayer + 64, 11}), kObj + 64);
    EXPECT_EQ(h.ok("General_FindObjectInLayer", {kLayer, 11}), kObj);
    EXPECT_EQ(h.ok("General_FindObjectInLayer", {kLayer + 64, 12}), 0u);
    // A layer past the end, a handle between two layers, an object handle and 0 all reply 0.
    for (std::uint32_t bad : {kLayer + 128, kLayer + 1, kObj, 0u})
        EXPECT_EQ(h.ok("General_FindObjectInLayer", {bad, 11}), 0u) << bad;
}

TEST(FlowNatives, LoadSetsAndHostFlags) {
    Host h;
    h.host.load_sets = {0xA, 0xB, 0xC};
    EXPECT_EQ(h.ok("General_LoadSetIDFromCRC", {0xA}), 0u);
    EXPECT_EQ(h.ok("General_LoadSetIDFromCRC", {0xC}), 2u);
    // An unknown key gives the same reply as the first set.
    EXPECT_EQ(h.ok("General_LoadSetIDFromCRC", {0xD}), 0u);
    h.ok("General_EnableStadiumRender", {0x100});
    EXPECT_FALSE(h.host.stadium_render);
    h.ok("General_EnableStadiumRender", {0x101});
    EXPECT_TRUE(h.host.stadium_render);
    h.ok("General_SetExitRequestFlag");
    EXPECT_TRUE(h.host.exit_requested);
    // The gate keeps the low byte as a number, here 2.
    h.ok("General_ToggleInputOnOff", {0x102});
    EXPECT_EQ(h.host.input_gate, 2);
}

}  // namespace
