#pragma once
// The theme's palette, in the kit's premultiplied colours: the launcher's
// pages, the widgets and the ornate painters all draw with these.

#include "gui/widget_log.hpp"

namespace zvk_style {

inline constexpr gui::Rgba cream{0xEF, 0xE4, 0xCC, 255};
inline constexpr gui::Rgba gold{0xD4, 0xA6, 0x4A, 255};
inline constexpr gui::Rgba dark_gold{0x8C, 0x6A, 0x2A, 255};
inline constexpr gui::Rgba pale_gold{0xF6, 0xE3, 0xB0, 255};
inline constexpr gui::Rgba ink{0x15, 0x10, 0x0B, 255};
inline constexpr gui::Rgba deep_brown{0x1F, 0x18, 0x12, 255};
inline constexpr gui::Rgba tile_brown{0x2A, 0x21, 0x19, 255};
inline constexpr gui::Rgba navy{0x1B, 0x27, 0x40, 255};
inline constexpr gui::Rgba hover_navy{0x28, 0x3A, 0x5E, 255};
inline constexpr gui::Rgba pressed_navy{0x34, 0x4A, 0x76, 255};

}  // namespace zvk_style
