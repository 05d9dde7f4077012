#pragma once
// The quick canvas's GUI textures: one per front-end texture name, per
// rastered glyph and per bitmap-font atlas, made on first use and kept.
// A failure is remembered too, so that a picture that cannot be shown is
// not read again every frame. Lives for the studio's life, across
// restarts of the front end; GUI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gui/context.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_text/renderer.hpp"

namespace zvk_studio::screens {

// A front-end texture on the canvas.
struct CanvasTexture {
    gui::TextureId texture = 0;
    std::uint32_t keep_shape = 0;  // 1 when the picture keeps its proportions
    float aspect = 1;
};

// The first mip level whose sides fit `max_side`, none when none does.
std::optional<std::size_t> fitting_level(std::uint32_t width, std::uint32_t height, std::size_t levels,
                                         std::uint32_t max_side);

struct Paint {
    struct Made {
        gui::TextureHandle handle;
        std::uint32_t keep_shape = 0;
        float aspect = 1;
    };

    zvk_text::Renderer text = zvk_text::Renderer::create();
    std::unordered_map<std::string, std::optional<Made>> textures;
    std::map<std::uint32_t, std::optional<gui::TextureHandle>> atlases;
    std::unordered_map<zvk_text::GlyphKey, std::optional<gui::TextureHandle>> glyphs;
    std::array<std::uint32_t, 2> area{0, 0};
    std::uint64_t dropped_mark = 0;

    // The texture of a front-end texture name, made on first use.
    std::optional<CanvasTexture> texture(gui::Context& context, const zvk_frontend::disc::Disc& disc,
                                         std::string_view name);
    std::optional<gui::TextureId> glyph(gui::Context& context, const zvk_text::GlyphKey& key);
    std::optional<gui::TextureId> atlas(gui::Context& context, const zvk_frontend::disc::Disc& disc,
                                        std::uint32_t font);
    // Forgets the textures the disc dropped since the last call, and the
    // glyphs when the raster area changes.
    void upkeep(const zvk_frontend::disc::Disc& disc, std::array<std::uint32_t, 2> raster_area);
};

}  // namespace zvk_studio::screens
