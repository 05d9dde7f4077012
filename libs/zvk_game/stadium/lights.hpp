#pragma once
// The stadium's light set, from the console script in its gfx folder.

#include <array>
#include <optional>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::stadium {

struct Light {
    std::array<float, 3> colour{};
    std::array<float, 3> dir{};
};

// In the order of the renderer's light record.
struct Lights {
    Light sun;
    Light fill;
    Light kick;
    std::array<float, 3> ambient{};
};

// None when "{gfx}/lights.cli" cannot be read; the script's own errors are
// dropped.
std::optional<Lights> lights(const zvk_assets::vfs::Vfs& vfs, std::string_view gfx);

// The renderer's light set of the same lights.
zvk_render::Lights light_set(const Lights& lights);

}  // namespace zvk_game::stadium
