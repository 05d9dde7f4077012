#pragma once
// The GPU of the tools that draw one picture headless.

#include <string>

#include "zvk_core/result.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"

namespace zvk_game {

// A headless device that can draw a picture of `size`. The error is no
// device, or a size it cannot make a target of: such a target would read
// back as an empty picture without an error, so the size is checked before
// any work.
zvk_core::Result<zvk_render::Gpu, std::string> picture_gpu(Size size);

}  // namespace zvk_game
