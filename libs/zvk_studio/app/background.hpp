#pragma once
// The picture laid under the HUD canvas.

#include <string>

#include "gui/context.hpp"

namespace zvk_studio::app {

struct Background {
    gui::TextureHandle texture;  // named "background"
    std::string name;            // the picture's file name
    float opacity = 0.5f;
};

}  // namespace zvk_studio::app
