/*
 * Writes layouts as RON: the full test layout with one more object, one with just a layer name,
 * and a hand-written text with named structs.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/screen_layouts.hpp"
#include "zvk_frontend/layouts/records.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_layer_layout() {
    namespace l = zvk_frontend::layouts;
    l::LayerLayout full = zvk_testing::screens::full_layout();
    // Pins x to the start edge and y to the end edge; fields not set keep their defaults.
    l::ObjectLayout pinned;
    pinned.id = 9;
    pinned.pin_x = l::Edge::start();
    pinned.pin_y = l::Edge::end();
    pinned.image = "logo.png";
    full.objects.push_back(pinned);
    l::LayerLayout bare;
    bare.layer = "title";
    std::vector<Seed> out;
    out.push_back(seed_text("full.ron", full.to_ron()));
    out.push_back(seed_text("bare.ron", bare.to_ron()));
    out.push_back(seed_text("named.ron", "LayerLayout(layer: \"t\", objects: [ObjectLayout(id: 1, pin_x: None)])"));
    return out;
}

}  // namespace zvk_fuzz
