#pragma once
// Front-end colour words (0xAARRGGBB, 0x80 full intensity) as the GUI's
// premultiplied colours, and the three GUI blend classes that stand in for
// the front end's blend modes on the quick canvas.

#include <cstdint>
#include <optional>

#include "gui/widget_log.hpp"

namespace zvk_studio::screens {

inline constexpr std::uint8_t kBlendAlpha = 0, kBlendAdditive = 1, kBlendOpaque = 2;

// Class 0 alpha blend (premultiplied), 1 additive (alpha 0), else opaque.
gui::Rgba colour(std::uint32_t word, std::uint8_t blend_class);

// The class of a sprite's or spark's blend mode; none for the modes the
// quick canvas leaves out.
std::optional<std::uint8_t> blend_class(std::uint8_t mode);

}  // namespace zvk_studio::screens
