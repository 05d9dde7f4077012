#pragma once
// The painters' colours (premultiplied, as the kit stores them) and
// their mixing.

#include <optional>

#include "gui/context.hpp"
#include "gui/widget_log.hpp"
#include "zvk_style/palette.hpp"

namespace zvk_style::ornate {

// The palette's golds, also under the painters' own names.
using zvk_style::dark_gold;
using zvk_style::gold;
using zvk_style::pale_gold;
inline constexpr gui::Rgba gold_85{180, 141, 63, 217};
inline constexpr gui::Rgba white{255, 255, 255, 255};

// Each stored byte mixed and rounded, the result then taken as an
// unmultiplied colour and premultiplied.
gui::Rgba lerp(gui::Rgba a, gui::Rgba b, float t);

// A 64-step gradient from `a` (left, or top when vertical) to `b`, made
// once per colours and flag and kept for the run. None only when the
// texture cannot be made.
std::optional<gui::TextureHandle> gradient(gui::Context& context, gui::Rgba a, gui::Rgba b, bool vertical);

// A corner radius as the kit's rounded shapes take it: nearest, 0..255.
float radius_of(float radius);

}  // namespace zvk_style::ornate
