// Puppets' animations, their secondary fades and where they look. Every
// one is lenient, and an object without a puppet is treated as no object.

#include <cmath>

#include "zvk_core/text.hpp"
#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend::objects {

namespace {

using zvk_core::fail;

puppet::Puppet* puppet_of(FrontEnd& fe, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return nullptr;
    const auto it = fe.puppets.find(*i);
    return it == fe.puppets.end() ? nullptr : &it->second;
}

// Loop unless the animation is asked for once.
std::uint32_t default_flags(Args args) { return arg(args, 2) == 1 ? 0 : 1; }

// The flags a mode argument names; none, or a mode the old scripts never
// pass, gives 0.
std::uint32_t mode_flags(Args args, std::size_t at) {
    if (!passed(args, at)) return 0;
    switch (arg_i32(args, at)) {
        case -1: return default_flags(args);
        case 1: return 4;
        case 2: return 1;
        default: return 0;
    }
}

// The argument each member of the family takes its words from: 0 for none;
// a mode of 0 takes the default flags.
template <std::size_t Callback, std::size_t Overlay, std::size_t CallbackSlot, std::size_t Mode>
vm::Result<Reply> play(FrontEnd& fe, vm::Vm& vm, Args args) {
    if (!puppet_of(fe, args)) return done();
    auto name = vm.memory.cstr(arg(args, 1));
    if (!name) return fail(vm::Error::memory(name.error()));
    const std::uint32_t flags = Mode != 0 ? mode_flags(args, Mode) : default_flags(args);
    const auto word = [&](std::size_t at) { return at != 0 ? arg(args, at) : 0u; };
    auto r = fe.puppet_play(vm, handle_index(arg(args, 0)), zvk_core::utf8_lossy(*name), arg(args, 2), arg(args, 3),
                            flags, word(Callback), word(Overlay), word(CallbackSlot));
    if (!r) return fail(std::move(r.error()));
    return done();
}

// A duration of 0 reaches the target on the next step; so does one that is
// not a number, which would otherwise turn the weight into NaN for good.
template <bool Up>
vm::Result<Reply> fade(FrontEnd& fe, vm::Vm&, Args args) {
    puppet::Puppet* p = puppet_of(fe, args);
    if (!p) return done();
    float seconds = arg_f32(args, 1);
    if (std::isnan(seconds) || seconds == 0.0f) seconds = 0.0f;
    p->character.fade_target = Up ? 1.0f : 0.0f;
    p->character.fade_rate = (Up ? 1.0f : -1.0f) / seconds;
    return done();
}

vm::Result<Reply> look_at(FrontEnd& fe, vm::Vm&, Args args) {
    puppet::Puppet* p = puppet_of(fe, args);
    if (!p) return done();
    p->look_at = 1;
    p->point = {arg_f32(args, 1), arg_f32(args, 2), arg_f32(args, 3)};
    return done();
}

constexpr NamedHandler kNatives[] = {
    {"LayerObj_Puppet_PlayAnim", play<0, 0, 0, 0>},
    {"LayerObj_Puppet_PlayAnimCB", play<4, 0, 0, 0>},
    {"LayerObj_Puppet_PlayAnimCBID", play<4, 0, 5, 6>},
    {"LayerObj_Puppet_PlayAnimFlags", play<0, 0, 0, 4>},
    {"LayerObj_Puppet_PlayAnimCBFlags", play<4, 0, 0, 5>},
    {"LayerObj_Puppet_PlayAnimOverlay", play<0, 4, 0, 5>},
    {"LayerObj_Puppet_PlayAnimOverlayCB", play<4, 5, 0, 6>},
    {"LayerObj_Puppet_FadeDownSecondaryAnims", fade<false>},
    {"LayerObj_Puppet_FadeUpSecondaryAnims", fade<true>},
    {"LayerObj_Puppet_LookAtPosition", look_at},
};

}  // namespace

std::span<const NamedHandler> puppet_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend::objects
