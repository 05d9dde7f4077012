#pragma once
// The launcher's pages: the one shown in the central panel, and the six
// that the top bar offers as tabs once the game is set up.

#include <array>
#include <cstdint>
#include <string_view>

#include "gui/widget_log.hpp"

namespace zvk_launcher::app {

enum class Page : std::uint8_t { Setup, Play, Online, Packs, Settings, Saves, News, Profile, Review };

struct Tab {
    std::string_view label;
    Page page;
    std::string_view icon;
};

inline constexpr std::array<Tab, 6> tabs{{
    {"Play", Page::Play, "icon_play"},
    {"Online", Page::Online, "icon_online"},
    {"Packs", Page::Packs, "icon_packs"},
    {"Settings", Page::Settings, "icon_settings"},
    {"Saves", Page::Saves, "icon_saves"},
    {"News", Page::News, "icon_news"},
}};

// The page colours.
inline constexpr gui::Rgba muted{0xA8, 0x9A, 0x82, 255};
inline constexpr gui::Rgba success{0x86, 0xC9, 0x7F, 255};
inline constexpr gui::Rgba failure_colour{0xE3, 0x6C, 0x5C, 255};
inline constexpr gui::Rgba warning{0xE8, 0xBB, 0x5C, 255};

}  // namespace zvk_launcher::app
