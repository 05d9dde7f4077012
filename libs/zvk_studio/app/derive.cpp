// The value table's upkeep every HUD frame: parameter defaults for names
// the table lacks, team colours, and the values panel's sweeps.

#include <cmath>
#include <variant>

#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {

void Editor::derive_values(gui::Context& context) {
    if (derive_values(context.input().time))
        context.request_repaint();
}

bool Editor::derive_values(double time) {
    for (const auto& param : scene.params)
        if (!values.get(param.name))
            values.set(param.name, param.value);

    for (const auto& param : scene.params) {
        const auto* follows = std::get_if<zvk_hud::Hint::TeamColour>(&param.hint.data);
        if (!follows)
            continue;
        if (auto colour = textures.team_colour(values.text(follows->param)))
            values.set(param.name, zvk_hud::Value{zvk_hud::Value::Colour{{(*colour)[0], (*colour)[1], (*colour)[2], 1}}});
    }

    if (sweeps.empty())
        return false;
    for (const auto& [name, start] : sweeps) {
        const zvk_hud::Param* param = scene.param(name);
        if (!param)
            continue;
        // A triangle wave: 0 to 1 in two seconds and back in the next two.
        const double phase = 1 - std::abs(std::fmod((time - start) * 0.5, 2.0) - 1);
        if (std::holds_alternative<zvk_hud::Value::Flag>(param->value.data))
            values.set(name, zvk_hud::Value{zvk_hud::Value::Flag{phase > 0.5}});
        else
            values.set(name, zvk_hud::Value{zvk_hud::Value::Scalar{
                                 param->range[0] + static_cast<float>(phase) * (param->range[1] - param->range[0])}});
    }
    return true;
}

}  // namespace zvk_studio::app
