/*
 * Describes how a texture is to be sampled and declares the handle that Device::create_sampler
 * returns for it. Copies of a Sampler share one state, and the Vulkan object goes with the last of
 * them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gpu/types.hpp"

namespace gpu {

namespace detail {
struct SamplerState;
}

enum class AddressMode { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode { Nearest, Linear };

struct SamplerDescriptor {
    std::string label{};
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::optional<CompareFunction> compare{};  // set: a comparison sampler
    // Above 1 needs all three filters linear; clamped to what the adapter offers.
    std::uint16_t max_anisotropy = 1;
};

class Sampler {
public:
    Sampler() = default;
    bool is_valid() const;

    // The state may be null or not valid; is_valid covers both. The type can stay incomplete here
    // because shared_ptr fixes its deleter where the state is made.
    explicit Sampler(std::shared_ptr<detail::SamplerState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::SamplerState>& state() const { return state_; }

private:
    std::shared_ptr<detail::SamplerState> state_{};
};

}  // namespace gpu
