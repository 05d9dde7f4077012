/*
 * Builds the list of overlay quads for one HUD frame. Challenge rings come first, then the draws
 * of one scene: the challenge scene when the inputs hold a challenge, otherwise the match scene
 * with both team colours. Positions are computed in a source space, 640 x 480 for rings and the
 * window size for scenes, and then mapped into the overlay's span. Textures are loaded on first
 * use through a cache that also remembers failures, so a missing one costs its quads in every
 * frame but only one message.
 */
#include "zvk_game/hud/hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "zvk_assets/texture.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_hud/frame.hpp"

namespace zvk_game::hud {

using zvk_render::overlay::OverlayQuad;

namespace {

constexpr std::uint8_t hud_blend = 2;
// Rings share this fixed key, while scene quads carry the layer of their draw.
constexpr std::uint32_t ring_key = 50;

using Point = std::array<float, 2>;

// Maps a point of a `from`-sized space into the span.
Point into_span(Point p, Point from, const std::array<float, 4>& span) {
    // Each axis scales on its own. With a span of (100, 50, 1380, 1010), the point (320, 240) of a
    // 640 x 480 space lands on (740, 530). Neither size in `from` may be zero.
    return {p[0] / from[0] * (span[2] - span[0]) + span[0], p[1] / from[1] * (span[3] - span[1]) + span[1]};
}

// `a` is the left top and `b` the right bottom. The corners run left top, right top, left bottom,
// right bottom, and `uv` is ordered left, top, right, bottom to match.
OverlayQuad quad(Point a, Point b, const zvk_hud::Rect& uv, const std::array<float, 4>& colour, std::uint64_t texture,
                 std::uint32_t key) {
    OverlayQuad q;
    q.corners = {{{{a[0], a[1]}, {uv[0], uv[1]}, colour},
                  {{b[0], a[1]}, {uv[2], uv[1]}, colour},
                  {{a[0], b[1]}, {uv[0], uv[3]}, colour},
                  {{b[0], b[1]}, {uv[2], uv[3]}, colour}}};
    q.texture = texture;
    q.key = key;
    q.blend = hud_blend;
    return q;
}

}  // namespace

// Only the names and texts are handed over here; no scene is parsed before the first get().
Hud::Hud()
    : match_scene("match.ron", zvk_hud::built_in("match").value_or("")),
      challenge_scene("challenge.ron", zvk_hud::built_in("challenge").value_or("")) {}

TextureEntry Hud::texture(const zvk_render::Gpu& gpu, zvk_render::overlay::Overlay& overlay,
                          const zvk_assets::vfs::Vfs& vfs, std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    // The id comes from the cache size before insertion, and failures are inserted too, so ids
    // stay distinct as long as no entry is ever erased. The third name asked for gets
    // first_texture_id + 2 even if the second failed.
    TextureEntry entry{false, first_texture_id + textures_.size()};
    const std::string path = zvk_hud::texture_path(name);
    auto loaded = zvk_assets::texture::load(vfs, path);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", fmt::format("{}: {}", path, loaded.error().text()).c_str());
    } else if (const std::uint32_t side = gpu.device.limits().max_texture_dimension_2d;
               loaded->levels.empty() || loaded->width == 0 || loaded->height == 0 || loaded->width > side ||
               loaded->height > side) {
        // The GPU refuses such a texture; the bank itself read fine.
        std::fprintf(stderr, "%s\n",
                     fmt::format("{}: {} x {} pixels do not fit a GPU texture", path, loaded->width, loaded->height)
                         .c_str());
    } else {
        // Only the first level is uploaded; the check for empty levels above is what makes front()
        // valid.
        overlay.upload(gpu, entry.id, loaded->width, loaded->height, loaded->levels.front());
        entry.found = true;
    }
    // Reached after a failure as well: the cached miss keeps later frames from reading the file
    // and printing again.
    textures_.emplace(std::string(name), entry);
    return entry;
}

// Works on the decoded pixels alone, with no upload and no texture id. A bar that can't be loaded
// leaves the default colour, which is cached without a message.
TeamColour Hud::team_colour(const zvk_assets::vfs::Vfs& vfs, std::string_view team) {
    if (auto it = colours_.find(team); it != colours_.end()) return it->second;
    TeamColour colour;
    const std::string path = zvk_hud::texture_path(fmt::format("teams/{}/ZVK_GUI_WhisketBar", team));
    if (auto bar = zvk_assets::texture::load(vfs, path); bar && !bar->levels.empty())
        colour = zvk_hud::team_colour(bar->levels.front(), bar->width);
    colours_.emplace(std::string(team), colour);
    return colour;
}

std::vector<OverlayQuad> Hud::quads(const zvk_render::Gpu& gpu, zvk_render::overlay::Overlay& overlay,
                                    const zvk_assets::vfs::Vfs& vfs, const zvk_sim::world::Match& match,
                                    const Inputs& inputs, std::uint32_t width, std::uint32_t height,
                                    const std::array<float, 4>& span) {
    std::vector<OverlayQuad> out;
    // Asked only when there are rings, so that an ordinary match never
    // reports the challenge's ring texture missing.
    if (!inputs.rings.empty()) {
        if (const TextureEntry ring = texture(gpu, overlay, vfs, ring_texture); ring.found) {
            for (const Ring& r : inputs.rings) {
                const Point a = into_span({r.x - r.radius, r.y - r.radius}, {640, 480}, span);
                const Point b = into_span({r.x + r.radius, r.y + r.radius}, {640, 480}, span);
                // One NaN or infinity among the four makes the sum non-finite, so a single test
                // covers them all.
                if (!std::isfinite(a[0] + a[1] + b[0] + b[1])) continue;
                std::array<float, 4> colour{};
                // Halves all four channels, alpha included, and caps them at 1: (1, 0.4, 3, 0.8)
                // becomes (0.5, 0.2, 1, 0.4).
                for (std::size_t c = 0; c < 4; ++c) colour[c] = std::fmin(r.colour[c] * 0.5f, 1.0f);
                out.push_back(quad(a, b, {0, 0, 1, 1}, colour, ring.id, ring_key));
            }
        }
    }

    // A window of zero size counts as one pixel, because into_span() divides by it.
    const Point window{static_cast<float>(std::max<std::uint32_t>(width, 1)),
                       static_cast<float>(std::max<std::uint32_t>(height, 1))};
    zvk_hud::Frame frame;
    if (inputs.challenge) {
        // Only the scene in use is checked against its file. The reference shows whatever a later
        // get() loads, so it is used within this frame.
        const zvk_hud::Scene& scene = challenge_scene.get();
        frame = scene.evaluate(window, challenge_values(scene, *inputs.challenge), false);
    } else {
        const std::array<TeamColour, 2> colours{team_colour(vfs, inputs.teams[0]), team_colour(vfs, inputs.teams[1])};
        const zvk_hud::Scene& scene = match_scene.get();
        frame = scene.evaluate(window, match_values(scene, match, inputs.teams, colours), false);
    }

    out.reserve(out.size() + frame.draws.size());
    for (const zvk_hud::Draw& d : frame.draws) {
        const TextureEntry entry = texture(gpu, overlay, vfs, d.texture);
        if (!entry.found) continue;
        // Here only red, green and blue are halved; alpha passes unchanged, unlike for rings.
        const std::array<float, 4> colour{d.colour[0] * 0.5f, d.colour[1] * 0.5f, d.colour[2] * 0.5f, d.colour[3]};
        out.push_back(quad(into_span({d.rect[0], d.rect[1]}, window, span), into_span({d.rect[2], d.rect[3]}, window, span),
                           d.uv, colour, entry.id, d.layer));
    }
    return out;
}

}  // namespace zvk_game::hud
