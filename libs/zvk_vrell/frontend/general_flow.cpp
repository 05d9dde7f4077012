// The screens' requests to the screen manager, input blocking, finding
// layers and objects by key, and the stadium behind the front end. The
// requests only queue: the manager acts on them after the frame's scripts.

#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

// Handlers here queue requests for the screen manager, set input blocks and flags on the host, and
// look up layers, objects and load sets by key. Natives that act on an object turn its handle into
// a layer index first, and with an unusable handle they do nothing and reply 0. The searches are
// linear and take the first match. On/off arguments count by their low byte alone, so 0x100 is off
// and 0x101 is on.
bool low_byte(std::span<const std::uint32_t> args, std::size_t i) { return (arg(args, i) & 0xFF) != 0; }

// The layer of the object the first argument names; none when it is not
// usable or missing.
std::optional<std::size_t> object_layer(FrontEnd& fe, std::span<const std::uint32_t> args) {
    if (args.empty()) return std::nullopt;
    // The lookup gives null for a handle that names no object, such as a layer handle or one
    // between two objects.
    const layer::Object* o = fe.lenient_obj(args[0]);
    if (!o) return std::nullopt;
    return o->layer;
}

// The list may be shorter than the layer list; it grows on demand, and the entries added on the
// way start unblocked.
void block(FrontEnd& fe, std::size_t layer, bool on) {
    if (fe.input_blocks.size() <= layer) fe.input_blocks.resize(layer + 1, false);
    fe.input_blocks[layer] = on;
}

// One instance per request kind, all queuing the layer of the named object. A call with node
// 0xABCD and flag word 0x100 queues node 0xABCD with flag 0.
template <std::uint8_t Kind>
vm::Result<Reply> request(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const auto l = object_layer(fe, args);
    if (!l) return done();
    Request r;
    r.kind = Kind;
    r.layer = *l;
    // Relies on the order of the kinds: those up to JumpToNode carry a node and a flag, while the
    // later ones ignore further arguments and keep the defaults.
    if constexpr (Kind <= Request::JumpToNode) {
        r.flag = low_byte(args, 2) ? 1 : 0;
        r.node = arg(args, 1);
    }
    // An exit by position stops the layer's input before the manager sees it.
    if constexpr (Kind == Request::Exit) block(fe, *l, true);
    fe.requests.push_back(r);
    return done();
}

vm::Result<Reply> set_exit_request_flag(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    fe.exit_requested = true;
    return done();
}

// Blocks or unblocks the object's layer together with every layer of the same screen, active or
// not. A missing second argument unblocks.
vm::Result<Reply> block_input(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const auto l = object_layer(fe, args);
    // The index comes from the object, so it is checked before fe.layers is read with it.
    if (!l || *l >= fe.layers.size()) return done();
    const bool on = low_byte(args, 1);
    // Two empty optionals compare equal, so without the test for a screen below, a layer that has
    // none would also block all others without one.
    const std::optional<std::size_t> screen = fe.layers[*l].screen;
    for (std::size_t i = 0; i < fe.layers.size(); ++i)
        if (i == *l || (screen && fe.layers[i].screen == screen)) block(fe, i, on);
    return done();
}

// Keeps the whole low byte and not just on or off: 0x102 stores 2.
vm::Result<Reply> toggle_input(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.input_gate = static_cast<std::uint8_t>(arg(args, 0));
    return done();
}

// Finds the first active layer with the given hash. The reply is a status, 0 for found and
// 0xFFFFFFFF for not; the handle goes to the addresses in the second and third arguments.
vm::Result<Reply> find_layer(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t key = arg(args, 0);
    std::size_t i = 0;
    while (i < fe.layers.size() && !(fe.layers[i].active && fe.layers[i].hash == key)) ++i;
    if (i == fe.layers.size()) return done(0xFFFFFFFF);
    // With the key alone the call is a plain test for existence and writes nothing.
    if (args.size() < 2) return done();
    // Handles lie 64 apart, so layer 1 is kLayerBase + 64.
    const std::uint32_t handle = kLayerBase + 64u * static_cast<std::uint32_t>(i);
    if (args[1] != 0) {
        if (auto w = vm.memory.write_u32(args[1], handle); !w) return zvk_core::fail(vm::Error::memory(w.error()));
    }
    // The same handle goes to the second address. A fault here leaves the first one already
    // written.
    if (args.size() >= 3 && args[2] != 0) {
        if (auto w = vm.memory.write_u32(args[2], handle); !w) return zvk_core::fail(vm::Error::memory(w.error()));
    }
    return done();
}

// Ids need to be unique only within a layer, since just that layer's own list is searched. A bad
// layer handle and an unknown id both reply 0.
vm::Result<Reply> find_object_in_layer(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const auto l = args.empty() ? std::nullopt : fe.layer_index(args[0]);
    if (!l) return done();
    const std::uint32_t id = arg(args, 1);
    for (std::size_t i : fe.layers[*l].objects)
        if (i < fe.objects.size() && fe.objects[i].id == id) return done(layer::handle(i));
    return done();
}

// Replies with the position of the key in load_sets. An unknown key replies 0, the same as the
// first set, so the reply alone does not tell the two apart.
vm::Result<Reply> load_set_id(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const std::uint32_t key = arg(args, 0);
    for (std::size_t i = 0; i < fe.load_sets.size(); ++i)
        if (fe.load_sets[i] == key) return done(static_cast<std::uint32_t>(i));
    return done();
}

vm::Result<Reply> stadium_render(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.stadium_render = low_byte(args, 0);
    return done();
}

constexpr NamedHandler kNatives[] = {
    {"General_RequestExit", request<Request::Exit>},
    {"General_RequestExitToNode", request<Request::ExitToNode>},
    {"General_RequestJumpToNode", request<Request::JumpToNode>},
    {"General_PreTransitionDone", request<Request::PreTransitionDone>},
    {"General_ReadyToExit", request<Request::ReadyToExit>},
    {"General_SetExitRequestFlag", set_exit_request_flag},
    {"General_BlockInput", block_input},
    {"General_ToggleInputOnOff", toggle_input},
    {"General_FindLayer", find_layer},
    {"General_FindObjectInLayer", find_object_in_layer},
    {"General_LoadSetIDFromCRC", load_set_id},
    {"General_EnableStadiumRender", stadium_render},
};

}  // namespace

std::span<const NamedHandler> general_flow_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
