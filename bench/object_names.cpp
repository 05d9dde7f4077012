// Naming the objects of a session's 300 scripts, as the studio does when
// its screen editor starts; and one script whose data holds a single run of
// 100,000 characters, which must not stall it.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/named_script.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/names/names.hpp"

namespace {

using zvk_testing::vso::named_script;

// Puts the script's number into names such as the title and the slot, so these differ between
// scripts, while MenuMain, Back_Button and a few others come back in each one. Script 7 holds
// Screen7_Title_Bar_Text, Slot7_07 and Button_7.
std::vector<std::vector<std::uint8_t>> session_scripts() {
    std::vector<std::vector<std::uint8_t>> out;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        const std::string title = "Screen" + n + "_Title_Bar_Text", slot = "Slot" + n, button = "Button_" + n;
        const std::string two = "MainMenu" + n, item = "Item_" + n + "_Label";
        out.push_back(named_script({title, slot + "_07", "MenuMain", two, "Back_Button", "btn", item},
                                   {title, slot, "Main", "Menu", button, item, "Press_Start_To_Begin"},
                                   "Screen" + n));
    }
    return out;
}

// The scripts are built before the loop, so only the naming is timed. The label shows the count
// from the last round.
void BM_ObjectNames300Scripts(benchmark::State& state) {
    const auto scripts = session_scripts();
    std::size_t named = 0;
    for (auto _ : state) named = zvk_frontend::names::object_names(scripts, std::nullopt).size();
    state.SetLabel("goal: at most 500 ms; " + std::to_string(named) + " names");
}
BENCHMARK(BM_ObjectNames300Scripts)->Unit(benchmark::kMillisecond);

// The run is 50,000 times "a_", which makes exactly 100,000 characters in one string.
void BM_ObjectNamesOneLongRun(benchmark::State& state) {
    std::string run;
    while (run.size() < 100000) run += "a_";
    const std::vector<std::vector<std::uint8_t>> scripts = {named_script({"Title_Bar"}, {run, "Title_Bar"})};
    for (auto _ : state) {
        auto names = zvk_frontend::names::object_names(scripts, std::nullopt);
        // Title_Bar must still be found by its hash, so a search that gave up on the script
        // because of the long run counts as an error and not as a fast result.
        if (!names.contains(zvk_formats::flow::name_hash("Title_Bar"))) state.SkipWithError("Title_Bar not named");
    }
    state.SetLabel("goal: at most 500 ms");
}
BENCHMARK(BM_ObjectNamesOneLongRun)->Unit(benchmark::kMillisecond);

}  // namespace
