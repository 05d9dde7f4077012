// The screen manager's steps on the synthetic front end, and on changed
// copies of its scripts where a case needs a failing or watching handler.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_run.hpp"
#include "testing/vso_assembler.hpp"

namespace {

namespace run = zvk_testing::fe_run;
namespace sc = zvk_vrell::screens;
namespace fe = zvk_vrell::frontend;
using zvk_formats::flow::name_hash;
using zvk_testing::fe_front::source;

const std::uint32_t kTitle = name_hash("Title"), kMenu = name_hash("Menu");

// The front end with script `name` ("bg", "title", ...) assembled from
// its source after `change`; `change` replaces the first `from` with `to`.
struct Change {
    std::string name, from, to;
};

std::unique_ptr<run::Running> start(const std::vector<Change>& changes = {}) {
    zvk_testing::fe_front::Front f = zvk_testing::fe_front::build();
    std::map<std::string, std::string> texts;
    for (const Change& c : changes) {
        // Changes to one script add up: try_emplace keeps the text an earlier change left, so a
        // test can first insert a function and then name it in a handler table.
        std::string& text = texts.try_emplace(c.name, source(c.name)).first->second;
        const std::size_t at = text.find(c.from);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; a
        // `from` that is not found leaves the text as it was.
        EXPECT_NE(at, std::string::npos) << c.from;
        if (at != std::string::npos) text.replace(at, c.from.size(), c.to);
    }
    for (const auto& [name, text] : texts) {
        auto object = zvk_testing::vso::assemble(text);
        EXPECT_TRUE(object) << object.error();
        // A script that fails to assemble keeps its original bytes.
        for (auto& [file, bytes] : f.scripts)
            if (file == name + ".vso" && object) bytes = object->bytes;
    }
    auto r = run::start(f);
    EXPECT_TRUE(r);
    return r;
}

// Frames until the start screen is up.
void enter(run::Running& r) {
    // The first frame loads the start screen; the second finds it in state 1, builds it and
    // activates it.
    r.frame();
    r.frame();
}

// Collects the texts of flow problems and script errors in the order recorded, from step `from`
// on, so a test can skip what came before its own action.
std::vector<std::string> texts(const run::Running& r, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < r.manager.steps.size(); ++i) {
        if (const auto* p = std::get_if<sc::step::FlowProblem>(&r.manager.steps[i])) out.push_back(p->text);
        if (const auto* e = std::get_if<sc::step::ScriptError>(&r.manager.steps[i])) out.push_back(e->text);
    }
    return out;
}

// `screen` is a place in the screen list and must have a record: a dismissed screen's slot is
// empty.
std::uint8_t state(const run::Running& r, std::size_t screen) { return r.manager.built.at(screen)->state; }

TEST(Target, Prints) {
    EXPECT_EQ(sc::Target::exit(5).text(), "Exit(5)");
    EXPECT_EQ(sc::Target::node(123).text(), "Node(123)");
}

TEST(Manager, CreateDropsUnreadableAndUnloadedScriptsAndKeepsTheLastOfAKey) {
    zvk_vrell::vm::Vm vm;
    const auto f = zvk_testing::fe_front::build();
    ASSERT_TRUE(vm.load("a", f.scripts[1].second));
    // The machine holds one script, so index 0 is good and index 1 is past its end. The bytes 1,
    // 2, 3 do not parse, and the last pair repeats the first one's key, so one entry is left.
    const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> list = {
        {0, f.scripts[1].second}, {0, {1, 2, 3}}, {1, f.scripts[2].second}, {0, f.scripts[1].second}};
    const auto m = sc::Manager::create({}, {}, vm, list);
    ASSERT_EQ(m.scripts.size(), 1u);
    EXPECT_EQ(m.scripts.begin()->first, name_hash("bg"));
}

TEST(Manager, StartLoadsThenBuildsAndAMissingEntryIsNamed) {
    auto r = start();
    r->frame();
    EXPECT_EQ(state(*r, 0), 1);
    EXPECT_EQ(r->manager.loading, std::optional<std::size_t>(0));
    // A second load while one is loading records nothing.
    const std::size_t steps = r->manager.steps.size();
    // `load` returns on a set `loading` before it looks the key up, so even the unknown key leaves
    // no step.
    r->manager.load(r->host, r->vm, kMenu);
    r->manager.load(r->host, r->vm, 0x1A2B3C4D);
    EXPECT_EQ(r->manager.steps.size(), steps);
    r->frame();
    EXPECT_EQ(state(*r, 0), 3);
    EXPECT_EQ(r->manager.current, std::optional<std::size_t>(0));
    EXPECT_FALSE(r->manager.entering);
    // Activation cleared `loading`, so the same call now gets as far as the lookup.
    r->manager.load(r->host, r->vm, 0x1A2B3C4D);
    EXPECT_EQ(texts(*r), std::vector<std::string>{"no screen for node 1a2b3c4d"});
}

TEST(Manager, LoadSetsAndTheirChanges) {
    auto r = start();
    enter(*r);
    const std::size_t from = r->manager.steps.size();
    // A variable naming no data-store entry gives key 0.
    std::erase_if(r->host.datastore, [](const fe::Entry& e) { return e.hash == name_hash("MenuLoadSet"); });
    r->manager.loading.reset();
    r->manager.load(r->host, r->vm, kMenu);
    // The fixed sets come first, then the variables' values.
    EXPECT_EQ(r->manager.built[1]->load_sets, (std::vector<std::uint32_t>{name_hash("Common"), 0}));
    std::vector<sc::step::LoadSets> changes;
    for (std::size_t i = 0; i < r->manager.steps.size(); ++i)
        if (const auto* l = std::get_if<sc::step::LoadSets>(&r->manager.steps[i])) changes.push_back(*l);
    ASSERT_EQ(changes.size(), 2u);
    // Nothing was loaded before Title, so its whole list is new.
    EXPECT_EQ(changes[0].load, (std::vector<std::uint32_t>{name_hash("Common"), name_hash("TitleSet")}));
    EXPECT_TRUE(changes[0].unload.empty());
    // Common is in both screens' lists and so in neither half of the change; key 0 is treated like
    // other keys.
    EXPECT_EQ(changes[1].load, std::vector<std::uint32_t>{0});
    EXPECT_EQ(changes[1].unload, std::vector<std::uint32_t>{name_hash("TitleSet")});
    EXPECT_EQ(r->manager.loaded, r->manager.built[1]->load_sets);
    EXPECT_GT(r->manager.steps.size(), from);
}

TEST(Manager, FlowProblemTexts) {
    auto r = start();
    enter(*r);
    const std::size_t from = r->manager.steps.size();
    // Node 0 has no exit at position 5, so `exit` returns before it touches the transition or the
    // screen.
    r->manager.exit(r->host, r->vm, sc::Target::exit(5));
    // Title's sprite asks for a node that Title does not link to.
    const std::size_t title_layer = r->manager.built[0]->layers[1];
    r->host.requests.push_back({fe::Request::ExitToNode, 0, 0xDEADBEEF, title_layer});
    r->manager.take_requests(r->host, r->vm);
    // The first text comes from `exit`, which cannot resolve the position; the second from
    // `take_requests`, which finds no link and does not call `request_exit`.
    EXPECT_EQ(texts(*r, from), (std::vector<std::string>{"Exit(5) from node 0 leads nowhere",
                                                         "deadbeef is not linked to the current node"}));
    EXPECT_FALSE(r->manager.transition);
    EXPECT_EQ(state(*r, 0), 3);
}

TEST(Manager, AnExitToANodeWithoutAScreenChangesNothing) {
    // Title's destruct handler would raise the exit flag.
    auto r = start({{"title", ".data", ".func gone\n    ENTER 0 0\n    ADDRG @General_SetExitRequestFlag\n    CALLV\n"
                                       "    RETV\n    END\n.data"},
                    {"title", "    .tag OVNT\n    .word 5", "    .tag OVNT\n    .word 2 " +
                                                              fmt::format("{:#010x}", name_hash("gone")) +
                                                              "\n    .tag OVNT\n    .word 5"}});
    enter(*r);
    const std::size_t from = r->manager.steps.size();
    // The flow has a node of this name but no screen for it, so finding the node succeeds and the
    // check for a screen stops the exit.
    r->manager.exit(r->host, r->vm, sc::Target::node(name_hash("Orphan")));
    EXPECT_EQ(texts(*r, from), std::vector<std::string>{"no screen for node 860b27ab"});
    EXPECT_EQ(r->manager.steps.size(), from + 1);
    EXPECT_FALSE(r->manager.transition);
    // The flag would be up had the destruct pass run, so this shows that the check comes before
    // the handlers.
    EXPECT_FALSE(r->host.exit_requested);
    r->frame();
    EXPECT_EQ(state(*r, 0), 3);
    EXPECT_EQ(r->manager.current, std::optional<std::size_t>(0));

    // A good exit afterwards runs the whole change.
    r->manager.exit(r->host, r->vm, sc::Target::exit(0));
    // The destruct handlers run inside `exit`, so the flag is up before another frame.
    EXPECT_TRUE(r->host.exit_requested);
    // The first frame builds Menu, the second activates it and dismisses Title, the third records
    // Entered and the fourth adds no step.
    for (int f = 0; f < 4; ++f) r->frame();
    EXPECT_EQ(r->manager.current, std::optional<std::size_t>(1));
    EXPECT_EQ(r->manager.node, 1u);
    EXPECT_TRUE(std::holds_alternative<sc::step::Entered>(r->manager.steps.back()));
    EXPECT_EQ(texts(*r, from).size(), 1u);
}

TEST(Manager, AnExitToTheSameKeySetsThePairOnly) {
    auto q = start();
    enter(*q);
    // "Orphan" shows Title, and Title's exit 0 leads there.
    q->manager.flow.nodes[3].hash = kTitle;
    // Node 0's exit 0 now leads to node 3, whose key equals node 0's, so `exit` stops after
    // setting the pair.
    q->manager.flow.links[q->manager.flow.nodes[0].first_link].target = 3;
    const std::size_t steps = q->manager.steps.size();
    q->manager.exit(q->host, q->vm, sc::Target::exit(0));
    EXPECT_EQ(q->manager.transition, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}}));
    EXPECT_EQ(q->manager.steps.size(), steps);
    EXPECT_EQ(q->manager.node, 0u);
    EXPECT_FALSE(q->manager.loading);
    // `pre_done`, `post_done` and `dismissed` are all unset, so the frame's transition step finds
    // nothing to do.
    q->frame();
    EXPECT_EQ(q->manager.transition, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}}));
    EXPECT_EQ(state(*q, 0), 3);
}

TEST(Manager, ExitsWhileSettlingKeepOnlyTheLast) {
    auto r = start();
    enter(*r);
    r->manager.exit(r->host, r->vm, sc::Target::exit(0));
    // One frame builds Menu and the next activates it; settling lasts until the third frame's
    // step.
    for (int f = 0; f < 2; ++f) r->frame();
    ASSERT_TRUE(r->manager.settling);  // Menu active, Title dismissed
    r->manager.exit(r->host, r->vm, sc::Target::exit(0));
    // Both targets are parked unchecked, and this one overwrites the first.
    r->manager.exit(r->host, r->vm, sc::Target::exit(2));
    EXPECT_EQ(r->manager.pending, sc::Target::exit(2));
    // `node` moved to Menu at activation, before the transition was over.
    EXPECT_EQ(r->manager.node, 1u);
    r->frame();  // the transition ends and the pending exit starts
    EXPECT_FALSE(r->manager.pending);
    // Position 2 is looked up among Menu's exits, not Title's, as the parked target is resolved
    // when it is taken up.
    EXPECT_EQ(r->manager.transition, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}}));
    // Options is built, activated and settled, a frame for each; `node` changes with the
    // activation.
    for (int f = 0; f < 3; ++f) r->frame();
    EXPECT_EQ(r->manager.node, 2u);
}

TEST(Manager, AFailingDestructHandlerStopsItsPassOnly) {
    const std::string raise = ".func gone\n    ENTER 0 0\n    ADDRG @General_SetExitRequestFlag\n    CALLV\n"
                              "    RETV\n    END\n.data";
    // Both layers get a destruct handler: bg's names a function that does not exist, Title's
    // raises the exit flag. bg comes first in the list, so its failure ends the pass before
    // Title's handler is reached.
    auto r = start({{"bg", "    .word 100 0\n", fmt::format("    .word 100 0\n    .tag OVNT\n    .word 2 {:#010x}\n",
                                                            name_hash("missing"))},
                    {"title", ".data", raise},
                    {"title", "    .tag OVNT\n    .word 5",
                     fmt::format("    .tag OVNT\n    .word 2 {:#010x}\n    .tag OVNT\n    .word 5", name_hash("gone"))}});
    enter(*r);
    const std::size_t from = r->manager.steps.size();
    r->manager.exit(r->host, r->vm, sc::Target::exit(0));
    EXPECT_EQ(texts(*r, from), std::vector<std::string>{fmt::format("bg.vso: destruct: no function with hash {:#010x}",
                                                                    name_hash("missing"))});
    EXPECT_FALSE(r->host.exit_requested);
    // The pre-transition pass still reached Title's sprite.
    ASSERT_EQ(r->host.requests.size(), 1u);
    // `exit` was called directly, so the report is still queued; a frame would have taken it.
    EXPECT_EQ(r->host.requests[0].kind, fe::Request::PreTransitionDone);
}

TEST(Manager, BuildProblems) {
    // __Initialise as a data symbol: exported but not callable.
    auto r = start({{"title", ".data\n.global _LayerData", ".data\n.global __Initialise\n    .word 0\n.global _LayerData"}});
    // Added before the first frame, because `build` reads the layers from `screens` in the second.
    r->manager.screens[0].layers.push_back({"", "ghost.vso", 2, true});
    enter(*r);
    EXPECT_EQ(texts(*r), (std::vector<std::string>{"title.vso: __Initialise: no function with hash 0x00b1d2f2",
                                                   "Title: no script ghost.vso"}));
    // These are bg and title: title was listed before its `__Initialise` failed, while ghost.vso
    // had no script to add.
    EXPECT_EQ(r->manager.built[0]->layers.size(), 2u);
    EXPECT_EQ(state(*r, 0), 3);
}

TEST(Manager, ScriptErrorsBecomeStepsAndTheFrameGoesOn) {
    const std::string count = fmt::format("{:#010x}", name_hash("count"));
    struct Case {
        std::string what, function, prefix;
    };
    // Three ways for a handler to fail: its hash names no function, it reads unmapped memory, or
    // it jumps to itself until the step limit ends it.
    const Case cases[] = {
        {"names no function", "", fmt::format("bg.vso: process: no function with hash {:#010x}", name_hash("bad"))},
        {"faults", ".func bad\n    ENTER 0 0\n    CNSTU4 0x1000\n    INDIRI4\n    RETI\n    END\n",
         "bg.vso: process: access to unmapped memory at 0x00001000"},
        {"never ends", ".func bad\n    ENTER 0 0\nloop:\n    ADDRG loop\n    JUMPV\n    END\n",
         "bg.vso: process: step limit reached"},
    };
    for (const Case& c : cases) {
        // Puts the case's function ahead of the data and swaps the hash of `count` for that of
        // `bad` in bg's table.
        auto r = start({{"bg", ".data", c.function + ".data"},
                        {"bg", "    .word 10 " + count, fmt::format("    .word 10 {:#010x}", name_hash("bad"))}});
        // Ends the looping case after 100000 steps.
        r->vm.step_limit = 100000;
        for (int f = 0; f < 4; ++f) r->frame();
        const auto t = texts(*r);
        // Frame 1 loads and frame 2 builds after its processing is over, so bg's handler first
        // runs in frame 3. It fails again in frame 4, because a failure does not switch the layer
        // off.
        ASSERT_EQ(t.size(), 2u) << c.what;  // frames 3 and 4
        EXPECT_TRUE(t[0].starts_with(c.prefix)) << c.what << ": " << t[0];
        EXPECT_EQ(state(*r, 0), 3) << c.what;
    }
}

TEST(Manager, RequestsNeedAScreenAndTheRightState) {
    auto r = start();
    enter(*r);
    const std::size_t title_layer = r->manager.built[0]->layers[1];
    const std::size_t from = r->manager.steps.size();
    r->host.requests = {{fe::Request::PreTransitionDone, 0, 0, title_layer},  // not leaving: ignored
                        {fe::Request::Exit, 0, 0, 999},                      // no such layer
                        {fe::Request::ReadyToExit, 0, 0, title_layer}};
    r->manager.take_requests(r->host, r->vm);
    EXPECT_EQ(r->manager.steps.size(), from);
    EXPECT_TRUE(r->host.requests.empty());
    // Title's key is written although Title is not leaving; `post_done` would need state 6.
    EXPECT_EQ(*r->vm.memory.u32(r->host.entry(zvk_testing::fe_front::kReadyEntry)->address), kTitle);
    EXPECT_FALSE(r->manager.post_done);
    // An exit blocks every layer of the screen and marks it immediate.
    r->host.requests = {{fe::Request::JumpToNode, 1, name_hash("Options"), title_layer}};
    // The request's flag of 1 makes the exit immediate. JumpToNode finds Options by its name hash
    // and, unlike ExitToNode, does not ask for a link from the current node.
    r->manager.take_requests(r->host, r->vm);
    EXPECT_TRUE(r->manager.built[0]->immediate);
    for (std::size_t l : r->manager.built[0]->layers) EXPECT_TRUE(r->host.input_blocked(l)) << l;
    EXPECT_EQ(r->manager.transition, (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}}));
    EXPECT_EQ(state(*r, 0), 4);
    // A second exit while leaving is not in state 3: nothing.
    r->host.requests = {{fe::Request::Exit, 0, 0, title_layer}};
    const std::size_t steps = r->manager.steps.size();
    // Assigning the list also dropped what Title's pre-transition handler had queued; a
    // PreTransitionDone would have moved Title to state 5 and added a step.
    r->manager.take_requests(r->host, r->vm);
    EXPECT_EQ(r->manager.steps.size(), steps);
}

}  // namespace
