/*
 * Moves a front end from screen to screen and runs its frames. A change starts in `exit`, which
 * calls the leaving screen's handlers and loads the target. After that `transition_step` takes one
 * stage a frame, driven by flags that `frame` and `take_requests` set: build the target, activate
 * it and dismiss the old screen, then report the node entered. Screens share host layers through a
 * use count, and `own_layers` picks those used once, so the order of build, handlers, activation
 * and dismissal decides which layers get which calls.
 */
#include "zvk_vrell/screens/manager.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/vso.hpp"

namespace zvk_vrell::screens {

namespace {

enum : std::size_t { Destruct = 2, PreTransition = 7, PostTransition = 8 };
// Key of the data-store entry that receives a screen's key when one of its layers asks
// ReadyToExit.
constexpr std::uint32_t kReadyEntry = 0xB301029B;

// A layer entry's key: its script file's name hash without the extension.
std::uint32_t layer_key(std::string_view file) {
    // Cuts at the last dot, so "bg.vso" gives the hash of "bg", which is what `scripts` is keyed
    // by; a name without a dot is hashed whole.
    const std::size_t dot = file.rfind('.');
    return zvk_formats::flow::name_hash(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// A leaving screen (4 to 6) is still processed and drawn until it is dismissed, while a loading or
// built one (1 or 2) is not yet.
bool up(const Screen& s) { return s.state >= 3 && s.state <= 6; }

}  // namespace

Manager Manager::create(zvk_formats::flow::Flow flow, std::vector<zvk_formats::flow::Screen> screens,
                        const vm::Vm& vm,
                        std::span<const std::pair<std::size_t, std::vector<std::uint8_t>>> scripts) {
    Manager m;
    m.flow = std::move(flow);
    m.screens = std::move(screens);
    m.built.resize(m.screens.size());
    for (const auto& [index, bytes] : scripts) {
        if (index >= vm.scripts.size()) continue;
        auto parsed = zvk_formats::vso::Vso::parse(bytes);
        if (!parsed) continue;
        m.scripts.insert_or_assign(parsed->header_word, std::pair{index, bytes});
    }
    return m;
}

void Manager::start(std::uint32_t start) {
    node = start;
    // The first frame sees `load_start` and loads; the second finds the record in state 1, sets
    // `load_done`, then builds and activates.
    entering = load_start = true;
}

std::optional<std::size_t> Manager::entry(std::uint32_t key) const {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].hash == key) return i;
    return std::nullopt;
}

Screen* Manager::record(std::uint32_t key) {
    const auto e = entry(key);
    return e && built[*e] ? &*built[*e] : nullptr;
}

std::uint32_t Manager::key_of(std::uint32_t node_index) const {
    return node_index < flow.nodes.size() ? flow.nodes[node_index].hash : 0;
}

void Manager::set_state(Screen& s, std::uint8_t state) {
    s.state = state;
    steps.emplace_back(step::State{s.key, state});
}

std::vector<std::size_t> Manager::own_layers(const frontend::FrontEnd& host, std::size_t screen) const {
    std::vector<std::size_t> out;
    if (screen >= built.size() || !built[screen]) return out;
    // A layer with two users is left out, so while two screens share "bg" it gets no construct or
    // handler call from either.
    for (std::size_t l : built[screen]->layers)
        if (l < host.layers.size() && host.layers[l].active && host.layers[l].uses == 1) out.push_back(l);
    return out;
}

void Manager::frame(frontend::FrontEnd& host, vm::Vm& vm) {
    host.step_controllers();
    if (auto r = host.pump(vm); !r) {
        host.events.clear();
        steps.emplace_back(step::ScriptError{fmt::format("events: {}", r.error().text())});
    }
    if (auto r = host.run_wipe_callbacks(vm); !r)
        steps.emplace_back(step::ScriptError{fmt::format("wipe callback: {}", r.error().text())});

    std::vector<std::size_t> processed;
    for (const std::optional<std::size_t>& slot : {current, previous, loading}) {
        if (!slot || !built[*slot]) continue;
        Screen& s = *built[*slot];
        // Being seen here in state 1 is what completes a load. This loop runs before the requests
        // and the transition step, so a load they start is done in the next frame.
        if (s.state == 1) load_done = true;
        if (!up(s)) continue;
        const std::vector<std::size_t> list = s.layers;
        for (std::size_t l : list) {
            if (l >= host.layers.size() || !host.layers[l].active) continue;
            // A layer shared by two screens stands in both lists but must run once a frame.
            if (std::find(processed.begin(), processed.end(), l) != processed.end()) continue;
            processed.push_back(l);
            if (auto r = host.process(vm, l); !r)
                steps.emplace_back(
                    step::ScriptError{fmt::format("{}: process: {}", host.layers[l].name, r.error().text())});
        }
        // An immediate exit does not wait for the scripts: state 4 passes as PreTransitionDone and
        // state 6 as ReadyToExit.
        if (!s.immediate) continue;
        if (s.state == 4) {
            set_state(s, 5);
            pre_done = true;
        } else if (s.state == 6) {
            post_done = true;
        }
    }

    host.memcard_frame(vm);
    if (auto r = host.anim_frame(vm); !r)
        steps.emplace_back(step::ScriptError{fmt::format("puppets: {}", r.error().text())});
    // Requests are taken twice. This pass serves what scripts asked for during processing, so the
    // step below can act on it; the second serves what handlers called in that step asked for,
    // which would otherwise wait a frame.
    take_requests(host, vm);
    transition_step(host, vm);
    take_requests(host, vm);
}

void Manager::transition_step(frontend::FrontEnd& host, vm::Vm& vm) {
    if (entering) {
        if (load_start) {
            load(host, vm, key_of(node));
            load_start = load_done = false;
        } else if (load_done) {
            build(host, vm, key_of(node));
            activate(host, vm, key_of(node));
            entering = false;
            steps.emplace_back(step::Entered{node});
        }
        return;
    }
    if (!transition) return;
    const auto [from, to] = *transition;
    if (load_done && pre_done) {
        load_done = pre_done = false;
        // Building comes before the post-transition handlers: it raises the use count of a shared
        // layer to 2, so `own_layers` leaves it out and a layer that stays up gets no
        // post-transition call.
        build(host, vm, key_of(to));
        if (Screen* s = record(key_of(from))) {
            set_state(*s, 6);
            handlers(host, vm, s->index, PostTransition, "post-transition");
        }
    } else if (post_done) {
        post_done = false;
        // Activation must come before `dismiss`. While the old screen still holds its layers, a
        // shared one counts 2 and is not constructed again; after the dismissal it would count 1
        // and be constructed a second time.
        activate(host, vm, key_of(to));
        node = to;
        dismissed = false;
        // From here until the next frame's step, `exit` parks its target in `pending`.
        settling = true;
        previous.reset();
        dismiss(host, key_of(from));
        dismissed = true;
    } else if (dismissed) {
        // `settling` has to be cleared before `exit` is called below, which would otherwise park
        // the target again. The parked target is resolved now, against the new `node`.
        dismissed = settling = false;
        transition.reset();
        steps.emplace_back(step::Entered{node});
        if (pending) {
            const Target t = *pending;
            pending.reset();
            exit(host, vm, t);
        }
    }
}

void Manager::dismiss(frontend::FrontEnd& host, std::uint32_t key) {
    const auto e = entry(key);
    if (!e || !built[*e]) return;
    Screen& s = *built[*e];
    set_state(s, 7);
    const std::vector<std::size_t> list = std::move(s.layers);
    built[*e].reset();
    for (std::size_t l : list) {
        if (l >= host.layers.size()) continue;
        layer::Layer& layer = host.layers[l];
        // A count of 2 drops to 1 and the layer stays active for the other screen; at 0 it is
        // switched off. Its slot is kept, because layer numbers are places in this list.
        if (layer.uses > 0) --layer.uses;
        if (layer.uses == 0) {
            layer.active = false;
            host.release_texts(l);
        }
    }
}

void Manager::load(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key) {
    // One load at a time: a further call, even for an unknown key, returns without a step until
    // `activate` clears `loading`.
    if (loading) return;
    const auto e = entry(key);
    if (!e) {
        steps.emplace_back(step::FlowProblem{fmt::format("no screen for node {:08x}", key)});
        return;
    }
    loading = *e;
    if (!built[*e]) {
        Screen s;
        for (const auto& [name, hash] : screens[*e].load_sets) s.load_sets.push_back(hash);
        // The variables are read once, when the record is made; a missing data-store entry gives
        // key 0.
        for (const auto& [name, hash] : screens[*e].load_set_variables)
            s.load_sets.push_back(host.datastore_u32(vm.memory, hash).value_or(0));
        s.index = *e;
        s.key = screens[*e].hash;
        built[*e] = std::move(s);
    }
    Screen& s = *built[*e];
    set_state(s, 1);
    // Records the difference from the sets loaded before. Going from {Common, TitleSet} to
    // {Common, 0}, it holds load 0 and unload TitleSet, and Common is in neither list.
    step::LoadSets change;
    for (std::uint32_t k : s.load_sets)
        if (std::find(loaded.begin(), loaded.end(), k) == loaded.end()) change.load.push_back(k);
    for (std::uint32_t k : loaded)
        if (std::find(s.load_sets.begin(), s.load_sets.end(), k) == s.load_sets.end()) change.unload.push_back(k);
    steps.emplace_back(std::move(change));
    loaded = s.load_sets;
}

void Manager::build(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key) {
    const auto e = entry(key);
    if (!e || !built[*e]) return;
    set_state(*built[*e], 2);
    if (host.assets)
        host.assets->refresh_choices(
            [&](std::uint64_t script, std::uint32_t hash) { return host.choose(vm, script, hash); });

    static const std::uint32_t initialise = zvk_formats::flow::name_hash("__Initialise");
    const zvk_formats::flow::Screen& entry_ = screens[*e];
    std::vector<std::size_t> list;
    for (const zvk_formats::flow::Layer& le : entry_.layers) {
        const std::uint32_t k = layer_key(le.script_file);
        // Without `reload`, an active layer with the same key is shared instead of added: its
        // count goes from 1 to 2, and `__Initialise` is not run again.
        if (!le.reload) {
            auto live = std::find_if(host.layers.begin(), host.layers.end(),
                                     [&](const layer::Layer& l) { return l.active && l.hash == k; });
            if (live != host.layers.end()) {
                ++live->uses;
                list.push_back(static_cast<std::size_t>(live - host.layers.begin()));
                continue;
            }
        }
        const auto script = scripts.find(k);
        if (script == scripts.end()) {
            steps.emplace_back(step::ScriptError{fmt::format("{}: no script {}", entry_.name, le.script_file)});
            continue;
        }
        const auto& [index, bytes] = script->second;
        auto added = host.add_layer(vm, index, bytes);
        if (!added) {
            steps.emplace_back(step::ScriptError{fmt::format("{}: {}", le.script_file, added.error().text())});
            continue;
        }
        // `take_requests` looks up this owner. Sharing does not change it, so requests from a
        // shared layer count for the screen that added it.
        host.layers[*added].screen = *e;
        // Listed before `__Initialise` runs, so a failure there is reported but the layer stays.
        list.push_back(*added);
        const vm::Export* init = index < vm.scripts.size() ? vm.scripts[index].exported(initialise) : nullptr;
        // A script may do without the export; one that is not callable, such as a data symbol, is
        // reported as an error.
        if (!init) continue;
        vm::Result<std::uint32_t> r = init->callable ? vm.call_addr(host, init->address, {})
                                                     : zvk_core::fail(vm::Error::no_such_export(initialise));
        if (!r)
            steps.emplace_back(
                step::ScriptError{fmt::format("{}: __Initialise: {}", le.script_file, r.error().text())});
    }
    // Scripts may not reach the manager, so the record is still where it was.
    built[*e]->layers = std::move(list);
}

void Manager::activate(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key) {
    const auto e = entry(key);
    if (!e || !built[*e]) return;
    // The new current screen comes from `loading`, not from `key`, so `load` must have run for the
    // same key.
    previous = current;
    current = loading;
    loading.reset();
    set_state(*built[*e], 3);
    // Layers shared with the screen still up are passed over, as they are already running.
    for (std::size_t l : own_layers(host, *e)) {
        if (auto r = host.construct(vm, l); !r)
            steps.emplace_back(
                step::ScriptError{fmt::format("{}: construct: {}", host.layers[l].name, r.error().text())});
    }
}

void Manager::exit(frontend::FrontEnd& host, vm::Vm& vm, Target target) {
    // A later target replaces the parked one, and neither is checked until it is taken up.
    if (settling) {
        pending = target;
        return;
    }
    const std::optional<std::uint32_t> to = target.kind == Target::Kind::Node ? flow.node_by_hash(target.value)
                                                                              : flow.take_exit(node, target.value);
    if (!to) {
        steps.emplace_back(step::FlowProblem{fmt::format("{} from node {} leads nowhere", target.text(), node)});
        return;
    }
    // Before anything changes: a node without a screen could never finish
    // loading, and the leaving screen would be stuck half-way out.
    if (!entry(key_of(*to))) {
        steps.emplace_back(step::FlowProblem{fmt::format("no screen for node {:08x}", key_of(*to))});
        return;
    }
    transition = std::pair{node, *to};
    // Two nodes can show the same screen; then the pair is set, but no screen is left or loaded
    // and `node` stays.
    if (key_of(node) == key_of(*to)) return;
    // A leftover flag must not count for the new target; start-up, for one, leaves `load_done`
    // set.
    load_done = pre_done = post_done = false;
    steps.emplace_back(step::Transition{node, *to});
    if (Screen* s = record(key_of(node))) {
        set_state(*s, 4);
        const std::size_t index = s->index;
        // Two separate passes, so a failing destruct handler does not keep the pre-transition
        // handlers from running. The target is not built yet, so layers it will share are still
        // reached.
        handlers(host, vm, index, Destruct, "destruct");
        handlers(host, vm, index, PreTransition, "pre-transition");
    }
    // Loading comes last, so load-set variables are read after the handlers have run.
    load(host, vm, key_of(*to));
}

void Manager::handlers(frontend::FrontEnd& host, vm::Vm& vm, std::size_t screen, std::size_t event,
                       std::string_view name) {
    for (std::size_t l : own_layers(host, screen)) {
        // The first failure ends the pass, and the layers after it miss this event.
        if (auto r = host.dispatch(vm, l, event); !r) {
            steps.emplace_back(step::ScriptError{fmt::format("{}: {}: {}", host.layers[l].name, name, r.error().text())});
            return;
        }
    }
}

void Manager::request_exit(frontend::FrontEnd& host, vm::Vm& vm, Screen& s, bool immediate, Target target) {
    // Asking again while leaving changes nothing. During settling the new screen is already in
    // state 3, so its request goes through and `exit` parks it.
    if (s.state != 3) return;
    s.immediate = immediate;
    for (std::size_t l : s.layers) {
        if (host.input_blocks.size() <= l) host.input_blocks.resize(l + 1, false);
        host.input_blocks[l] = true;
    }
    exit(host, vm, target);
}

void Manager::take_requests(frontend::FrontEnd& host, vm::Vm& vm) {
    const std::vector<frontend::Request> requests = std::move(host.requests);
    // Handlers run below may queue new requests; those gather in the emptied list for the next
    // call.
    host.requests.clear();
    for (const frontend::Request& r : requests) {
        if (r.layer >= host.layers.size()) continue;
        const std::optional<std::size_t> owner = host.layers[r.layer].screen;
        if (!owner || *owner >= built.size() || !built[*owner]) continue;
        Screen& s = *built[*owner];
        switch (r.kind) {
            case frontend::Request::Exit: request_exit(host, vm, s, r.flag != 0, Target::exit(r.node)); break;
            case frontend::Request::ExitToNode:
                // Turns the node's name hash into a position among the current node's exits;
                // without a link the screen's state is left alone.
                if (const auto position = flow.exit_to(node, r.node))
                    request_exit(host, vm, s, r.flag != 0, Target::exit(*position));
                else
                    steps.emplace_back(
                        step::FlowProblem{fmt::format("{:08x} is not linked to the current node", r.node)});
                break;
            case frontend::Request::JumpToNode: request_exit(host, vm, s, r.flag != 0, Target::node(r.node)); break;
            case frontend::Request::PreTransitionDone:
                if (s.state == 4) {
                    set_state(s, 5);
                    pre_done = true;
                }
                break;
            case frontend::Request::ReadyToExit:
                // The key is written whatever state the screen is in, but the report moves the
                // transition on in state 6 alone.
                if (const frontend::Entry* e = host.entry(kReadyEntry)) (void)vm.memory.write_u32(e->address, s.key);
                if (s.state == 6) post_done = true;
                break;
            default: break;
        }
    }
}

draw::DrawList Manager::draw(frontend::FrontEnd& host, vm::Vm& vm, std::shared_ptr<draw::Assets> assets) {
    draw::DrawList out;
    // Both lists span the three slots, so a shared layer has its texts formatted once and
    // `draw_screen` is told what has been drawn so far.
    std::vector<std::size_t> formatted, drawn;
    for (const std::optional<std::size_t>& slot : {current, previous, loading}) {
        if (!slot || !built[*slot] || !up(*built[*slot])) continue;
        const std::vector<std::size_t> list = built[*slot]->layers;
        for (std::size_t l : list) {
            if (l >= host.layers.size() || !host.layers[l].active) continue;
            if (std::find(formatted.begin(), formatted.end(), l) != formatted.end()) continue;
            formatted.push_back(l);
            host.format_texts(vm.memory, l);
        }
        out.append(host.draw_screen(list, drawn, assets));
    }
    // The camera and the emitters are known once the screens' lists are joined, so this work comes
    // last.
    if (out.camera) out.view = host.camera_view(static_cast<std::size_t>(*out.camera));
    const std::vector<std::size_t> emitters(out.particles.begin(), out.particles.end());
    out.sparks = host.particles_frame(emitters);
    return out;
}

}  // namespace zvk_vrell::screens
