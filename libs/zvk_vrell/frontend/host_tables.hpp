#pragma once
// What the live game tells the front end about itself: the loaded
// languages and the display modes it can show.

#include <cstdint>
#include <vector>

#include "zvk_formats/sts.hpp"

namespace zvk_vrell::frontend {

struct Language {
    std::uint32_t key = 0;  // the language's name key
    zvk_formats::sts::Sts table;
    std::vector<zvk_formats::sts::SdxEntry> index;
};

struct DisplayMode {
    std::uint32_t width = 0, height = 0, depth = 0;
    bool operator==(const DisplayMode&) const = default;
};

}  // namespace zvk_vrell::frontend
