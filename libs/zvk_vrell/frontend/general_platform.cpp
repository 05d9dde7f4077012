// The controls screens' key natives, the platform and build answers the
// old scripts ask for, the engine switches the host keeps, and the natives
// the old engine needed and this one does not.

#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

// The key natives pass their arguments, cut to 8 or 16 bits, on to fe.keys, which holds the
// bindings and the last raw key. Other handlers answer with constants or with switches kept on the
// host, and one picks a controller number from bits in the datastore. Natives with nothing to do
// here share a handler that replies 0, so scripts can still call them.
constexpr std::uint32_t kCollected = 0x1527016B;  // "SkyhoopCards"
constexpr std::uint32_t kLoadingEntry = 0xE659B2FC;

// Keeps the low byte, so 0x101 names player 1. force_feedback uses it too, as an on/off value.
std::uint8_t player(std::span<const std::uint32_t> args) { return static_cast<std::uint8_t>(arg(args, 0)); }

vm::Result<Reply> get_control_key(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return done(fe.keys.get(player(args), static_cast<std::uint16_t>(arg(args, 1))));
}

vm::Result<Reply> set_control_key(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.keys.set(player(args), static_cast<std::uint16_t>(arg(args, 1)), static_cast<std::uint16_t>(arg(args, 2)));
    return done();
}

vm::Result<Reply> is_key_free(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return done(fe.keys.is_free(player(args), static_cast<std::uint16_t>(arg(args, 1))));
}

// Keys 0, 3, 6, 9 and 23 fit controls 1 to 10; all other keys fit control 0, those above 10 or a
// missing control. Key 3 with control 5 gives 1 and with control 0 gives 0; key 4 gives the
// reverse.
vm::Result<Reply> is_key_type_compatible(FrontEnd&, vm::Vm&, std::span<const std::uint32_t> args) {
    const std::uint32_t key = arg(args, 0), control = arg(args, 1);
    const bool axis = key == 0 || key == 3 || key == 6 || key == 9 || key == 23;
    const bool plain = args.size() < 2 || control == 0 || control > 10;
    return done(axis != plain);
}

// Reading consumes the key: it is cleared, so a second call replies 0 until another one is
// recorded.
vm::Result<Reply> get_raw_key(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    const std::uint32_t key = fe.keys.raw_key;
    fe.keys.raw_key = 0;
    return done(key);
}

// The outcome shows just in the message; the reply is 0 whether the save worked or not.
vm::Result<Reply> save_key_bindings(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    fe.message(fe.keys.save() ? "Key config save OK" : "Key config save failed");
    return done();
}

vm::Result<Reply> load_key_bindings(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    // A failed load gives no message, unlike a failed save.
    if (fe.keys.load()) fe.message("Key config read OK");
    return done();
}

template <std::uint32_t Answer>
vm::Result<Reply> answer(FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) {
    return done(Answer);
}

// With controllers present, players 0 and 1 have one and higher numbers do not. A call without an
// argument asks about controllers in general and replies 1.
vm::Result<Reply> controller_present(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    if (!fe.controllers_present) return done(0);
    return done(args.empty() || player(args) <= 1);
}

vm::Result<Reply> render_to_texture(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    return done(fe.render_to_texture);
}

vm::Result<Reply> set_loading_controller(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t>) {
    // An element that cannot be read counts as 0. The shift binds tighter than the mask, so this
    // takes bit b of the value.
    auto bit = [&](std::uint32_t element, unsigned b) -> unsigned {
        return fe.datastore_u16(vm.memory, kCollected, element).value_or(0) >> b & 1;
    };
    const unsigned b1 = bit(1, 2), b0 = bit(0, 3), b3 = bit(3, 3);
    // Written before the early return below, so the entry is set whichever reply follows.
    fe.set_datastore_u32(vm.memory, kLoadingEntry, 325);
    if (b3) return done(0);
    constexpr std::uint8_t kControllers[] = {1, 4, 5, 2};
    // b0 weighs 2 and b1 weighs 1: neither gives controller 1, b1 alone 4, b0 alone 5 and both 2.
    return done(kControllers[b1 + 2 * b0]);
}

vm::Result<Reply> force_feedback(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.force_feedback = player(args) != 0;
    return done();
}

// 0xFFFFFFFF is not stored: it resets a current value of 2 to 0 and leaves any other as it is.
// Every other word is stored, and a call without an argument stores 0.
vm::Result<Reply> puppet_hack(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const std::uint32_t value = arg(args, 0);
    if (value != 0xFFFFFFFF) fe.puppet_hack = value;
    else if (fe.puppet_hack == 2) fe.puppet_hack = 0;
    return done();
}

vm::Result<Reply> inert(FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) { return done(); }

// Natives with a fixed reply are instances of answer, so their values are set here and not in a
// handler body.
constexpr NamedHandler kNatives[] = {
    {"General_GetControlKey", get_control_key},
    {"General_SetControlKey", set_control_key},
    {"General_IsKeyFree", is_key_free},
    {"General_IsKeyTypeCompatible", is_key_type_compatible},
    {"General_GetRawKey", get_raw_key},
    {"General_SaveKeyBindings", save_key_bindings},
    {"General_LoadKeyBindings", load_key_bindings},
    {"General_GetPlatformType", answer<1>},
    {"General_GetBuildType", answer<1>},
    {"General_GetNumPadsConnected", answer<0>},
    {"General_IsPlayersControllerPresent", controller_present},
    {"General_UseRenderToTexture", render_to_texture},
    {"General_SetLoadingController", set_loading_controller},
    {"General_EnableForceFeedback", force_feedback},
    {"General_PuppetHack", puppet_hack},
    {"General_NoAxesPlayerControls", inert},
    {"General_SetDepthOfField", inert},
    {"General_SetScreenOffsets", inert},
    {"General_MoveScreenOffset", inert},
    {"General_MoveScreenOffsetUp", inert},
    {"General_MoveScreenOffsetDown", inert},
    {"General_MoveScreenOffsetLeft", inert},
    {"General_MoveScreenOffsetRight", inert},
    {"General_Mudlark", inert},
};

}  // namespace

std::span<const NamedHandler> general_platform_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
