// Texts' string ids and effects, menus' selections and sliders' positions.

#include <algorithm>
#include <cmath>

#include "zvk_vrell/frontend/object_natives.hpp"

namespace zvk_vrell::frontend::objects {

namespace {

using zvk_core::fail;
using layer::Kind;

// Slot offsets mean different things by kind: 0xBC is a text's string id but a slider's minimum,
// and 0xC0 a menu's selection but a slider's maximum. Most natives here do not test the kind, so
// on another kind they reach whatever lies at that offset.
constexpr std::uint16_t kStringId = 0xBC, kEffects = 0xC8, kStringIndex = 0xE8;
constexpr std::uint16_t kSelected = 0xC0, kStart = 0xC4;
constexpr std::uint16_t kMin = 0xBC, kMax = 0xC0, kPositions = 0xC4, kPosition = 0xC8, kCarried = 0xCC,
                        kCallback = 0xE4;
constexpr std::uint32_t kSelectable = 0x10;

// Getters are lenient: a bad handle answers 0 and does not fail the script.
vm::Result<Reply> get_slot(FrontEnd& fe, std::uint32_t handle, std::uint16_t slot) {
    auto i = lenient(fe, handle);
    return done(i ? fe.objects[*i].slot(slot) : 0);
}

vm::Result<Reply> get_string_id(FrontEnd& fe, vm::Vm&, Args args) { return get_slot(fe, arg(args, 0), kStringId); }

// Sets the string id (and with `Indexed` its index) and lays the text out
// again at once.
template <bool Set, bool Indexed>
vm::Result<Reply> set_string(FrontEnd& fe, vm::Vm& vm, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    if (Set) fe.objects[*i].set_slot(kStringId, arg(args, 1));
    if (Indexed) fe.objects[*i].set_slot(kStringIndex, arg(args, 2));
    // Has to follow the writes, so that the layout sees the new id and index. With neither
    // written, this is all the native does.
    fe.reformat(vm.memory, *i);
    return done();
}

template <bool Set>
vm::Result<Reply> effect_flag(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    // Without a mask there is nothing to change, and args[1] must not be read. A bad handle has
    // already failed by then.
    if (!passed(args, 1)) return done();
    layer::Object& o = fe.objects[*i];
    // With effects 0x6 and mask 0x3, setting gives 0x7 and resetting gives 0x4.
    o.set_slot(kEffects, Set ? o.slot(kEffects) | args[1] : o.slot(kEffects) & ~args[1]);
    return done();
}

vm::Result<Reply> get_selection(FrontEnd& fe, vm::Vm&, Args args) { return get_slot(fe, arg(args, 0), kSelected); }

// No kind test: an object without a selection answers 0, as the first child.
vm::Result<Reply> get_selection_index(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    const layer::Object& m = fe.objects[*i];
    // The slot holds a handle, so each child's index is turned into one for the comparison.
    const std::uint32_t selected = m.slot(kSelected);
    for (std::size_t k = 0; k < m.children.size(); ++k)
        if (layer::handle(m.children[k]) == selected) return done(static_cast<std::uint32_t>(k));
    return done();
}

vm::Result<Reply> set_start_index(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    // Keeps the low 16 bits, so 0x10002 is stored as 2. The current selection does not move.
    fe.objects[*i].set_slot(kStart, arg(args, 1) & 0xFFFF);
    return done();
}

// 0 for anything but a menu; 1 for a target that is no selectable child.
vm::Result<Reply> select_child(FrontEnd& fe, vm::Vm& vm, Args args, bool by_index) {
    auto menu = lenient(fe, arg(args, 0));
    // Unlike most natives here this one tests the kind, so on other objects the slot used for the
    // selection is left alone.
    if (!menu || fe.objects[*menu].kind != Kind::Menu) return done();
    const auto& children = fe.objects[*menu].children;
    std::optional<std::size_t> target;
    if (by_index) {
        // Read as a signed 16-bit number: 0xFFFF is -1 and finds no child, while 0x10001 is 1.
        const auto n = static_cast<std::int16_t>(arg(args, 1) & 0xFFFF);
        if (n >= 0 && static_cast<std::size_t>(n) < children.size()) target = children[static_cast<std::size_t>(n)];
    } else if (auto c = lenient(fe, arg(args, 1)); c && std::find(children.begin(), children.end(), *c) != children.end()) {
        target = *c;
    }
    // The range test comes first because it guards the read of the flags. The answer 1 is an
    // ordinary result for the script; only a failure inside select becomes an error.
    if (!target || *target >= fe.objects.size() || (fe.objects[*target].flags & kSelectable) == 0) return done(1);
    if (auto r = fe.select(vm.memory, *menu, *target); !r) return fail(std::move(r.error()));
    return done();
}

vm::Result<Reply> set_selection(FrontEnd& fe, vm::Vm& vm, Args args) { return select_child(fe, vm, args, false); }
vm::Result<Reply> set_selection_index(FrontEnd& fe, vm::Vm& vm, Args args) { return select_child(fe, vm, args, true); }

// The position of `value` between the slider's ends, clamped to its
// positions; a slider of none sits at -1.
std::uint32_t slider_position(const layer::Object& s, float value) {
    // With no positions n - 1 wraps round, which is -1 when read as signed, and the last line
    // returns just that.
    const std::uint32_t n = s.slot(kPositions);
    const double lo = s.slot_f32(kMin), hi = s.slot_f32(kMax);
    // Equal ends divide by zero; the infinity or NaN fails the finite test below and the slider
    // goes to 0.
    const double t = (static_cast<double>(value) - lo) / (hi - lo);
    // With 5 positions from 0 to 10, a value of 7 gives 4 * 0.7 = 2.8 and is cut to 2. A value of
    // 20 gives 8 and is held at 4, and -3 gives -1.2 and ends at 0.
    const double wide = static_cast<double>(static_cast<std::int32_t>(n - 1)) * t;
    std::int32_t i = 0;
    // Tested in double first: a double past the float range has no float.
    if (std::isfinite(wide) && std::fabs(wide) < 2147483648.0) {
        const auto p = static_cast<float>(wide);
        // Tested again because a double just below 2147483648 can round up to it as a float, which
        // no longer fits the integer.
        if (std::fabs(p) < 2147483648.0f) i = std::max(static_cast<std::int32_t>(p), 0);
    }
    return i < static_cast<std::int32_t>(n) ? static_cast<std::uint32_t>(i) : n - 1;
}

// The callback runs once the native has returned, in the same script call;
// a layer that went inactive is not called.
vm::Result<Reply> slider_set_value(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    layer::Object& s = fe.objects[*i];
    const std::uint32_t position = slider_position(s, arg_f32(args, 1));
    // Stored before the callback is decided on, so the slider moves even when no script is called.
    s.set_slot(kPosition, position);
    const std::uint32_t callback = s.slot(kCallback);
    const layer::Layer* l = layer_of(fe, *i);
    if (callback == 0 || !l || !l->active) return done();
    // The callback gets the slider's handle, the new position, the word kept in slot 0xCC and a
    // zero.
    return Reply{0, LayerCall{s.layer, callback, {layer::handle(*i), position, s.slot(kCarried), 0}}};
}

// The template arguments tell variants of one handler apart: set_string<false, false> writes no
// slot and only lays the text out again.
constexpr NamedHandler kNatives[] = {
    {"LayerObj_Text_GetStringID", get_string_id},
    {"LayerObj_Text_SetStringID", set_string<true, false>},
    {"LayerObj_Text_SetStringIDWithIndex", set_string<true, true>},
    {"LayerObj_Text_ForceReformatting", set_string<false, false>},
    {"LayerObj_Text_SetEffectFlag", effect_flag<true>},
    {"LayerObj_Text_ResetEffectFlag", effect_flag<false>},
    {"LayerObj_Menu_GetCurrentSelection", get_selection},
    {"LayerObj_Menu_GetCurrentSelectionIndex", get_selection_index},
    {"LayerObj_Menu_SetStartSelectionIndex", set_start_index},
    {"LayerObj_Menu_SetCurrentSelection", set_selection},
    {"LayerObj_Menu_SetCurrentSelectionIndex", set_selection_index},
    {"LayerObj_Slider_SetValue", slider_set_value},
};

}  // namespace

// The span points into a constant table that lives as long as the program.
std::span<const NamedHandler> text_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend::objects
