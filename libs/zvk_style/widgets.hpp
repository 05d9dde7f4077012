#pragma once
// The theme's small widgets: the gold primary button, buttons and icon
// buttons with art icons, the drop-down arrow from art, and the framed
// card `tile`. A button is described first and added with `add`, so that
// callers can change a description before it takes its place.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "gui/response.hpp"
#include "gui/theme.hpp"
#include "gui/widgets.hpp"
#include "zvk_style/ornate/art.hpp"

namespace gui {
class Context;
}

namespace zvk_style {

struct Button {
    // Shown up to "##"; the whole text is the id.
    std::string label{};
    // What assistive tools read; empty: the shown label.
    std::string accessible{};
    // None: the theme's button text style.
    std::optional<gui::TextStyle> text{};
    // None: the theme's text colour.
    std::optional<gui::Rgba> text_colour{};
    // None: the widget state's fill.
    std::optional<gui::Rgba> fill{};
    bool frame = true;
    // None: the widget state's.
    std::optional<float> rounding{};
    struct Image {
        gui::TextureId texture = 0;
        gui::Vec2 size{};
        gui::Rgba tint{};
    };
    // Shown before the label.
    std::optional<Image> image{};
};

// Adds the button to the current row; its outline follows the widget
// states of the context's theme.
gui::Response add(gui::Context& context, const Button& button, const gui::ButtonOptions& options = {});

// The label in the "heading" family at `size` points in ink on gold,
// rounded 6.
Button primary(std::string_view label, float size);
// The same, with the art's icon first (a `size` square tinted ink) when
// the table holds it.
Button primary_with(const ornate::Art& art, std::string_view icon, std::string_view label, float size);
// A plain button, with a 16 x 16 cream icon first when the table holds it.
Button button_with(const ornate::Art& art, std::string_view icon, std::string_view label);
// An image-only 18 x 18 button named `label` when the art has the icon,
// else a text button of the label; disabled or not, with the hover text.
gui::Response icon_button(gui::Context& context, const ornate::Art& art, std::string_view icon,
                          std::string_view label, std::string_view hover_text, bool enabled);
// The arrow of a combo box from "icon_down" and "icon_up" when the table
// holds both; none (ImGui's arrow) otherwise.
gui::ComboArrow dropdown(const ornate::Art& art);

// The framed card: a tile-brown body, with the simple gold frame when its
// art is there, drawn beneath `content`.
gui::Response tile_with(gui::Context& context, const ornate::Art& art, const std::function<void()>& content);

template <class T>
struct Tiled {
    T inner;
    gui::Response response;
};

// `content`'s result with the tile's response (only the response for a
// content without a result).
template <class F>
auto tile(gui::Context& context, const ornate::Art& art, F&& content) {
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>) {
        return tile_with(context, art, content);
    } else {
        std::optional<Result> inner;
        gui::Response response = tile_with(context, art, [&] { inner.emplace(content()); });
        return Tiled<Result>{std::move(*inner), response};
    }
}

}  // namespace zvk_style
