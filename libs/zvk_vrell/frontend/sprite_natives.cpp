// What sprites, animated sprites, models, cameras, cards and particle
// objects show, kept in their value slots. No kind test: on another kind
// they write the same slots.

#include <array>

#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend::objects {

namespace {

using zvk_core::fail;

constexpr std::uint16_t kResource = 0xBC, kStripResource = 0xC0, kStripFrames = 0xC4, kFrame = 0xC8,
                        kProgramStart = 0xCC, kCounter = 0xD0, kDelay = 0xD4, kLabels = 0xD8, kLoops = 0xEC;
constexpr std::uint16_t kDesc = 0xC0, kDescNew = 0x110;
constexpr std::uint32_t kDescWords = 19;

// Slot := argument 1, all of it or its low byte.
template <std::uint16_t Slot, bool Byte = false>
vm::Result<Reply> set_slot(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    fe.objects[*i].set_slot(Slot, Byte ? arg(args, 1) & 0xFF : arg(args, 1));
    return done();
}

template <std::uint16_t Slot>
vm::Result<Reply> get_slot(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    return done(i ? fe.objects[*i].slot(Slot) : 0);
}

// A new strip restarts at frame 0 only when its frame count is given.
vm::Result<Reply> set_strip(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    layer::Object& o = fe.objects[*i];
    o.set_slot(kStripResource, arg(args, 1));
    if (arg_i32(args, 2) > 0) {
        o.set_slot(kStripFrames, arg(args, 2));
        o.set_slot(kFrame, 0);
        o.set_slot(kLoops, 0);
    }
    return done();
}

vm::Result<Reply> reset_animation(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    layer::Object& o = fe.objects[*i];
    o.set_slot(kCounter, o.slot(kProgramStart));
    o.set_slot(kDelay, 0);
    return done();
}

// The label takes effect at once: the program runs one frame from it.
vm::Result<Reply> goto_label(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    layer::Object& o = fe.objects[*i];
    const std::uint32_t at = o.slot(static_cast<std::uint16_t>(kLabels + 4 * (arg(args, 1) & 0xFF)));
    if (at == 0) return done();
    o.set_slot(kCounter, at);
    layer::animate(o);
    return done();
}

// Every word is read before the handle is tested or a slot written.
vm::Result<Reply> set_particle_desc(FrontEnd& fe, vm::Vm& vm, Args args) {
    std::array<std::uint32_t, kDescWords> desc{};
    for (std::uint32_t k = 0; k < kDescWords; ++k) {
        auto w = vm.memory.u32(arg(args, 1) + 4 * k);
        if (!w) return fail(vm::Error::memory(w.error()));
        desc[k] = *w;
    }
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    layer::Object& o = fe.objects[*i];
    for (std::uint32_t k = 0; k < kDescWords; ++k) o.set_slot(static_cast<std::uint16_t>(kDesc + 4 * k), desc[k]);
    o.set_slot(kDescNew, 1);
    return done();
}

constexpr NamedHandler kNatives[] = {
    {"LayerObj_Sprite_SetResourceID", set_slot<kResource>},
    {"LayerObj_Sprite_GetResourceID", get_slot<kResource>},
    {"LayerObj_AnimatedSprite_SetResourceID", set_strip},
    {"LayerObj_AnimatedSprite_GetResourceID", get_slot<kStripResource>},
    {"LayerObj_AnimatedSprite_SetFrame", set_slot<kFrame, true>},
    {"LayerObj_AnimatedSprite_ResetAnimation", reset_animation},
    {"LayerObj_AnimatedSprite_GotoLabel", goto_label},
    {"LayerObj_Model_SetResource", set_slot<0xBC>},
    {"LayerObj_Model_SetRotationMode", set_slot<0xD4, true>},
    {"LayerObj_SkyhoopCard_SetRotationMode", set_slot<0xD8, true>},
    {"LayerObj_Camera_SetInterest", set_slot<0xBC>},
    {"LayerObj_Camera_SetFocusInterest", set_slot<0xC0>},
    {"LayerObj_Particle_SetDesc", set_particle_desc},
};

}  // namespace

std::span<const NamedHandler> sprite_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend::objects
