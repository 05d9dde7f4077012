/*
 * Decodes the built-in PNG bytes for use as an icon, and registers the same picture as a GUI
 * texture; each call decodes again, so callers should keep the result.
 */
#include "zvk_style/logo.hpp"

#include "zvk_style/logo_png.hpp"

namespace zvk_style {

std::optional<Picture> icon() { return decode_png(logo_png()); }

std::optional<gui::TextureHandle> logo(gui::Context& context) {
    const auto picture = icon();
    if (!picture) return std::nullopt;
    const gui::TextureOptions options{gui::Filter::Linear, gui::Filter::Linear, gui::Wrap::Clamp, false};
    auto texture = context.load_texture("logo", picture->width, picture->height, picture->pixels, options);
    if (!texture) return std::nullopt;
    return *texture;
}

}  // namespace zvk_style
