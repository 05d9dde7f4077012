#pragma once
// Images that resource packs add to the old screens, as sprites of a layer.

#include <array>
#include <cstdint>

namespace zvk_vrell::frontend {

// In an added object's `layer_hash`: tells the host's additions from the
// objects a script built.
inline constexpr std::uint32_t kAdditionMarker = 0x524D5452;

struct SpriteAdd {
    std::array<float, 2> pos{};
    std::uint32_t id = 0;     // name key of the addition's name
    std::uint32_t image = 0;  // the session's image id
    std::array<std::uint16_t, 2> size{};  // 0 x 0: the image's own
    std::uint32_t parent = 0;   // an object id of the layer; 0 = top level
    std::uint32_t order = 0;    // the draw order word
    std::uint32_t animate = 0;  // 0 plain; else the animated sprite copied
    bool operator==(const SpriteAdd&) const = default;
};

}  // namespace zvk_vrell::frontend
