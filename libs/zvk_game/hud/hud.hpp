#pragma once
// The in-match HUD: the match and challenge scenes, kept in step with their
// files, filled from the simulation every frame and turned into overlay
// quads that the caller draws over the 3-D world.
//
// Threads: a `Hud` belongs to the thread that owns the GPU and the overlay.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/text_hash.hpp"
#include "zvk_game/hud/scene_file.hpp"
#include "zvk_game/hud/values.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::hud {

// Overlay ids of HUD textures start here, clear of every other user's ids.
inline constexpr std::uint64_t first_texture_id = std::uint64_t{1} << 60;
inline constexpr std::string_view ring_texture = "stadium/chal_01/fx/pass_ring";

struct TextureEntry {
    bool found = false;
    std::uint64_t id = 0;
};

// What a frame of the HUD shows besides the match.
struct Inputs {
    std::array<std::string_view, 2> teams;  // folder names, home first
    std::span<const Ring> rings;
    std::optional<Challenge> challenge;  // challenge mode
};

class Hud {
public:
    // Both scenes from their built-in texts until their first check.
    Hud();

    // `span` is the overlay's (left, top, right, bottom).
    std::vector<zvk_render::overlay::OverlayQuad> quads(const zvk_render::Gpu& gpu,
                                                        zvk_render::overlay::Overlay& overlay,
                                                        const zvk_assets::vfs::Vfs& vfs,
                                                        const zvk_sim::world::Match& match, const Inputs& inputs,
                                                        std::uint32_t width, std::uint32_t height,
                                                        const std::array<float, 4>& span);

    // The texture of a HUD name, loaded and uploaded the first time the name
    // is asked for; a texture that fails is reported once and stays missing.
    TextureEntry texture(const zvk_render::Gpu& gpu, zvk_render::overlay::Overlay& overlay,
                         const zvk_assets::vfs::Vfs& vfs, std::string_view name);

    // A team's colour from its bar texture, looked up once per folder name.
    TeamColour team_colour(const zvk_assets::vfs::Vfs& vfs, std::string_view team);

    SceneFile match_scene;
    SceneFile challenge_scene;

private:
    zvk_core::TextMap<TextureEntry> textures_;
    zvk_core::TextMap<TeamColour> colours_;
};

}  // namespace zvk_game::hud
