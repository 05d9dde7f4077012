/*
 * Packs the renderer's lights, look and time, together with the camera, cascades and probes, into
 * the records for the frame, the composite and a single pass. Each function builds a new record
 * from its arguments and leaves the renderer unchanged. Single numbers often ride in the spare
 * fourth component of a vector, so the order within each brace list is a layout that the record's
 * readers depend on.
 */
#include "zvk_render/remaster/uniforms.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_render/renderer.hpp"

namespace zvk_render::remaster {
namespace {

// By habit here w is 1 for a position and 0 for a direction or colour, unless it carries a number
// of its own, as the fog density does.
Vec4 v4(const V3& v, float w) { return {v[0], v[1], v[2], w}; }

// Multiplies channel by channel without clamping: a channel of 1 at strength 1.5 with a tint of
// 0.5 gives 0.75, and results above 1 are kept.
V3 times(const std::array<float, 3>& a, float s, const Colour& b) {
    return {a[0] * s * b[0], a[1] * s * b[1], a[2] * s * b[2]};
}

bool srgb(gpu::TextureFormat format) { return gpu::format_info(format).is_srgb; }

}  // namespace

Frame frame_values(const Renderer& renderer, const Mat4& view_proj, const V3& eye, const CascadeSet& cascades,
                   const ProbeGrid* probes) {
    const Settings& look = renderer.look;
    Frame f;
    f.view_proj = view_proj;
    f.eye = v4(eye, 1);
    // composite_values derives the sun's direction and colour in the same way; change both
    // together or the two records will disagree about the sun.
    f.sun_dir = v4(sun_direction(renderer.lights.sun, look), 0);
    f.sun_colour = v4(times(renderer.lights.sun.colour, look.sun, look.sun_tint), 0);
    f.sky = v4(look.sky, 0);
    f.ground = v4(look.ground, 0);
    // A direction with no usable length becomes the zero vector, so its dot product with a normal
    // is 0 instead of NaN.
    f.fill_dir = v4(normalized(renderer.lights.fill.direction).value_or(V3{0, 0, 0}), 0);
    f.fill_colour = v4(scale(renderer.lights.fill.colour, look.fill), 0);
    // The third value is 1 when the image format does not do the sRGB encoding itself on a write.
    f.baked = {look.baked, look.baked_sun, srgb(renderer.image_format) ? 0.0f : 1.0f, look.sky_gain};
    f.cascades = cascades.matrices;
    f.splits = {cascades.far_ends[0], cascades.far_ends[1], cascades.far_ends[2], look.shadow_strength};
    f.texels = {cascades.texels[0], cascades.texels[1], cascades.texels[2], look.lightmaps};
    // Probes need both a grid and a positive weight, which travels in the fourth component of
    // probe_lo.
    if (probes && look.probes > 0) {
        f.probe_lo = {probes->lo[0], probes->lo[1], probes->lo[2], look.probes};
        f.probe_step = probes->step;
        f.probe_count = probes->count;
    } else {
        f.probe_lo = {0, 0, 0, 0};
        // Ones instead of zeros, so dividing by a step stays finite even though the weight is 0.
        f.probe_step = f.probe_count = {1, 1, 1, 1};
    }
    f.time = {renderer.time, 0, 0, 0};
    return f;
}

// The third `ao` value is the number of pixels one unit covers at distance 1, with `fov_y` in
// radians. A rect 1080 high at 90 degrees gives 1080 / 2 = 540, so a radius of 2.5 seen from 10
// away spans 135 pixels.
CompositePost composite_values(const Renderer& renderer, const Camera& camera, const Mat4& view_proj,
                               const Rect& rect, bool writes_target, const ProbeGrid* probes) {
    const Settings& look = renderer.look;
    CompositePost p;
    p.inv_view_proj = inverse(view_proj);
    p.eye = v4(camera.eye, 1);
    p.sun_dir = v4(sun_direction(renderer.lights.sun, look), 0);
    p.sun_colour = v4(times(renderer.lights.sun.colour, look.sun, look.sun_tint), 0);
    p.fog_colour = v4(look.fog_colour, look.fog_density);
    p.fog = {look.fog_base, look.fog_falloff, look.fog_max, look.fog_start};
    // The second value is 1 only when this pass writes the final target and that format does not
    // encode sRGB itself; an intermediate image gets 0. The view goes as its number, 0 to 2.
    p.tone = {look.exposure, writes_target && !srgb(renderer.target_format) ? 1.0f : 0.0f,
              static_cast<float>(static_cast<std::uint32_t>(look.view)), 0};
    p.rect = {static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
              static_cast<float>(rect[3])};
    // A look may ask for billions of samples; the pass takes at most 64.
    p.ao = {look.ao_radius, look.ao_strength,
            static_cast<float>(rect[3]) / (2 * std::tan(camera.fov_y / 2)),
            static_cast<float>(std::min(look.ao_samples, max_ao_samples))};
    // This depends on the grid alone, so a look with a probe weight of 0 still gets the sky row.
    // Without a grid the sky's share of the fog is 0 as well.
    p.sky = probes ? Vec4{static_cast<float>(probes->sky_row), look.fog_sky, 0, 0} : Vec4{0, 0, 0, 0};
    p.grade = {look.temperature, look.saturation, look.contrast, look.vignette};
    p.tint = v4(look.tint, 0);
    p.lift = v4(look.lift, 0);
    p.gamma = v4(look.gamma, 0);
    p.gain = v4(look.gain, 0);
    return p;
}

PassPost pass_values(const Renderer& renderer, const Camera& camera, const Mat4& view_proj, const Rect& rect,
                     std::uint32_t width, std::uint32_t height, const std::array<float, 8>& params) {
    PassPost p;
    p.inv_view_proj = inverse(view_proj);
    p.eye = v4(camera.eye, 1);
    p.rect = {static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
              static_cast<float>(rect[3])};
    // A size of 0 is treated as 1, which keeps the reciprocals below finite.
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    p.size = {w, h, 1 / w, 1 / h};
    p.time = {renderer.time, 0, 0, 0};
    // The eight parameters keep their order, 0 to 3 in the first vector and 4 to 7 in the second.
    p.params = {Vec4{params[0], params[1], params[2], params[3]}, Vec4{params[4], params[5], params[6], params[7]}};
    p.engine = {srgb(renderer.target_format) ? 0.0f : 1.0f, 0, 0, 0};
    return p;
}

}  // namespace zvk_render::remaster
