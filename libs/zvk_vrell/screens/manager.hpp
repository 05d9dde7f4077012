#pragma once
// The screen manager: follows the screen flow, brings screens up (load,
// build, activate), takes them down (exit, dismiss), runs one front-end
// frame in a fixed order and draws the screens that are up. What it does is
// recorded as steps that its caller reads and prints; script failures
// become steps and never stop a frame. The caller lends the host and the
// machine to every call. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zvk_formats/flow.hpp"
#include "zvk_formats/screens.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_vrell::screens {

// One built screen.
struct Screen {
    std::vector<std::size_t> layers;  // into the host's layer list
    std::vector<std::uint32_t> load_sets;
    std::size_t index = 0;  // into the screen list
    std::uint32_t key = 0;  // the screen's (and its flow node's) name hash
    // Leaves without waiting for its scripts' transition reports.
    bool immediate = false;
    // 0 made, 1 loading, 2 built, 3 active, 4 leaving, 5 pre-transition
    // done, 6 post-transition handlers called, 7 dismissed.
    std::uint8_t state = 0;
};

// Where an exit goes.
struct Target {
    enum class Kind : std::uint8_t { Exit, Node };
    Kind kind = Kind::Exit;
    std::uint32_t value = 0;  // a position among the node's exits, or a node's name hash

    static Target exit(std::uint32_t position) { return {Kind::Exit, position}; }
    static Target node(std::uint32_t hash) { return {Kind::Node, hash}; }
    // "Exit(5)", "Node(123)".
    std::string text() const;
    bool operator==(const Target&) const = default;
};

namespace step {
struct Transition {
    std::uint32_t from = 0, to = 0;  // node indices
    bool operator==(const Transition&) const = default;
};
struct Entered {
    std::uint32_t node = 0;
    bool operator==(const Entered&) const = default;
};
struct State {
    std::uint32_t screen = 0;  // its key
    std::uint8_t state = 0;
    bool operator==(const State&) const = default;
};
struct LoadSets {
    std::vector<std::uint32_t> load, unload;
    bool operator==(const LoadSets&) const = default;
};
struct FlowProblem {
    std::string text;
    bool operator==(const FlowProblem&) const = default;
};
struct ScriptError {
    std::string text;
    bool operator==(const ScriptError&) const = default;
};
}  // namespace step

using Step = std::variant<step::Transition, step::Entered, step::State, step::LoadSets, step::FlowProblem,
                          step::ScriptError>;

// How the front-end session prints a step: nothing for the kinds it keeps
// quiet, and for the transitions and states unless `flow_log`
// (ZVK_FLOW_LOG) is on.
std::optional<std::string> print(const Step& step, const zvk_formats::flow::Flow& flow, bool flow_log);

class Manager {
public:
    // Script objects that do not read, or whose index is beyond the
    // machine's scripts, are dropped; a later object with the same header
    // word replaces an earlier one. (`new` is a C++ keyword.)
    static Manager create(zvk_formats::flow::Flow flow, std::vector<zvk_formats::flow::Screen> screens,
                          const vm::Vm& vm, std::span<const std::pair<std::size_t, std::vector<std::uint8_t>>> scripts);

    // Where the front end starts: the screen of `start` comes up over the
    // next two frames.
    void start(std::uint32_t start);

    void frame(frontend::FrontEnd& host, vm::Vm& vm);
    draw::DrawList draw(frontend::FrontEnd& host, vm::Vm& vm, std::shared_ptr<draw::Assets> assets);

    // The steps of a frame, for the tools that drive the flow by hand.
    void load(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key);
    void build(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key);
    void activate(frontend::FrontEnd& host, vm::Vm& vm, std::uint32_t key);
    void exit(frontend::FrontEnd& host, vm::Vm& vm, Target target);
    void handlers(frontend::FrontEnd& host, vm::Vm& vm, std::size_t screen, std::size_t event, std::string_view name);
    void take_requests(frontend::FrontEnd& host, vm::Vm& vm);
    // The screen's layers that are active and used by it alone, in order.
    std::vector<std::size_t> own_layers(const frontend::FrontEnd& host, std::size_t screen) const;

    std::optional<std::pair<std::uint32_t, std::uint32_t>> transition;  // (from, to) node indices
    std::optional<std::size_t> current, loading, previous;  // into the screen list
    zvk_formats::flow::Flow flow;
    std::vector<zvk_formats::flow::Screen> screens;
    std::vector<std::optional<Screen>> built;  // by screen-list entry
    std::vector<std::uint32_t> loaded;  // load-set keys of the screen last loaded
    std::vector<Step> steps;  // only appended to; readers keep their own place
    std::optional<Target> pending;  // an exit asked for while settling
    std::map<std::uint32_t, std::pair<std::size_t, std::vector<std::uint8_t>>> scripts;  // by header word
    std::uint32_t node = 0;
    // `load_done` is the flag that says the screen being brought up has loaded.
    bool entering = false, load_start = false, load_done = false, pre_done = false, post_done = false,
         dismissed = false, settling = false;

private:
    std::optional<std::size_t> entry(std::uint32_t key) const;
    // The built record of the screen with this key.
    Screen* record(std::uint32_t key);
    std::uint32_t key_of(std::uint32_t node_index) const;
    void set_state(Screen& s, std::uint8_t state);
    void transition_step(frontend::FrontEnd& host, vm::Vm& vm);
    void dismiss(frontend::FrontEnd& host, std::uint32_t key);
    void request_exit(frontend::FrontEnd& host, vm::Vm& vm, Screen& s, bool immediate, Target target);
};

}  // namespace zvk_vrell::screens
