#pragma once
// ImGui's draw data drawn with the GPU layer, and the GUI textures that it
// samples: pictures uploaded from RGBA bytes and native views registered
// under an id that can be re-pointed.
//
// Colours: the target is not sRGB and blending is premultiplied. ImGui's
// widgets give straight colours; painters that give premultiplied ones
// switch a draw list over with `use_premultiplied_colours` (and back with
// `use_straight_colours`). Textures are stored premultiplied.
//
// Threads: a renderer is used by one thread at a time, the one that owns
// its device; the window shell shares it behind `SharedRenderer`'s lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"

struct ImDrawData;
struct ImDrawList;
struct ImDrawCmd;

namespace gui {

using TextureId = std::uint64_t;

enum class Filter { Linear, Nearest };
enum class Wrap { Clamp, Repeat };

struct TextureOptions {
    Filter magnification = Filter::Linear;
    Filter minification = Filter::Linear;
    Wrap wrap = Wrap::Clamp;
    bool mipmaps = false;

    bool operator==(const TextureOptions&) const = default;
};

// ImGui's form of a texture id, and back.
void* imgui_texture(TextureId id);
TextureId texture_id(void* imgui_id);

// The error text for a picture that cannot become a texture, or empty.
std::string check_texture(const std::string& name, std::uint32_t width, std::uint32_t height, std::size_t bytes,
                          std::uint32_t max_side);

// Draw-list callbacks: the commands after them take premultiplied or
// straight vertex colours (each list starts straight).
void use_premultiplied_colours(ImDrawList* list);
void use_straight_colours(ImDrawList* list);
// For a command that is one of these marks: whether it switches to
// premultiplied colours (ImGui's reset mark switches back to straight).
std::optional<bool> colour_convention(const ImDrawCmd& cmd);

class Renderer {
public:
    Renderer(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format);

    gpu::TextureFormat target_format() const { return target_format_; }
    // The largest side of a texture: the device's 2-D limit.
    std::uint32_t max_texture_side() const;

    // Unmultiplied RGBA rows, width x height x 4 bytes or more; refused with
    // a text (and nothing made) when the picture breaks `check_texture`.
    tl::expected<TextureId, std::string> load_texture(const std::string& name, std::uint32_t width,
                                                      std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                      const TextureOptions& options);
    // A view of the caller's own texture shown as a GUI texture.
    TextureId register_native_texture(const gpu::TextureView& view, const TextureOptions& options = {});
    // The same id from now on shows `view`; false when the id is unknown.
    bool update_native_texture(TextureId id, const gpu::TextureView& view, const TextureOptions& options = {});
    void free_texture(TextureId id);
    bool has_texture(TextureId id) const;
    std::size_t texture_count() const { return textures_.size(); }

    // Records one render pass over `target` (width x height pixels) that
    // first clears it to `clear` (premultiplied) and then draws `data`.
    void render(gpu::CommandEncoder& encoder, const gpu::TextureView& target, std::uint32_t width,
                std::uint32_t height, const ImDrawData& data, const gpu::Color& clear);

private:
    struct Entry {
        gpu::BindGroup bind_group;
    };

    gpu::Sampler sampler(const TextureOptions& options);
    gpu::BindGroup bind(const gpu::TextureView& view, const TextureOptions& options);
    void upload(const ImDrawData& data);

    gpu::Device device_;
    gpu::Queue queue_;
    gpu::TextureFormat target_format_;
    gpu::BindGroupLayout screen_layout_;
    gpu::BindGroupLayout texture_layout_;
    gpu::RenderPipeline straight_;
    gpu::RenderPipeline premultiplied_;
    gpu::Buffer screen_buffer_;
    gpu::BindGroup screen_group_;
    gpu::Buffer vertices_;
    gpu::Buffer indices_;
    std::vector<std::uint8_t> vertex_bytes_;
    std::vector<std::uint8_t> index_bytes_;
    std::vector<std::pair<TextureOptions, gpu::Sampler>> samplers_;
    std::unordered_map<TextureId, Entry> textures_;
    TextureId next_id_ = 1;
};

// The window shell's renderer as the programs' painters share it: a write
// lock to register or re-point textures, the shell's own for drawing.
struct SharedRenderer {
    explicit SharedRenderer(Renderer r) : renderer(std::move(r)) {}

    std::shared_mutex mutex;
    Renderer renderer;
};

}  // namespace gui
