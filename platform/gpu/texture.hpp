#pragma once
// Textures and their views. Only two-dimensional textures (with array
// layers and mip levels) and single-sampled ones are offered.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gpu/types.hpp"

namespace gpu {

namespace detail {
struct TextureState;
struct TextureViewState;
}

enum class TextureDimension { D2 };
enum class TextureViewDimension { D2, D2Array, Cube };
enum class TextureAspect { All, DepthOnly };

struct TextureDescriptor {
    std::string label{};
    Extent3d size{};
    std::uint32_t mip_level_count = 1;
    std::uint32_t sample_count = 1;
    TextureDimension dimension = TextureDimension::D2;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t usage = 0;  // TextureUsage bits
};

struct TextureViewDescriptor {
    std::string label{};
    std::optional<TextureFormat> format{};             // default: the texture's
    std::optional<TextureViewDimension> dimension{};   // default: D2, or D2Array for several layers
    TextureAspect aspect = TextureAspect::All;
    std::uint32_t base_mip_level = 0;
    std::optional<std::uint32_t> mip_level_count{};    // default: the rest
    std::uint32_t base_array_layer = 0;
    std::optional<std::uint32_t> array_layer_count;  // default: the rest (1 for D2)
};

class TextureView;

class Texture {
public:
    Texture() = default;

    bool is_valid() const;
    TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
    const std::string& label() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    std::uint32_t depth_or_array_layers() const;
    std::uint32_t mip_level_count() const;
    std::uint32_t sample_count() const;
    TextureFormat format() const;
    std::uint32_t usage() const;
    // Frees the memory once the GPU no longer uses it; later use is an error.
    void destroy();

    explicit Texture(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::TextureState>& state() const { return state_; }

private:
    std::shared_ptr<detail::TextureState> state_{};
};

class TextureView {
public:
    TextureView() = default;

    bool is_valid() const;
    Texture texture() const;

    explicit TextureView(std::shared_ptr<detail::TextureViewState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::TextureViewState>& state() const { return state_; }

private:
    std::shared_ptr<detail::TextureViewState> state_{};
};

}  // namespace gpu
