/*
 * Writes a small menu graph with and without names, a nested graph from the test helper and a
 * default file, each as one seed.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/flow_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_flow() {
    namespace flow = zvk_testing::flow;
    flow::File menu;
    menu.roots = {0};
    menu.groups = {{"Main", 0, 3, {}}, {"Options", 1, 2, {}}};
    menu.nodes = {
        {.name = "Title", .strings = {"intro", "", "x"}, .links = {flow::Link{1, 1}, flow::Link{3, 0}}},
        {.name = "Sound", .links = {flow::Link{0, 0}}},
        {.name = "Video"},
        {.name = "Quit"},
    };
    // Copied once the menu is complete, so the two seeds differ in the names flag alone.
    flow::File unnamed = menu;
    unnamed.names = false;
    std::vector<Seed> out;
    out.push_back(seed("menu", flow::write(menu)));
    out.push_back(seed("menu_without_names", flow::write(unnamed)));
    out.push_back(seed("nested", flow::write(flow::nested(40, true))));
    out.push_back(seed("empty", flow::write(flow::File{.names = false})));
    return out;
}

}  // namespace zvk_fuzz
