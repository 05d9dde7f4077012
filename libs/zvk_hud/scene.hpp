#pragma once
// The HUD scene model: a design canvas, a scale rule, the parameters a scene
// reads and a tree of elements placed by anchors inside their parents.
//
// Every record is a plain value tree with no shared parts: copying is a deep
// copy and `==` compares field by field, floats numerically (+0 equals -0,
// NaN equals nothing). The editor compares documents with this equality.
// No type here holds state between calls; all may be used from any thread
// that owns or borrows them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace zvk_hud {

using Vec2 = std::array<float, 2>;
using Rect = std::array<float, 4>;  // x0, y0, x1, y1
using Rgba = std::array<float, 4>;

class Values;
struct Frame;

enum class ScaleRule { ShortestSide, LongestSide, Width, Height, Fit, Fill, Stretch };

struct Value {
    struct Scalar {
        float value = 0;
        bool operator==(const Scalar&) const = default;
    };
    struct Flag {
        bool value = false;
        bool operator==(const Flag&) const = default;
    };
    struct Colour {
        Rgba value{1, 1, 1, 1};
        bool operator==(const Colour&) const = default;
    };
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };
    std::variant<Scalar, Flag, Colour, Text> data = Scalar{};

    // The value as a number: Scalar itself, Flag 1 or 0, Colour its alpha,
    // Text 1 when not empty.
    float number() const;
    // Whole Scalars below 10^9 without a fraction, other Scalars in plain
    // shortest decimal; Flag "1"/"0"; Colour empty; Text itself.
    std::string text() const;

    bool operator==(const Value&) const = default;
};

struct Hint {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Team {
        bool operator==(const Team&) const = default;
    };
    // The name of the Team parameter whose colour this colour follows.
    struct TeamColour {
        std::string param;
        bool operator==(const TeamColour&) const = default;
    };
    struct Texture {
        bool operator==(const Texture&) const = default;
    };
    std::variant<None, Team, TeamColour, Texture> data = None{};

    bool operator==(const Hint&) const = default;
};

struct Param {
    std::string name;
    Value value;
    Vec2 range{0, 1};
    Hint hint;
    std::string note;

    bool operator==(const Param&) const = default;
};

struct Anchors {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    bool operator==(const Anchors&) const = default;
};

enum class Edge { Left, Right, Top, Bottom };
std::string_view edge_name(Edge edge);

struct Group {
    bool operator==(const Group&) const = default;
};

struct Image {
    std::string texture;  // may hold {name} placeholders
    Rect uv{0, 0, 1, 1};
    std::array<bool, 2> flip{false, false};
    float fill = 1;
    Edge fill_from = Edge::Left;
    bool crop = true;

    bool operator==(const Image&) const = default;
};

struct Number {
    std::string value;
    std::uint32_t digits = 3;
    std::string numerals = "ZVK_GUI_Numerals{d}_execversion";
    Vec2 glyph{54.4f, 54.4f};
    float step = 37.4f;
    float justify = 0.5f;

    bool operator==(const Number&) const = default;
};

using Kind = std::variant<Group, Image, Number>;

enum class Property { X, Y, Width, Height, AnchorX, AnchorY, Scale, ScaleX, ScaleY, Opacity, Fill };

struct Driver {
    std::string value;
    Property property = Property::X;
    std::vector<Vec2> keys{{0, 0}, {1, 0}};  // (input, output)

    // The curve's output for `input`. Keys out of order are sorted in a
    // copy (total order of floats); the driver is not changed.
    float at(float input) const;

    bool operator==(const Driver&) const = default;
};

struct Repeat {
    std::string count;  // empty: not repeated
    std::uint32_t max = 12;
    Vec2 step{0, 0};

    bool operator==(const Repeat&) const = default;
};

struct Element {
    std::string name = "Element";
    Kind kind = Group{};
    Anchors anchors;
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    Vec2 alignment{0, 0};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};
    std::uint32_t layer = 52;
    Rgba colour{1, 1, 1, 1};
    std::string tint;
    float opacity = 1;
    std::string show_if;
    bool hidden = false;
    bool locked = false;
    std::vector<Driver> drivers;
    Repeat repeat;
    std::vector<Element> children;

    // The box (x0, y0, x1, y1) in the parent's unscaled frame, relative to
    // its top left; drivers and scales play no part.
    Rect local_box(Vec2 parent_size) const;
    // Change anchors or alignment and rewrite position and size so that
    // local_box stays the same.
    void set_anchors_keeping_box(const Anchors& new_anchors, Vec2 parent_size);
    void set_alignment_keeping_box(Vec2 new_alignment, Vec2 parent_size);
    // Copy number `i` of a repeated element: not repeated again, moved by i
    // steps, "#" replaced by i in its texts.
    Element copy(std::uint32_t i) const;
    // Replaces every "#" by `text` in this element's and its descendants'
    // tint, show_if, driver values and kind texts (not names or numerals).
    void index(std::string_view text);

    bool operator==(const Element&) const = default;
};

using Path = std::vector<std::size_t>;

struct Scene {
    Vec2 design{640, 480};
    ScaleRule scale = ScaleRule::ShortestSide;
    std::vector<Param> params;
    std::vector<Element> elements;

    // The error names line, column and problem; no partial scene.
    static tl::expected<Scene, std::string> from_ron(std::string_view text);
    // Fails only for trees nested deeper than the notation's limit, whose
    // text would not read back.
    tl::expected<std::string, std::string> to_ron() const;

    // The element at `path`, or nullptr when the path is empty or leads nowhere.
    const Element* get(std::span<const std::size_t> path) const;
    Element* get(std::span<const std::size_t> path);
    // The list that holds the element at `path` (whose last index may lie
    // beyond it, for inserting at the end), or nullptr.
    std::vector<Element>* siblings_mut(std::span<const std::size_t> path);
    const Param* param(std::string_view name) const;

    // One frame's quads and placement records at a window of `window`
    // pixels. `honour_hidden` makes elements marked hidden invisible.
    Frame evaluate(Vec2 window, const Values& values, bool honour_hidden) const;

    bool operator==(const Scene&) const = default;
};

}  // namespace zvk_hud
