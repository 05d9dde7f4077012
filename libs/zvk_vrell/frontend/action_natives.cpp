// Actions that scripts attach to objects, their removal, and the wipes of
// a layer with the watchers that report on them.

#include <algorithm>

#include "zvk_vrell/frontend/finish.hpp"
#include "zvk_vrell/frontend/object_natives.hpp"
#include "zvk_vrell/spline.hpp"

namespace zvk_vrell::frontend {

namespace {

enum : std::uint8_t { Alpha = 0, Colour = 1, Position = 2, Size = 3, Timer = 4, Spline = 5, Animation = 6 };
// The object is drawn at its own width and height.
constexpr std::uint32_t kOwnSize = 0x10000;

}  // namespace

// Appends an action that starts from the object's present state. Only the kind, options and params
// are taken from `kind`; its other fields are ignored. A bad handle fails before anything is
// changed.
vm::Result<void> FrontEnd::add_action(std::uint32_t handle, const layer::Action& kind, std::uint32_t id,
                                      const std::array<float, 4>& to, std::int32_t ms, std::uint32_t done_callback) {
    auto o = obj(handle);
    if (!o) return zvk_core::fail(std::move(o.error()));
    layer::Object& ob = **o;
    layer::Action a;
    a.kind = kind.kind;
    a.options = kind.options;
    a.params = kind.params;
    switch (a.kind) {
        // Alpha uses only the first component, matching the target that the alpha native passes.
        case Alpha: a.from = {ob.colour[3], 0.0f, 0.0f, 0.0f}; break;
        case Colour: a.from = ob.colour; break;
        case Position: a.from = ob.position; break;
        case Size:
            a.from = {static_cast<float>(ob.width), static_cast<float>(ob.height), 0.0f, 0.0f};
            // Set at once, not when the action ends, so the object is drawn at the width and
            // height being animated.
            ob.flags |= kOwnSize;
            break;
        // `options[0]` holds the target kind, so callers must have filled it in before they add a
        // spline.
        case Spline: spline::begin(ob, a.options[0]); break;
        default: break;
    }
    a.id = id;
    // Scripts give durations in milliseconds, while actions run in frames.
    a.frames = objects::frames_of(ms);
    a.to = to;
    a.done_callback = done_callback;
    // The new action goes last; the timer native relies on this to find it again.
    ob.actions.push_back(a);
    return {};
}

namespace objects {

namespace {

using zvk_core::fail;

layer::Action record(std::uint8_t kind) {
    layer::Action a;
    a.kind = kind;
    return a;
}

// Turns the bare success of `add_action` into an empty reply for the script and passes an error
// through.
vm::Result<Reply> added(vm::Result<void> r) {
    if (!r) return fail(std::move(r.error()));
    return done();
}

// The natives share a layout: handle, id, the kind's own values, then duration and callback. Here
// the single target value is argument 2.
vm::Result<Reply> alpha(FrontEnd& fe, vm::Vm&, Args args) {
    return added(fe.add_action(arg(args, 0), record(Alpha), arg(args, 1), {arg_f32(args, 2), 0.0f, 0.0f, 0.0f},
                               arg_i32(args, 3), arg(args, 4)));
}

// Colour and position: three floats, the fourth target component 0.
template <std::uint8_t Kind>
vm::Result<Reply> three(FrontEnd& fe, vm::Vm&, Args args) {
    return added(fe.add_action(arg(args, 0), record(Kind), arg(args, 1),
                               {arg_f32(args, 2), arg_f32(args, 3), arg_f32(args, 4), 0.0f}, arg_i32(args, 5),
                               arg(args, 6)));
}

vm::Result<Reply> size(FrontEnd& fe, vm::Vm&, Args args) {
    // Only the low 16 bits of each size count, so 0x10040 is taken as 64.
    const auto w = static_cast<float>(arg(args, 2) & 0xFFFF), h = static_cast<float>(arg(args, 3) & 0xFFFF);
    return added(fe.add_action(arg(args, 0), record(Size), arg(args, 1), {w, h, 0.0f, 0.0f}, arg_i32(args, 4),
                               arg(args, 5)));
}

vm::Result<Reply> timer(FrontEnd& fe, vm::Vm&, Args args) {
    // `add_action` has no parameter for a start value, so the counter is written afterwards. Its
    // success also proves the handle, which makes the index below valid.
    if (auto r = fe.add_action(arg(args, 0), record(Timer), arg(args, 1), {}, arg_i32(args, 3), arg(args, 4)); !r)
        return fail(std::move(r.error()));
    // The run counter, which `finish` counts down.
    fe.objects[handle_index(arg(args, 0))].actions.back().from[0] = static_cast<float>(arg_i32(args, 2));
    return done();
}

vm::Result<Reply> animate(FrontEnd& fe, vm::Vm&, Args args) {
    layer::Action a = record(Animation);
    // Only the options and params matter here; `add_action` copies them and leaves the start value
    // at its default.
    a.options = {static_cast<std::uint8_t>(arg_bool(args, 4) ? 1 : 0), 0, 0};
    // The step is a script word: -1 as its 32 bits. The last frame shown
    // starts as one no animation shows.
    a.params = {arg(args, 2), arg_bool(args, 3) ? 0xFFFFFFFFu : 1u, static_cast<std::uint32_t>(-999)};
    return added(fe.add_action(arg(args, 0), a, arg(args, 1), {}, arg_i32(args, 5), arg(args, 6)));
}

// A path of `Target` kind: key table and count in arguments 3 and 4.
template <std::uint8_t Target, std::size_t CallbackAt = 5, bool Looping = false>
vm::Result<Reply> path(FrontEnd& fe, vm::Vm&, Args args) {
    layer::Action a = record(Spline);
    // Argument 6 is read as the loop flag only where `Looping` is set. The relative path has its
    // callback there instead, so the two must not be combined.
    a.options = {Target, static_cast<std::uint8_t>(Looping && arg_bool(args, 6) ? 1 : 0), 0};
    a.params = {arg(args, 3), arg(args, 4), 0};
    // There is no target value: the key table in the params describes the whole path.
    return added(fe.add_action(arg(args, 0), a, arg(args, 1), {}, arg_i32(args, 2), arg(args, CallbackAt)));
}

// Removed before its end state is applied; its callback is not raised.
vm::Result<Reply> kill_action(FrontEnd& fe, vm::Vm&, Args args) {
    // A handle without an object, or an id that no action has, is quietly ignored.
    auto i = lenient(fe, arg(args, 0));
    if (!i) return done();
    layer::Object& o = fe.objects[*i];
    // Takes the first match only; a second action with the same id stays attached.
    const auto it = std::find_if(o.actions.begin(), o.actions.end(),
                                 [id = arg(args, 1)](const layer::Action& a) { return a.id == id; });
    if (it == o.actions.end()) return done();
    // Copied because erasing destroys the element, and `finish` still needs it.
    layer::Action a = *it;
    o.actions.erase(it);
    (void)finish(o, a);
    return done();
}

vm::Result<Reply> activate_wipe(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    const auto known = fe.wipes.find(arg(args, 1));
    // An unknown wipe answers 1 and leaves the layer's present wipe running.
    if (known == fe.wipes.end()) return done(1);
    layer::Layer* l = layer_of(fe, *i);
    if (!l) return done();
    wipe::LayerWipe& w = l->wipe;
    // Restarts the layer's wipe in place. The watchers are not touched, so those added earlier
    // also watch the new wipe.
    w.data = known->second;
    w.reverse = arg_bool(args, 2);
    // A duration the script leaves out becomes 0 frames.
    w.frames = passed(args, 3) ? frames_of(arg_i32(args, 3)) : 0;
    w.callback = arg(args, 4);
    w.frame = 0;
    return done();
}

vm::Result<Reply> add_wipe_watcher(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = lenient(fe, arg(args, 0));
    // The lookup is the lenient one, yet a missing object is an error here, unlike in
    // `kill_action`.
    if (!i) return fail(vm::Error::native("AddWipeWatcher: no object"));
    layer::Layer* l = layer_of(fe, *i);
    if (!l) return done();
    const std::int32_t d = arg_i32(args, 3);
    // The direction is reduced to its sign: -5 becomes -1, 0 stays 0 and 7 becomes 1. The watcher
    // keeps the object's index, not its handle.
    l->wipe.watchers.push_back({*i, arg(args, 1), arg_f32(args, 2), (d > 0) - (d < 0), arg_bool(args, 4)});
    return done();
}

// The object only picks the layer: the watcher may watch any of its objects.
vm::Result<Reply> delete_wipe_watcher(FrontEnd& fe, vm::Vm&, Args args) {
    auto i = strict(fe, arg(args, 0));
    if (!i) return fail(std::move(i.error()));
    layer::Layer* l = layer_of(fe, *i);
    if (!l) return done();
    auto& ws = l->wipe.watchers;
    // Matches on the key alone and removes one watcher per call, even if several share the key.
    const auto it =
        std::find_if(ws.begin(), ws.end(), [key = arg(args, 1)](const wipe::Watcher& w) { return w.key == key; });
    if (it != ws.end()) ws.erase(it);
    return done();
}

// The paths differ only in their template arguments. The sprite path alone takes a loop flag, and
// the relative puppet path alone has its callback in argument 6.
constexpr NamedHandler kNatives[] = {
    {"LayerObj_AddAction_Alpha", alpha},
    {"LayerObj_AddAction_Colour", three<Colour>},
    {"LayerObj_AddAction_Position", three<Position>},
    {"LayerObj_AddAction_Size", size},
    {"LayerObj_AddAction_Timer", timer},
    {"LayerObj_Sprite_AddAction_Animate", animate},
    {"LayerObj_Model_AddAction_Spline", path<spline::kModel>},
    {"LayerObj_SkyhoopCard_AddAction_Spline", path<spline::kCard>},
    {"LayerObj_Camera_AddAction_Spline", path<spline::kCamera>},
    {"LayerObj_Sprite_AddAction_Spline", path<spline::kSprite, 5, true>},
    {"LayerObj_Puppet_AddAction_Spline", path<spline::kPuppet>},
    {"LayerObj_Puppet_AddAction_RelativeSpline", path<spline::kRelativePuppet, 6>},
    {"LayerObj_KillAction", kill_action},
    {"LayerObj_ActivateWipe", activate_wipe},
    {"LayerObj_AddWipeWatcher", add_wipe_watcher},
    {"LayerObj_DeleteWipeWatcher", delete_wipe_watcher},
};

}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const NamedHandler> action_natives() { return kNatives; }

}  // namespace objects

}  // namespace zvk_vrell::frontend
