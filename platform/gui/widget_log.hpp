#pragma once
// The widget log: with a recorder attached to the context (the headless
// harness attaches one), every painter shape is recorded with its kind,
// points, colours and widths, so that tests can read a frame's picture as
// data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/input.hpp"

namespace gui {

// Premultiplied RGBA bytes.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const Rgba&) const = default;
};

struct Rect {
    Vec2 min{};
    Vec2 max{};

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    Rect expand(float by) const { return {{min.x - by, min.y - by}, {max.x + by, max.y + by}}; }
    bool operator==(const Rect&) const = default;
};

enum class ShapeKind : std::uint8_t {
    RectFilled,
    RectStroke,
    Segment,
    Polyline,      // open
    ClosedLine,
    Dash,          // one dash of a dashed line or rectangle
    CircleFilled,
    CircleStroke,
    ConvexPolygon,
    Text,
    Mesh,
    Image,
};

// One painted shape. Points: a rectangle's corners (min, max), a circle's
// centre and (radius, 0), a line's or polygon's points, a text's anchor,
// a mesh's vertices. A stroke's points lie on the middle of the stroke.
struct Shape {
    ShapeKind kind = ShapeKind::RectFilled;
    std::vector<Vec2> points{};
    std::vector<Rgba> colours{};  // fill, then stroke; a mesh's per vertex
    float width = 0;              // stroke width; 0 for none
    float rounding = 0;
};

enum class ItemKind : std::uint8_t {
    Label,
    SelectableLabel,
    Toggle,
    Button,
    CheckBox,
    Radio,
    TextField,
    TextArea,
    DragValue,
    Slider,
    Combo,
    ColourButton,
    ColourPicker,
    Spinner,
    Image,
    Separator,
    Tooltip,
    ProgressBar,
};

// One widget as drawn this frame.
struct Item {
    ItemKind kind = ItemKind::Label;
    std::string id{};
    std::string text{};
    Rect rect{};
    bool enabled = true;
    std::optional<bool> selected{};
    std::optional<double> value{};
    std::string hover_text{};
    std::optional<Rgba> text_colour{};
};

struct Recorder {
    std::vector<Shape> shapes;
    std::vector<Item> items;

    void clear() {
        shapes.clear();
        items.clear();
    }
    // The first item of this frame with the text (or id); none if absent.
    const Item* find(const std::string& text_or_id) const {
        for (const Item& i : items) {
            if (i.text == text_or_id || i.id == text_or_id) return &i;
        }
        return nullptr;
    }
};

}  // namespace gui
