#pragma once
// The remastered look's uniforms as the shaders lay them out: the frame
// (remaster.wgsl's `Frame`), the composite's `Post` and a post pass's
// `Post` (post.wgsl). Plain values filled on the CPU; no GPU here.

#include <array>
#include <cstdint>
#include <span>

#include "zvk_render/gpu.hpp"
#include "zvk_render/remaster/cascades.hpp"
#include "zvk_render/remaster/maths.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_render::remaster {

using Vec4 = std::array<float, 4>;

struct Frame {
    Mat4 view_proj{};
    Vec4 eye{};
    Vec4 sun_dir{};
    Vec4 sun_colour{};
    Vec4 sky{};
    Vec4 ground{};
    Vec4 fill_dir{};
    Vec4 fill_colour{};
    Vec4 baked{};
    std::array<Mat4, 3> cascades{};
    Vec4 splits{};
    Vec4 texels{};
    Vec4 probe_lo{};
    Vec4 probe_step{};
    Vec4 probe_count{};
    Vec4 time{};
};
static_assert(sizeof(Frame) == 480);

// The composite's uniform, also read by the ambient occlusion pass.
struct CompositePost {
    Mat4 inv_view_proj{};
    Vec4 eye{};
    Vec4 sun_dir{};
    Vec4 sun_colour{};
    Vec4 fog_colour{};
    Vec4 fog{};
    Vec4 tone{};
    Vec4 rect{};
    Vec4 ao{};
    Vec4 sky{};
    Vec4 grade{};
    Vec4 tint{};
    Vec4 lift{};
    Vec4 gamma{};
    Vec4 gain{};
};
static_assert(sizeof(CompositePost) == 288);

struct PassPost {
    Mat4 inv_view_proj{};
    Vec4 eye{};
    Vec4 rect{};
    Vec4 size{};
    Vec4 time{};
    std::array<Vec4, 2> params{};
    Vec4 engine{};
};
static_assert(sizeof(PassPost) == 176);

// Where the probes are, when baked.
struct ProbeGrid {
    Vec4 lo{};
    Vec4 step{};
    Vec4 count{};
    std::uint32_t sky_row = 0;
};

// The most occlusion samples a pixel takes, whatever the look asks for.
inline constexpr std::uint32_t max_ao_samples = 64;

// The frame of a draw (`probes` the baked grid when it is to be used).
Frame frame_values(const Renderer& renderer, const Mat4& view_proj, const V3& eye, const CascadeSet& cascades,
                   const ProbeGrid* probes);

// `writes_target`: the composite draws straight into the caller's target.
CompositePost composite_values(const Renderer& renderer, const Camera& camera, const Mat4& view_proj,
                               const Rect& rect, bool writes_target, const ProbeGrid* probes);

PassPost pass_values(const Renderer& renderer, const Camera& camera, const Mat4& view_proj, const Rect& rect,
                     std::uint32_t width, std::uint32_t height, const std::array<float, 8>& params);

template <class T>
std::span<const std::uint8_t> bytes_of(const T& value) {
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

}  // namespace zvk_render::remaster
