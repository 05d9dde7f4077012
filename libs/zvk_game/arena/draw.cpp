/*
 * Draws the arena from state that Arena::frame prepares beforehand: the placed models, the views
 * and the effect quads. draw_world collects pointers to the models to show, gets one or two
 * cameras from view_cameras and draws the models, then the effects, for each camera. On a split
 * screen both halves share the colour and depth targets and the same model list.
 */
#include <algorithm>
#include <cmath>

#include "zvk_game/arena/arena.hpp"

namespace zvk_game::arena {
namespace {

// Each half of a split screen shows the same height of the world at half the picture.
float halved_fov(float fov) { return 2.0f * std::atan(0.5f * std::tan(fov / 2.0f)); }

}  // namespace

zvk_render::Camera camera_of(const Arena::ViewPair& views, float alpha) {
    // A NaN would pass through clamp unchanged, so it is caught first; infinities become 0 as
    // well.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    const auto v = zvk_game::matchcam::View::blend(views.current, views.previous, a);
    zvk_render::Camera camera;
    camera.eye = {v.eye.x, v.eye.y, v.eye.z};
    camera.target = {v.eye.x + v.dir.x, v.eye.y + v.dir.y, v.eye.z + v.dir.z};
    const float l = std::sqrt(v.up.x * v.up.x + v.up.y * v.up.y + v.up.z * v.up.z);
    camera.up = l > 0 && std::isfinite(l) ? std::array<float, 3>{v.up.x / l, v.up.y / l, v.up.z / l}
                                          : std::array<float, 3>{0, 1, 0};
    // The view's fov is in degrees and the camera's in radians, with three quarters of it used for
    // the height: 70 gives 52.5 degrees, about 0.916.
    camera.fov_y = v.fov * 0.75f * 0.017453292f;
    camera.near = 0.25f;
    camera.far = 2000.0f;
    return camera;
}

// Appends without clearing. The pointers lead into the Arena's own containers, so they hold only
// until one of those is changed.
void Arena::scenery_models(std::vector<const zvk_render::GpuModel*>& out) const {
    for (const auto* list : {&sky, &stadium, &extras, &hoops})
        for (const auto& model : *list) out.push_back(&model);
    if (flags.flags.enabled)
        for (const auto& [index, model] : flags.models) out.push_back(&model);
}

Arena::Cameras Arena::view_cameras(const zvk_render::Camera& camera, float alpha) const {
    Cameras out{camera, std::nullopt};
    // A pack distance that is not a finite number leaves the camera's: an
    // infinite far plane gives the projection no depth.
    if (std::isfinite(far)) out.main.far = std::max(out.main.far, far);
    if (!split || !split->views) return out;
    // Reached only with a second view. The tangent is halved, not the angle: 90 degrees becomes
    // about 53.1, not 45.
    out.main.fov_y = halved_fov(out.main.fov_y);
    out.second = camera_of(*split->views, alpha);
    out.second->fov_y = halved_fov(out.second->fov_y);
    return out;
}

void Arena::draw_world(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const gpu::TextureView& colour,
                       const gpu::TextureView& depth, std::uint32_t width, std::uint32_t height,
                       const zvk_sim::world::Match& match, const zvk_render::Camera& camera, float alpha) const {
    if (lights) {
        renderer.lights = zvk_game::stadium::light_set(*lights);
    }
    std::vector<const zvk_render::GpuModel*> models;
    scenery_models(models);
    // A flyer with no matching player entry is still drawn; one whose player isn't present is left
    // out.
    for (std::size_t i = 0; i < flyers.size(); ++i)
        if (flyers[i] && (i >= match.players.size() || match.players[i].present)) models.push_back(&flyers[i]->model);
    if (match.lobbet_on && lobbet) models.push_back(&*lobbet);
    if (match.race && whisket) models.push_back(&whisket->model);
    for (std::size_t r = 0; r < 2; ++r)
        if (match.rammets[r].present && rammets[r]) models.push_back(&*rammets[r]);

    const auto [main, second] = view_cameras(camera, alpha);
    const auto no_effects = [&](const auto& quads) { return !this->effects || quads.empty(); };

    if (!second) {
        renderer.draw(gpu, colour, depth, width, height, main, models);
        if (!no_effects(quads)) effects->draw(gpu, colour, depth, width, height, main, quads);
        return;
    }
    // The lower half takes the odd row: a height of 721 gives 360 and 361.
    const std::uint32_t h2 = height / 2;
    const zvk_render::Rect upper{0, 0, width, h2}, lower{0, h2, width, height - h2};
    renderer.draw_rect(gpu, colour, depth, upper, true, main, models);
    if (!no_effects(quads)) effects->draw_rect(gpu, colour, depth, upper, main, quads);
    renderer.draw_rect(gpu, colour, depth, lower, false, *second, models);
    // second is set only when split exists, so split can be read here without another test.
    if (!no_effects(split->quads)) effects->draw_rect(gpu, colour, depth, lower, *second, split->quads);
}

}  // namespace zvk_game::arena
