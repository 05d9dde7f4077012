// Puppet objects: each steps its animation controller once per front-end
// frame and calls the scripts back when a watched clip has played out.

#include "zvk_vrell/frontend/puppets.hpp"

#include <bit>
#include <variant>

#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/place.hpp"

namespace zvk_vrell::puppet {

// The clips and the rest pose are copied, so one set can serve several puppets. The callbacks
// start unarmed.
Puppet Puppet::create(const PuppetSet& set) {
    Puppet p;
    p.character.control.sets.push_back(set.set);
    p.character.control.pose = set.pose;
    return p;
}

}  // namespace zvk_vrell::puppet

namespace zvk_vrell::frontend {

using zvk_core::fail;
namespace control = zvk_anim::control;

namespace {

// Object flag that makes puppet_root turn the puppet half way round.
constexpr std::uint32_t kFacesBack = 0x400000;

}  // namespace

// Replaces a puppet the object already has, along with its running animation and pending
// callbacks.
void FrontEnd::add_puppet(std::size_t object, const puppet::PuppetSet& set) {
    puppets.insert_or_assign(object, puppet::Puppet::create(set));
}

// Starts the clip first and arms the callback slot afterwards; anim_frame later counts the
// completions and makes the call. An object without a puppet is no error.
vm::Result<void> FrontEnd::puppet_play(vm::Vm& vm, std::size_t object, std::string_view name, std::uint32_t value,
                                       std::uint32_t slot, std::uint32_t flags, std::uint32_t callback,
                                       std::uint32_t overlay, std::uint32_t callback_slot) {
    const auto it = puppets.find(object);
    if (it == puppets.end()) return {};
    puppet::Puppet& p = it->second;
    // The slot number comes from a script, so the bound also keeps the array index below in range.
    const bool wants = callback != 0 && overlay == 0 && callback_slot < puppet::kCallbackSlots;
    // Tested before the narrowing: a slot of 256 becomes 255, where a bare cast would make it 0.
    const auto mode = static_cast<std::uint8_t>(slot <= 2 ? slot : 255);
    std::optional<control::Listen> listen;
    // The slot number serves as the key by which anim_frame finds the callback again when the clip
    // ends.
    if (wants) listen = control::Listen{callback_slot, callback_slot};
    const std::uint32_t id = p.character.control.play(name, flags, mode, overlay, 1.0f, 0.0f, listen);
    // Leaves a callback armed earlier in the slot as it was.
    if (id == control::kNotFound || !wants) return {};
    puppet::Callback& s = p.callbacks[callback_slot];
    // Playing the same name again reuses the copy in script memory. The address test is needed for
    // an empty name, which equals the name of a fresh slot.
    if (s.name != name || s.address == 0) {
        // Names longer than the address space would not reach here: a
        // script's string is read as at most 4096 bytes.
        const auto len = static_cast<std::uint32_t>(name.size()) + 1;
        const auto at = vm.memory.alloc(len);
        if (!at) return fail(vm::Error::memory({vm.memory.next_alloc(), len}));
        std::vector<std::uint8_t> bytes(name.begin(), name.end());
        bytes.push_back(0);
        if (auto w = vm.memory.write(*at, bytes); !w) return fail(vm::Error::memory(w.error()));
        // Set only once the copy is written, so name and address agree even after a failure.
        s.name = std::string(name);
        s.address = *at;
    }
    s.clip = static_cast<std::int32_t>(control::clip_number(id));
    s.count = static_cast<std::int32_t>(value);
    s.function = callback;
    return {};
}

// Works in two passes: the first advances the puppets and gathers the callbacks that are due, the
// second calls the scripts. A script may start another animation, which rewrites the very slots
// the first pass walks through.
vm::Result<void> FrontEnd::anim_frame(vm::Vm& vm) {
    struct Due {
        std::size_t layer;
        std::uint32_t function;
        std::uint32_t handle;
        std::uint32_t address;
    };
    std::vector<Due> due;
    std::vector<control::Event> happened;
    for (auto& [index, p] : puppets) {
        if (index >= objects.size()) continue;
        const std::size_t layer = objects[index].layer;
        // The clip's time stands still while the layer is inactive.
        if (layer >= layers.size() || !layers[layer].active) continue;
        happened.clear();
        p.character.update(anim_seed, happened, frame_time);
        for (const control::Event& e : happened) {
            const auto* ended = std::get_if<control::Ended>(&e);
            if (!ended || ended->key >= puppet::kCallbackSlots) continue;
            puppet::Callback& s = p.callbacks[ended->key];
            // The slot may have been armed for another clip since this one started.
            if (static_cast<std::int32_t>(control::clip_number(ended->id)) != s.clip) continue;
            // Compared before the decrease: the scripts may set any count,
            // the lowest included, which must fire rather than wrap.
            if (s.count > 1) {
                // A count of 3 goes to 2, then 1, and the third completion fires.
                --s.count;
                continue;
            }
            s.count = 0;
            s.clip = -1;
            if (s.function != 0) {
                due.push_back({layer, s.function, layer::handle(index), s.address});
                // Disarmed before the script runs, so a failing call does not repeat and a script
                // can arm the slot again.
                s.function = 0;
            }
        }
    }
    for (const Due& d : due) {
        const std::size_t script = layers[d.layer].script;
        if (script >= vm.scripts.size()) continue;
        const vm::Export* e = vm.scripts[script].exported(d.function);
        // An error ends the frame and drops the calls still due.
        if (!e || !e->callable) return fail(vm::Error::no_such_export(d.function));
        const std::array<std::uint32_t, 3> args{d.handle, 0, d.address};
        if (auto r = vm.call_addr(*this, e->address, args); !r) return fail(std::move(r.error()));
    }
    return {};
}

std::optional<draw::Matrix> FrontEnd::puppet_root(std::size_t object) const {
    if (!puppets.contains(object) || object >= objects.size()) return std::nullopt;
    const layer::Object& o = objects[object];
    // With the low byte of 0x130 set, the slots give rotation and translation directly, and the
    // object's own rotation, position and facing flag are ignored.
    if ((o.slot(0x130) & 0xFF) != 0) {
        const draw::F4 q{o.slot_f32(0xCC), o.slot_f32(0xD0), o.slot_f32(0xD4), o.slot_f32(0xD8)};
        return draw::quat_matrix(q, {o.slot_f32(0xDC), o.slot_f32(0xE0), o.slot_f32(0xE4)});
    }
    draw::Matrix m = place::euler(o.rotation);
    m[12] = o.position[0];
    m[13] = o.position[1];
    m[14] = o.position[2];
    if ((o.flags & kFacesBack) == 0) return m;
    // Times a half turn about y; s is what the old engine's sine of pi gave.
    const float s = std::bit_cast<float>(0x33BBBD2Eu);
    // Both rows are computed from the unchanged m. For an identity, row 0 becomes -1, 0, s and row
    // 2 becomes -s, 0, -1, while the y axis and the position stay.
    draw::Matrix out = m;
    for (std::size_t r = 0; r < 4; ++r) {
        out[0 + r] = -m[0 + r] + s * m[8 + r];
        out[8 + r] = -s * m[0 + r] - m[8 + r];
    }
    return out;
}

}  // namespace zvk_vrell::frontend
