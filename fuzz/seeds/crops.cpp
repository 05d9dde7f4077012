/*
 * Builds five crop map texts, three written by to_ron from maps in memory and two typed by hand to
 * hold forms that differ from these.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_frontend/crops/file.hpp"

namespace zvk_fuzz {

// Maps like the tests' own, as crops.ron writes them, and files as people
// write them by hand.
std::vector<Seed> seeds_crops() {
    using zvk_frontend::crops::Crop;
    using zvk_frontend::crops::CropMap;
    const CropMap sample = {
        {"panel", Crop{"frontend/menu/panel.fsh", {{0.5f, 1.0f}, {63.25f, 1.0f}, {63.25f, 30.0f}}, false}},
        {"Emblem", Crop{"Sign.PNG", {{1, 2}, {3, 4}, {5, 6.125f}}, true}},
        {"empty", Crop{}},
    };
    const CropMap rect = {{"rect", Crop{"t", {{1.5f, 1.5f}, {4.5f, 1.5f}, {4.5f, 3.5f}, {1.5f, 3.5f}}, false}}};
    std::vector<Seed> out;
    out.push_back(seed_text("sample", zvk_frontend::crops::to_ron(sample)));
    out.push_back(seed_text("rect", zvk_frontend::crops::to_ron(rect)));
    out.push_back(seed_text("empty", zvk_frontend::crops::to_ron({})));
    // The first entry mixes whole and fractional numbers in its points; the second has only a
    // field that the first lacks.
    out.push_back(seed_text("by_hand", R"({"a": Crop(texture: "t", points: [(1, 2), (3.5, 4)], outside: false), "b": (colour: 3)})"));
    // One point has three numbers instead of two, and the other is made of nan and inf.
    out.push_back(seed_text("bad_point", "{\"a\": (points: [(1, 2, 3), (nan, inf)])}"));
    return out;
}

}  // namespace zvk_fuzz
