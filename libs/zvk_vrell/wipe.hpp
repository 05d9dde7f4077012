#pragma once
// Layer wipes: a run of 32 x 32 opacity masks played over a number of
// frames, one step per drawn frame, with watchers that report when the
// wipe's opacity at an object passes a threshold. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zvk_vrell/frontend/events.hpp"

namespace zvk_vrell::layer {
struct Object;
}

namespace zvk_vrell::wipe {

inline constexpr std::size_t kMaskSize = 1024;
using Mask = std::array<std::uint8_t, kMaskSize>;

// Shared by reference count between the host's wipe table and every layer
// that plays it.
struct WipeData {
    std::vector<std::uint8_t> masks;  // the file from byte 4 on, whole
    std::uint8_t count = 0;

    // Nothing for a file of 3 bytes or fewer.
    static std::optional<WipeData> create(std::span<const std::uint8_t> file);
};

struct Watcher {
    std::size_t object = 0;  // in the host's object list
    std::uint32_t key = 0;   // carried by the fired event
    float threshold = 0.0f;
    // 1 fires above the threshold, 0 exactly at it, -1 below; others never.
    std::int32_t direction = 0;
    bool once = false;  // removed after it fires
};

struct WipeRecord {
    Mask from_mask{};
    Mask to_mask{};
    Mask mask{};  // shown; starts as a copy of `from_mask`
    std::uint32_t layer = 0;
    float progress = 0.0f;
};

struct WipeStep {
    std::vector<frontend::FeEvent> events;
    std::optional<std::uint32_t> callback;
    std::optional<WipeRecord> record;
};

struct LayerWipe {
    std::vector<Watcher> watchers;
    std::shared_ptr<const WipeData> data;  // present while a wipe plays
    std::uint32_t frame = 0;
    std::uint32_t frames = 0;
    std::uint32_t callback = 0;  // name key, 0 = none
    bool reverse = false;

    // Advances the wipe by one drawn frame. Without data nothing changes.
    WipeStep step(std::uint32_t layer_key, const std::vector<layer::Object>& objects);
};

// The event of one watcher at `progress` between two masks, if it fires.
std::optional<frontend::FeEvent> watch(const Watcher& watcher, float progress, const Mask& from, const Mask& to,
                                       const std::vector<layer::Object>& objects);

}  // namespace zvk_vrell::wipe
