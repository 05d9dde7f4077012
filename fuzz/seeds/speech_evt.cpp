/*
 * Writes event files with two events, one and none. The single event of the second file is also
 * the last one of the first.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/speech_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_speech_evt() {
    namespace ws = zvk_testing::speech;
    ws::Event goal;
    goal.name = "GOAL";
    goal.id = 4;
    goal.priority = 8;
    goal.arguments = 2;
    goal.mentions = {{1, 2, 0}};
    goal.conditions = {{1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    goal.group_rule = 0x5;
    goal.groups = {1, 0};
    // This is a list with the one element 15, not fifteen elements.
    goal.follow_ups = std::vector<std::uint16_t>{15};
    ws::Variant v;
    v.weight_code = 0x23;
    v.masks = {1, 2};
    v.q = 1;
    v.parts = {{1, 0, 0, {{0xF, 1, {}}}}, {2, 1, 1, {}}};
    goal.variants = {v, v};
    ws::Event pass;
    // Unlike goal, this event sets just its name, id and one variant, and leaves the rest at the
    // defaults.
    pass.name = "PASS";
    pass.id = 3;
    pass.variants = {v};
    ws::EventFile f;
    // goal has id 4 and pass id 3, so the events are handed over out of id order.
    f.events = {goal, pass};
    f.extra = 4;
    ws::EventFile one;
    one.events = {pass};
    std::vector<Seed> out;
    out.push_back(seed("two", ws::write_evt(f).bytes));
    out.push_back(seed("one", ws::write_evt(one).bytes));
    out.push_back(seed("none", ws::write_evt({}).bytes));
    return out;
}

}  // namespace zvk_fuzz
