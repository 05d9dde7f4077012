#pragma once
// A screen layout that sets every field away from its default, for tests of
// the layout text and as a fuzz seed.

#include "zvk_frontend/layouts/records.hpp"

namespace zvk_testing::screens {

inline zvk_frontend::layouts::LayerLayout full_layout() {
    namespace l = zvk_frontend::layouts;
    l::LayerLayout out;
    out.layer = "Main Menu";
    out.hash = 0x12345678;
    l::ObjectLayout o;
    o.id = 7;
    o.note = "Title";
    o.offset = {1.5f, -2.0f};
    o.hidden = true;
    o.scale = 0.75f;
    o.text = "Hello \"you\"";
    o.image = "crop:logo";
    o.pin_x = l::Edge::fraction(0.5f);
    o.pin_y = l::Edge::stretch();
    out.objects.push_back(o);
    out.adds.push_back({"Badge", "badge.png", {10.0f, 20.25f}, {64, 32}, 7, 3, 9});
    return out;
}

}  // namespace zvk_testing::screens
