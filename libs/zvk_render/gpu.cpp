/*
 * Opens a graphics adapter and device, makes depth targets, copies textures back into packed CPU
 * bytes and builds the camera matrix. The headless path creates its own instance and then joins
 * the windowed one in `create`, with no surface to match. Read-back goes through mapped buffers
 * with padded rows, and the padding is dropped row by row on the way out. The vector and matrix
 * helpers at the top serve the camera.
 */
#include "zvk_render/gpu.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace zvk_render {
namespace {

using V3 = std::array<float, 3>;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not have zero length, since the length is the divisor.
V3 normalize(const V3& v) {
    float length = std::sqrt(dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Column-major product a x b.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            // Element (row r, column c) sits at c * 4 + r, so k walks along row r of `a` and down
            // column c of `b`.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    }
    return out;
}

}  // namespace

Result<Gpu> Gpu::create(const gpu::Instance& instance, const gpu::Surface* surface,
                        const std::optional<std::filesystem::path>& shader_cache) {
    auto adapter = instance.request_adapter({gpu::PowerPreference::HighPerformance, false, surface});
    if (!adapter) return zvk_core::fail(fmt::format("no graphics adapter: {}", adapter.error().text()));
    gpu::DeviceDescriptor descriptor;
    descriptor.label = "zvk";
    // Uploads look at the device's features to decide on BC7.
    descriptor.required_features.texture_compression_bc = adapter->features().texture_compression_bc;
    // Only the three texture sizes are raised to the adapter's own; every other limit stays at the
    // baseline.
    descriptor.required_limits = gpu::Limits::baseline();
    descriptor.required_limits.max_texture_dimension_1d = adapter->limits().max_texture_dimension_1d;
    descriptor.required_limits.max_texture_dimension_2d = adapter->limits().max_texture_dimension_2d;
    descriptor.required_limits.max_texture_dimension_3d = adapter->limits().max_texture_dimension_3d;
    descriptor.shader_cache = shader_cache;
    auto device = adapter->request_device(descriptor);
    if (!device) return zvk_core::fail(fmt::format("no graphics device: {}", device.error().text()));
    gpu::Queue queue = device->queue();
    return Gpu{instance, *adapter, *device, queue};
}

Result<Gpu> Gpu::headless(const std::optional<std::filesystem::path>& shader_cache) {
    gpu::InstanceDescriptor descriptor;
    descriptor.xlib_surfaces = descriptor.wayland_surfaces = false;
    auto instance = gpu::Instance::create(gpu::with_env(descriptor));
    // A loader that finds no driver at all is an instance without adapters.
    if (!instance) return zvk_core::fail(fmt::format("no graphics adapter: {}", instance.error().text()));
    return create(*instance, nullptr, shader_cache);
}

gpu::TextureView depth_view(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
    // A texture cannot have a zero extent, so a 0 x 5 request becomes 1 x 5.
    gpu::Texture texture = device.create_texture(
        {"depth", {std::max(width, 1u), std::max(height, 1u), 1}, 1, 1, gpu::TextureDimension::D2,
         gpu::TextureFormat::Depth32Float, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    return texture.create_view();
}

// 64 pixels of 4 bytes fill one 256-byte step: widths 1 and 64 give 256, width 65 gives (64 / 64 +
// 1) * 256 = 512. The width must be at least 1, because the subtraction is unsigned.
std::uint32_t padded_row(std::uint32_t width) { return ((width - 1) / 64 + 1) * 256; }

Result<std::vector<std::uint8_t>> read_texture(const Gpu& gpu, const gpu::Texture& texture, std::uint32_t width,
                                               std::uint32_t height) {
    const std::uint32_t padded = padded_row(width);
    // A picture the texture limit allows may still outgrow the largest
    // buffer: it is read back in bands of whole rows.
    const std::uint64_t most_rows = std::max<std::uint64_t>(1, gpu.device.limits().max_buffer_size / padded);
    // With a 256 MiB limit and a width of 16384, a padded row is 65,536 bytes and 4096 rows fit,
    // so a height of 5000 is read as bands of 4096 and 904 rows.
    const auto band_rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(height, most_rows));
    const std::size_t row = std::size_t{width} * 4;
    std::vector<std::uint8_t> bytes(row * height);
    for (std::uint32_t top = 0; top < height; top += band_rows) {
        const std::uint32_t rows = std::min(band_rows, height - top);
        gpu::Buffer buffer = gpu.device.create_buffer(
            {"readback", std::uint64_t{padded} * rows, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst, false});
        gpu::CommandEncoder encoder = gpu.device.create_command_encoder("readback");
        encoder.copy_texture_to_buffer({texture, 0, {0, top, 0}, gpu::TextureAspect::All}, {buffer, {0, padded, rows}},
                                       {width, rows, 1});
        gpu::Queue queue = gpu.queue;
        queue.submit(encoder.finish());
        // Mapping is requested after the submit so that it waits for the copy. The callback can
        // stay empty because the blocking poll completes the map, and both the poll and the mapped
        // range are checked for errors.
        buffer.map_async(gpu::MapMode::Read, 0, gpu::whole_size, [](gpu::Result<void>) {});
        if (auto polled = gpu.device.poll(gpu::PollType::Wait); !polled) {
            return zvk_core::fail(fmt::format("GPU readback failed: {}", polled.error().text()));
        }
        auto range = buffer.get_mapped_range();
        if (!range) return zvk_core::fail(fmt::format("GPU readback failed: {}", range.error().text()));
        for (std::uint32_t y = 0; y < rows; ++y) {
            // The source advances by the padded row and the destination by the packed one: at
            // width 65, 260 bytes are taken from each 512.
            std::memcpy(bytes.data() + (std::size_t{top} + y) * row, range->data() + std::size_t{y} * padded, row);
        }
        // The mapped range is gone after this call, so the rows must already be copied out.
        buffer.unmap();
        buffer.destroy();
    }
    return bytes;
}

Mat4 Camera::view_proj(float aspect) const {
    // `f` points from the target back to the eye, hence the negated `f` in the view matrix. The
    // eye must differ from the target, and `up` must not be parallel to the line between them, or
    // a zero vector reaches `normalize`.
    const V3 f = normalize(sub(eye, target));
    const V3 s = normalize(cross(f, up));
    // `s` and `f` are perpendicular unit vectors, so `u` already has length 1.
    const V3 u = cross(s, f);
    const Mat4 view{s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                    -dot(eye, s), -dot(eye, u), dot(eye, f), 1};
    const float h = std::cos(fov_y / 2) / std::sin(fov_y / 2);
    const float w = h / aspect;
    // Clip z is r * z - r * near and clip w is z, so after the divide z = near gives 0 and z = far
    // gives r * (far - near) / far = 1.
    const float r = far / (far - near);
    const Mat4 projection{w, 0, 0, 0, 0, h, 0, 0, 0, 0, r, 1, 0, 0, -r * near, 0};
    return multiply(projection, view);
}

}  // namespace zvk_render
