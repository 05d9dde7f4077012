#pragma once
// The picture laid under the HUD canvas, and the one thing the editor asks
// of the GUI to show it: a texture made from straight RGBA pixels.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace zvk_studio::app {

// A GUI texture; the last copy dropped frees it.
struct Texture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const void> handle;
};

// Makes a GUI texture under `name` from width x height straight RGBA
// pixels with linear filtering, or the GUI's reason for refusing them.
using Upload = std::function<tl::expected<Texture, std::string>(
    const std::string& name, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba)>;

struct Background {
    Texture texture;
    std::string name;  // the picture's file name
    float opacity = 0.5f;
};

}  // namespace zvk_studio::app
