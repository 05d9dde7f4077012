/*
 * Makes and caches the GUI textures the quick canvas draws with. Each lookup tries its map first;
 * on a miss it fetches the pixels, uploads them through the GUI context and stores the outcome,
 * with an empty entry for a failure. The handles stay in the maps and callers receive ids, so an
 * id should be used before upkeep erases its entry. upkeep evicts named textures and glyphs but
 * leaves the atlases alone.
 */
#include "zvk_studio/screens/canvas/paint.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_formats/ffn.hpp"

namespace zvk_studio::screens {

namespace {

gui::TextureOptions canvas_options() {
    return gui::TextureOptions{gui::Filter::Linear, gui::Filter::Linear, gui::Wrap::Clamp, false};
}

}  // namespace

std::optional<std::size_t> fitting_level(std::uint32_t width, std::uint32_t height, std::size_t levels,
                                         std::uint32_t max_side) {
    const std::uint32_t m = std::max<std::uint32_t>(max_side, 1);
    // Sides halve with each level: 4096 by 1024 under a limit of 2048 gives level 1. The bound of
    // 32 keeps the shift below the width of the value, beyond which it is undefined.
    for (std::size_t i = 0; i < levels && i < 32; ++i)
        if (std::max<std::uint32_t>(width >> i, 1) <= m && (height >> i) <= m) return i;
    return std::nullopt;
}

std::optional<CanvasTexture> Paint::texture(gui::Context& context, const zvk_frontend::disc::Disc& disc,
                                            std::string_view name) {
    const std::string key(name);
    auto found = textures.find(key);
    if (found == textures.end()) {
        std::optional<Made> made;
        if (const zvk_frontend::disc::Shown* shown = disc.shown(name)) {
            const auto& t = shown->texture;
            if (const auto level = fitting_level(t.width, t.height, t.levels.size(), context.max_texture_side())) {
                // Shifting can take the shorter side to 0, as with 8 by 2 at level 2, so each side
                // is held at 1 or more.
                const std::uint32_t w = std::max<std::uint32_t>(t.width >> *level, 1);
                const std::uint32_t h = std::max<std::uint32_t>(t.height >> *level, 1);
                if (auto handle = context.load_texture(key, w, h, t.levels[*level], canvas_options()))
                    made = Made{std::move(*handle), shown->aspect ? 1u : 0u, shown->aspect.value_or(1.0f)};
            }
        }
        // Stored even when nothing was made. Such a name keeps returning none until upkeep erases
        // it.
        found = textures.emplace(key, std::move(made)).first;
    }
    if (!found->second) return std::nullopt;
    return CanvasTexture{found->second->handle.id(), found->second->keep_shape, found->second->aspect};
}

std::optional<gui::TextureId> Paint::glyph(gui::Context& context, const zvk_text::GlyphKey& key) {
    auto found = glyphs.find(key);
    if (found == glyphs.end()) {
        std::optional<gui::TextureHandle> made;
        // A glyph with no image or an empty one is stored as an empty entry, so the caller skips
        // it.
        if (const zvk_text::GlyphImage* image = text.image(key); image && !image->empty())
            if (auto handle = context.load_texture("glyph", image->width, image->height, image->rgba, canvas_options()))
                made = std::move(*handle);
        found = glyphs.emplace(key, std::move(made)).first;
    }
    if (!found->second) return std::nullopt;
    return found->second->id();
}

std::optional<gui::TextureId> Paint::atlas(gui::Context& context, const zvk_frontend::disc::Disc& disc,
                                           std::uint32_t font) {
    auto found = atlases.find(font);
    if (found == atlases.end()) {
        std::optional<gui::TextureHandle> made;
        // A missing font, unreadable atlas or refused upload all leave an empty entry, and upkeep
        // does not clear this map, so the font is not tried again.
        if (const zvk_formats::ffn::Ffn* ffn = disc.bitmap_font(font))
            if (auto pixels = ffn->atlas())
                if (auto handle = context.load_texture(fmt::format("font {:x}", font), ffn->texture_width,
                                                       ffn->texture_height, *pixels, canvas_options()))
                    made = std::move(*handle);
        found = atlases.emplace(font, std::move(made)).first;
    }
    if (!found->second) return std::nullopt;
    return found->second->id();
}

void Paint::upkeep(const zvk_frontend::disc::Disc& disc, std::array<std::uint32_t, 2> raster_area) {
    // The mark is handed back on the next call so that only later drops are reported. An erased
    // name is made anew at its next lookup, which also gives a remembered failure another try.
    auto [names, mark] = disc.dropped(static_cast<std::size_t>(dropped_mark));
    for (const std::string& name : names) textures.erase(name);
    dropped_mark = mark;
    // The renderer and the glyph map are cleared together, because the map's keys come from that
    // renderer's runs.
    if (raster_area != area) {
        text.clear();
        glyphs.clear();
        area = raster_area;
    }
}

}  // namespace zvk_studio::screens
