// Pad changes become events, and events reach the objects' handlers and move
// the menus' selections; the handler calls that the screen manager makes of
// a whole layer live here too.

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using zvk_core::fail;
using layer::Kind;

namespace {

// Indexes into an object's handler table.
enum : std::size_t { Selected = 3, Deselected = 4, AcceptHandler = 5, BackHandler = 6, ButtonsHandler = 9,
                     GeneralHandler = 11 };
// kPorts is bits 7 to 12, one for each of the ports 0 to 5; kAnyInput is those bits plus
// kIsSelected.
constexpr std::uint32_t kNoInput = 0x1, kOutOfPlay = 0x8, kSelectable = 0x10, kIsSelected = 0x20,
                        kPorts = 0x1F80, kAnyInput = 0x1FA0;
constexpr std::uint16_t kStyle = 0xBC, kSelection = 0xC0;
constexpr std::uint32_t kHorizontal = 0x1, kNoNavigation = 0x2, kWrap = 0x4;
constexpr std::uint32_t kUp = 0x10, kDown = 0x20, kLeft = 0x40, kRight = 0x80;
// Previous and next, wrapped and not.
constexpr std::uint16_t kPrevWrapped = 0xD0, kNextWrapped = 0xD4, kPrev = 0xD8, kNext = 0xDC;

// Port 2, for example, needs bit 0x200. The range test comes before the shift, so a large port
// number never shifts by more than the word holds.
bool takes_port(std::uint32_t flags, std::uint8_t port) {
    return (flags & kPorts) != 0 && port < 6 && (flags & (0x80u << port)) != 0;
}

}  // namespace

vm::Result<void> FrontEnd::call_script(vm::Vm& vm, std::size_t script, std::uint32_t key,
                                       std::span<const std::uint32_t> args) {
    if (script >= vm.scripts.size()) return fail(vm::Error::no_such_export(key));
    auto r = vm.execute(*this, static_cast<std::uint32_t>(script), key, args);
    if (!r) return fail(std::move(r.error()));
    return {};
}

vm::Result<void> FrontEnd::call_in_layer(vm::Vm& vm, std::size_t layer, std::uint32_t key,
                                         std::span<const std::uint32_t> args) {
    // A layer past the list is passed on as a script index past its list, so call_script reports
    // it as a missing export.
    return call_script(vm, layer < layers.size() ? layers[layer].script : vm.scripts.size(), key, args);
}

void FrontEnd::step_controllers() {
    for (const pad::Posted& p : pads.step(input_gate)) {
        const EventKind kind = p.kind == pad::Posted::Mask     ? EventKind::Buttons
                               : p.kind == pad::Posted::Accept ? EventKind::Accept
                                                               : EventKind::Back;
        // Events are only queued here; handlers run when pump takes them out. The mask is carried
        // for button changes and is 0 for accept and back.
        events.push_back({kind, p.port, p.value, p.kind == pad::Posted::Mask ? p.mask : 0});
    }
}

namespace {

// One `Buttons` press on one menu.
vm::Result<void> navigate(FrontEnd& fe, vm::Vm& vm, std::size_t menu, std::uint32_t mask) {
    const layer::Object& m = fe.objects[menu];
    const std::uint32_t style = m.slot(kStyle);
    const std::uint32_t current = m.slot(kSelection);
    // A selection of 0 means nothing is selected, and then there is no place to move from.
    if ((style & kNoNavigation) != 0 || current == 0) return {};
    const bool horizontal = (style & kHorizontal) != 0;
    // When both directions are in the mask, the previous one wins.
    const bool previous = (mask & (horizontal ? kLeft : kUp)) != 0;
    if (!previous && (mask & (horizontal ? kRight : kDown)) == 0) return {};
    if (!is_handle(current) || handle_index(current) >= fe.objects.size()) return {};
    const std::vector<std::size_t> children = m.children;
    std::size_t c = 0;
    while (c < children.size() && children[c] != handle_index(current)) ++c;
    // A selection that is not among the menu's children leaves the menu as it is.
    if (c == children.size()) return {};

    const bool wrap = (style & kWrap) != 0;
    const std::size_t n = children.size();
    std::optional<std::size_t> found;
    // Steps run from 1 to n - 1, so each other child is tried at most once and the current one
    // never; a menu with a single child does not move.
    for (std::size_t step = 1; step < n && !found; ++step) {
        // Candidates walk away from c; past the end only with wrap.
        const bool wrapped = previous ? step > c : c + step >= n;
        // Once one step has wrapped, the later ones would too, so the search ends here.
        if (wrapped && !wrap) break;
        // Adding n first keeps the unsigned subtraction from going below zero. With n = 4 and c =
        // 1, going back tries 0, then 3, then 2.
        const std::size_t p = previous ? (c + n - step) % n : (c + step) % n;
        const std::size_t child = children[p];
        if (child < fe.objects.size() && (fe.objects[child].flags & kSelectable) != 0) found = p;
    }
    if (!found) return {};
    // The position found always differs from c, so comparing the two is enough to tell whether the
    // move wrapped.
    const bool wrapped = previous ? *found > c : *found < c;
    // The selection is changed before the script is told, and a failure here means that no
    // callback runs.
    if (auto s = fe.select(vm.memory, menu, children[*found]); !s) return s;
    const std::uint16_t slot = previous ? (wrapped ? kPrevWrapped : kPrev) : (wrapped ? kNextWrapped : kNext);
    const std::uint32_t key = fe.objects[menu].slot(slot);
    if (key == 0) return {};
    const std::uint32_t mh = layer::handle(menu);
    // The menu's handle goes in twice, followed by the old selection, read before the change, and
    // the new one.
    const std::array<std::uint32_t, 4> args{mh, mh, current, layer::handle(children[*found])};
    return fe.call_in_layer(vm, fe.objects[menu].layer, key, args);
}

// One event offered to one object.
vm::Result<void> deliver(FrontEnd& fe, vm::Vm& vm, std::size_t index, const FeEvent& ev) {
    layer::Object& o = fe.objects[index];
    if ((o.flags & kOutOfPlay) != 0) return {};
    const std::uint32_t h = layer::handle(index);
    const std::size_t layer = o.layer;
    if (ev.kind == EventKind::Selected || ev.kind == EventKind::Deselected) {
        // Selection events are matched by id, not by index, so several objects with the same id
        // can respond. An object with neither handler set keeps its flag unchanged.
        if ((o.handlers[Selected] == 0 && o.handlers[Deselected] == 0) || (o.flags & kSelectable) == 0 ||
            o.id != ev.value)
            return {};
        const bool on = ev.kind == EventKind::Selected;
        // The flag changes even if the handler for this direction is missing; having the other one
        // is enough to get here.
        o.flags = on ? o.flags | kIsSelected : o.flags & ~kIsSelected;
        const std::uint32_t key = o.handlers[on ? Selected : Deselected];
        if (key == 0) return {};
        return fe.call_in_layer(vm, layer, key, std::array{h});
    }
    // Selection events have already returned above, so this flag holds back pad events only.
    if ((o.flags & kNoInput) != 0) return {};
    const bool menu = o.kind == Kind::Menu;
    // A menu goes on without any handler, since a button event may still move its selection.
    if (!menu && o.handlers[AcceptHandler] == 0 && o.handlers[BackHandler] == 0 && o.handlers[ButtonsHandler] == 0)
        return {};
    if ((o.flags & kAnyInput) == 0 || fe.input_blocked(layer) || !takes_port(o.flags, ev.port)) return {};
    if (ev.kind == EventKind::Buttons) {
        // Only value 2 moves the selection, while the buttons handler below is called for other
        // values too. If navigating fails, that handler is not called.
        if (menu && ev.value == 2) {
            if (auto n = navigate(fe, vm, index, ev.mask); !n) return n;
        }
        // Navigating may have run a script that adds objects, so the object is looked up again by
        // index instead of through o.
        const std::uint32_t key = fe.objects[index].handlers[ButtonsHandler];
        if (key == 0) return {};
        return fe.call_in_layer(vm, layer, key, std::array{h, 1u, std::uint32_t{ev.port}, ev.value, ev.mask});
    }
    // Accept and back answer the release only.
    if (ev.value != 1) return {};
    const bool accept = ev.kind == EventKind::Accept;
    const std::uint32_t key = o.handlers[accept ? AcceptHandler : BackHandler];
    if (key == 0) return {};
    // The second word tells the kinds of input apart: 1 for buttons, 2 for accept and 3 for back.
    return fe.call_in_layer(vm, layer, key, std::array{h, accept ? 2u : 3u, std::uint32_t{ev.port}, ev.value, 0u});
}

}  // namespace

// A failing handler does not stop delivery: other objects and later events still get their turn,
// and the first error is returned once the queue is empty. This differs from general_call, which
// stops at the first failure.
vm::Result<void> FrontEnd::pump(vm::Vm& vm) {
    std::optional<vm::Error> first;
    for (std::size_t delivered = 0; !events.empty(); ++delivered) {
        // Both bounds: handlers may re-queue one event per delivery for
        // good, or queue many per delivery and grow the queue itself.
        if (delivered == kMaxPumpEvents || events.size() > kMaxPumpEvents) {
            // Dropped, so that the next frame starts clean.
            events.clear();
            // Returned at once, in place of any handler error remembered so far.
            return fail(vm::Error::native(fmt::format("more than {} events in one pump", kMaxPumpEvents)));
        }
        // Copied and removed before delivery, because handlers may add to the queue while this
        // event is still in use.
        const FeEvent ev = events.front();
        events.pop_front();
        for (std::size_t l = 0; l < layers.size(); ++l) {
            if (!layers[l].active) continue;
            // Handlers may add objects and layers.
            const std::vector<std::size_t> list = layers[l].objects;
            for (std::size_t i : list) {
                if (i >= objects.size()) continue;
                if (auto r = deliver(*this, vm, i, ev); !r && !first) first = std::move(r.error());
            }
        }
    }
    if (first) return fail(std::move(*first));
    return {};
}

vm::Result<std::uint32_t> FrontEnd::dispatch(vm::Vm& vm, std::size_t layer, std::size_t handler) {
    return general_call(vm, layer, handler, {});
}

vm::Result<std::uint32_t> FrontEnd::general_with(vm::Vm& vm, std::size_t layer,
                                                 std::span<const std::uint32_t> words) {
    return general_call(vm, layer, GeneralHandler, words);
}

vm::Result<std::uint32_t> FrontEnd::general(vm::Vm& vm, std::size_t layer, std::uint32_t word) {
    return general_with(vm, layer, std::span<const std::uint32_t>(&word, 1));
}

// Calls one handler on each object of the layer that is in play and has it set, and returns how
// many were called. On a failure the count is lost, but the calls already made stand.
vm::Result<std::uint32_t> FrontEnd::general_call(vm::Vm& vm, std::size_t layer, std::size_t handler,
                                                 std::span<const std::uint32_t> words) {
    // A bad layer or handler index gives a count of 0, not an error. Handler 0 is refused as well.
    if (layer >= layers.size() || handler == 0 || handler >= layer::Object{}.handlers.size()) return 0u;
    const std::vector<std::size_t> list = layers[layer].objects;
    // Word 0 is kept free for the object's handle, filled in before each call; the caller's words
    // follow it unchanged.
    std::vector<std::uint32_t> args(1 + words.size());
    std::copy(words.begin(), words.end(), args.begin() + 1);
    std::uint32_t called = 0;
    for (std::size_t i : list) {
        if (i >= objects.size() || (objects[i].flags & kOutOfPlay) != 0) continue;
        const std::uint32_t key = objects[i].handlers[handler];
        if (key == 0) continue;
        args[0] = layer::handle(i);
        if (auto r = call_in_layer(vm, objects[i].layer, key, args); !r) return fail(std::move(r.error()));
        ++called;
    }
    return called;
}

vm::Result<void> FrontEnd::run_wipe_callbacks(vm::Vm& vm) {
    // The list is taken out first, so a callback that queues another adds it to the fresh list, to
    // run on the next call and not in this loop.
    const std::vector<Callback> due = std::exchange(wipe_callbacks, {});
    for (const Callback& c : due) {
        if (auto r = call_script(vm, c.script, c.function, std::array{c.argument}); !r) return r;
    }
    return {};
}

}  // namespace zvk_vrell::frontend
