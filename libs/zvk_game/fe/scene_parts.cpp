/*
 * Works out the values that the scenes draw with: overlay quads, challenge rings, a ground
 * direction, a camera and a light set. Each call depends only on its arguments and returns its
 * result by value, except `fade_quads`, which edits the caller's quads in place. Float tests are
 * mostly written negated, as in `!(x > 0)`, so that a NaN falls on the side that draws or changes
 * nothing.
 */
#include "zvk_game/fe/scene_parts.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_game/sim/challenge_picture.hpp"

namespace zvk_game::fe {

namespace {

using V3 = std::array<float, 3>;

// A null challenge counts as not playing, so callers may dereference the pointer once this has
// returned true.
bool playing(const zvk_sim::challenge::Challenge* c) {
    return c && (c->phase == zvk_sim::challenge::Phase::Countdown || c->phase == zvk_sim::challenge::Phase::Running);
}

// Clip coordinates of a world point.
std::array<float, 4> project(const zvk_render::Mat4& m, const V3& p) {
    std::array<float, 4> out{};
    // The matrix is stored column by column, with the translation in elements 12 to 14, and the
    // point's fourth coordinate is taken as 1.
    for (std::size_t r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

zvk_render::overlay::OverlayQuad black_quad(const std::array<float, 4>& span, float alpha) {
    const auto [left, top, right, bottom] = span;
    zvk_render::overlay::OverlayQuad q;
    // The bottom edge comes first, left to right, then the top edge. A span of 0, 0, 640, 480
    // gives (0,480), (640,480), (0,0), (640,0).
    const std::array<std::array<float, 2>, 4> corners{{{left, bottom}, {right, bottom}, {left, top}, {right, top}}};
    for (std::size_t i = 0; i < 4; ++i) q.corners[i] = {corners[i], {0, 0}, {0, 0, 0, alpha}};
    q.texture = 0;
    q.key = 0;
    q.blend = 2;
    return q;
}

std::optional<zvk_render::overlay::OverlayQuad> darkness_quad(const std::array<float, 4>& span, float darkness) {
    if (!(darkness > 0)) return std::nullopt;
    return black_quad(span, std::min(darkness, 1.0f));
}

void fade_quads(std::span<zvk_render::overlay::OverlayQuad> quads, float opacity) {
    if (!(opacity < 1)) return;  // NaN leaves them as they are
    // A negative opacity counts as 0, so no alpha changes sign. At 0.5 a vertex alpha of 0.8
    // becomes 0.4, while an opacity of 1 or more returned above.
    const float keep = std::max(opacity, 0.0f);
    for (auto& q : quads)
        for (auto& v : q.corners) v.colour[3] *= keep;
}

bool same_match(const zvk_game::arena::MatchSpec& a, const zvk_game::arena::MatchSpec& b) {
    // True means equal in all seven fields, and the loaded arena is kept; a single difference
    // makes `prepare_match` load a new one.
    return a.stadium == b.stadium && a.hoops == b.hoops && a.teams == b.teams && a.skill == b.skill &&
           a.music == b.music && a.sounds == b.sounds && a.desc == b.desc;
}

std::vector<zvk_game::arena::Arena::Ring> world_rings(const zvk_sim::world::Match& match,
                                                      const zvk_sim::challenge::Challenge* challenge) {
    if (!playing(challenge) || challenge->kind != 1) return {};
    return zvk_game::sim::picture_rings(match, *challenge);
}

std::vector<zvk_game::hud::Ring> hud_rings(const zvk_sim::challenge::Challenge* challenge,
                                           const zvk_render::Camera& camera, float aspect) {
    std::vector<zvk_game::hud::Ring> rings;
    if (!playing(challenge) || challenge->kind != 4) return rings;
    const zvk_render::Mat4 view_proj = camera.view_proj(aspect);
    const V3 look{camera.target[0] - camera.eye[0], camera.target[1] - camera.eye[1], camera.target[2] - camera.eye[2]};
    // A sideways direction, perpendicular to the look, used to measure each ring's size on screen.
    // If the look is parallel to `up` the cross product has no length; the side then stays zero
    // and the radius comes out as 0 instead of NaN.
    V3 side = cross(look, camera.up);
    const float length = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    side = length > 0 && std::isfinite(length) ? V3{side[0] / length, side[1] / length, side[2] / length} : V3{};
    for (std::size_t i = 0; i < zvk_sim::challenge::targets.size(); ++i) {
        if (challenge->hits[i]) continue;
        const auto& t = zvk_sim::challenge::targets[i];
        const auto& o = challenge->offset;
        const V3 centre{static_cast<float>(o[0] + t[0]), static_cast<float>(o[1] + t[1]), static_cast<float>(o[2] + t[2])};
        const auto p = project(view_proj, centre);
        // Tested before the divisions by this value below; it also drops points behind the camera
        // or almost level with it.
        if (!(p[3] > 0.1f)) continue;
        // A second point, 3 world units to the side of the centre. Its distance from the centre
        // after projection is the ring's radius.
        const auto q = project(view_proj, {centre[0] + 3 * side[0], centre[1], centre[2] + 3 * side[2]});
        if (!(q[3] > 0.1f)) continue;
        // Maps -1..1 to 0..640 across and 1..-1 to 0..480 down, so the middle of the view lands on
        // (320, 240). If the side point lands on (340, 240), the radius is 20.
        const float x = (p[0] / p[3] + 1) * 320, y = (1 - p[1] / p[3]) * 240;
        const float qx = (q[0] / q[3] + 1) * 320, qy = (1 - q[1] / q[3]) * 240;
        const bool next = challenge->nearest && *challenge->nearest == i;
        const auto& c = next ? zvk_sim::challenge::green_colour : zvk_sim::challenge::red_colour;
        const std::array<float, 4> colour{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                                          static_cast<float>(c[3])};
        rings.push_back({colour, x, y, std::hypot(qx - x, qy - y)});
    }
    return rings;
}

std::optional<std::array<double, 2>> ground_heading(const std::optional<zvk_game::scene_math::Vec3>& fixed,
                                                    const zvk_render::Camera& camera) {
    // The height is ignored. A direction of x 3 and z 4 has length 5 and gives (0.6, 0.8); a
    // camera looking straight down has length 0 and gives none.
    const double x = fixed ? fixed->x : static_cast<double>(camera.target[0]) - camera.eye[0];
    const double z = fixed ? fixed->z : static_cast<double>(camera.target[2]) - camera.eye[2];
    const double length = std::hypot(x, z);
    if (!std::isfinite(length) || length == 0) return std::nullopt;
    return std::array<double, 2>{x / length, z / length};
}

zvk_render::Camera view_camera(const zvk_vrell::draw::View& view, const std::optional<zvk_packs::StadiumConfig>& config) {
    zvk_render::Camera c;
    c.eye = {view.eye[0], view.eye[1], view.eye[2]};
    // `dir` is a direction, so the target is the point one `dir` away from the eye.
    c.target = {view.eye[0] + view.dir[0], view.eye[1] + view.dir[1], view.eye[2] + view.dir[2]};
    c.up = {view.up[0], view.up[1], view.up[2]};
    // Degrees to radians: 60 becomes about 1.047.
    c.fov_y = view.fov * 0.017453292f;
    c.near = view.near;
    c.far = config ? std::max(config->far, view.far) : view.far;
    return c;
}

std::optional<zvk_render::Lights> front_lights(const zvk_vrell::frontend::FrontEnd& front) {
    const auto zero = [](const std::array<float, 3>& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; };
    // Diffuse colours are not looked at: with a black ambient and three zero directions the set
    // counts as absent, even if a diffuse colour is set.
    const bool dark = zero(front.ambient_colour) &&
                      std::all_of(front.light_directions.begin(), front.light_directions.end(), zero);
    if (dark) return std::nullopt;
    zvk_render::Lights out;
    zvk_render::Light* slots[] = {&out.sun, &out.fill, &out.kick};
    // Entries 0, 1 and 2 of the front end's arrays fill the sun, the fill and the kick light in
    // that order.
    for (std::size_t i = 0; i < 3; ++i) *slots[i] = {front.diffuse_colours[i], front.light_directions[i]};
    out.ambient = front.ambient_colour;
    return out;
}

}  // namespace zvk_game::fe
