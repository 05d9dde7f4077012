#pragma once
// The logo picture carried by the program: the native window's icon and
// the "logo" texture.

#include <optional>

#include "gui/context.hpp"
#include "zvk_style/png.hpp"

namespace zvk_style {

// Unmultiplied RGBA, 512 x 512; none when the picture does not decode.
std::optional<Picture> icon();
// The picture as the texture "logo", linear, clamped, without mipmaps;
// none when it does not decode or load.
std::optional<gui::TextureHandle> logo(gui::Context& context);

}  // namespace zvk_style
