/*
 * Paints the launcher's own window dressing and turns presses near the window's edges into resize
 * commands. The backdrop goes to ImGui's background list, the notch to whichever painter the
 * caller passes, and the border to a window of its own that takes no input. The notch's curve is
 * flattened to points once per call, and those same points serve its fill and its three strokes.
 * Nothing is kept between frames, so edge hits are worked out anew from the current pointer and
 * screen size.
 */
#include "zvk_launcher/app/chrome.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <imgui.h>

#include "gui/cursor.hpp"
#include "zvk_style/ornate/painters.hpp"

namespace zvk_launcher::app::chrome {
namespace {

using gui::Rgba;
using gui::Vec2;

constexpr Rgba backdrop_tint{150, 150, 150, 255};
constexpr Rgba backdrop_top{34, 25, 17, 255};
constexpr Rgba backdrop_bottom{21, 16, 11, 255};
constexpr Rgba notch_fill{0, 0, 0, 70};
constexpr Rgba notch_shadow{0, 0, 0, 45};
constexpr Rgba notch_highlight{38, 29, 20, 70};
constexpr Rgba notch_edge{28, 19, 12, 255};

constexpr float notch_tolerance = 0.3f;
constexpr float band = 6;  // how near an edge the pointer resizes
constexpr float border_scale = 0.34375f;

gui::Rect screen(const gui::Context& context) { return {{0, 0}, context.input().screen_size}; }

Vec2 mid(Vec2 a, Vec2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

float distance_to_line(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::hypot(dx, dy);
    // With both chord ends in one place there is no direction to measure against and the division
    // would be by zero, so the distance to that point is used.
    if (length < 1e-6f) return std::hypot(p.x - a.x, p.y - a.y);
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// Halves the curve until its control points lie within `tolerance` of the
// chord; the end points of the pieces go to `out`.
void flatten(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance, int depth, std::vector<Vec2>& out) {
    const float off = std::max(distance_to_line(p1, p0, p3), distance_to_line(p2, p0, p3));
    // The depth limit ends the recursion even if the tolerance is never met. Only the piece's end
    // is pushed, so the caller has to put the curve's start into `out` first.
    if (off <= tolerance || depth >= 16) {
        out.push_back(p3);
        return;
    }
    // Splits the curve at its middle by repeated midpoints; m lies on the curve and is shared by
    // both halves. The first half is flattened before the second so the points come out in order.
    const Vec2 a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    const Vec2 d = mid(a, b), e = mid(b, c);
    const Vec2 m = mid(d, e);
    flatten(p0, a, d, m, tolerance, depth + 1, out);
    flatten(m, e, c, p3, tolerance, depth + 1, out);
}

std::vector<Vec2> moved(const std::vector<Vec2>& points, Vec2 by) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (Vec2 p : points) out.push_back({p.x + by.x, p.y + by.y});
    return out;
}

struct Resize {
    gui::ResizeDirection direction;
    gui::Cursor cursor;
};

// First match wins: left before right, top before bottom.
std::optional<Resize> resize_at(gui::Rect window, Vec2 pointer) {
    // A pointer just outside the window gives a negative distance and still counts: x = -4 is on
    // the left edge. The comparison is strict, so x = 6 is not.
    const bool left = pointer.x - window.min.x < band;
    const bool right = window.max.x - pointer.x < band;
    const bool top = pointer.y - window.min.y < band;
    const bool bottom = window.max.y - pointer.y < band;
    using D = gui::ResizeDirection;
    using C = gui::Cursor;
    if (left && top) return Resize{D::NorthWest, C::ResizeNwSe};
    if (left && bottom) return Resize{D::SouthWest, C::ResizeNeSw};
    if (left) return Resize{D::West, C::ResizeHorizontal};
    if (right && top) return Resize{D::NorthEast, C::ResizeNeSw};
    if (right && bottom) return Resize{D::SouthEast, C::ResizeNwSe};
    if (right) return Resize{D::East, C::ResizeHorizontal};
    if (top) return Resize{D::North, C::ResizeVertical};
    if (bottom) return Resize{D::South, C::ResizeVertical};
    return std::nullopt;
}

}  // namespace

void backdrop(gui::Context& context, const zvk_style::ornate::Art& art) {
    const gui::Rect rect = screen(context);
    gui::Painter painter(ImGui::GetBackgroundDrawList(), rect, context.recorder());
    // picture() reports whether it could draw; the gradient is painted only when it did not.
    if (!zvk_style::ornate::picture(painter, art, "backdrop", rect, backdrop_tint, 0)) {
        zvk_style::ornate::fill_gradient(painter, context, rect, backdrop_top, backdrop_bottom, true, 0);
    }
}

std::vector<Vec2> notch_outline(gui::Rect rect) {
    const float right = rect.max.x, top = rect.min.y;
    const Vec2 p0{right - 172, top};
    // The start is placed here because flatten() adds only the end of each piece.
    std::vector<Vec2> points{p0};
    flatten(p0, {right - 171, top + 30}, {right - 168, top + 54}, {right - 142, top + 54}, notch_tolerance, 0, points);
    points.push_back({right, top + 54});
    return points;
}

void cutout(gui::Painter& painter, gui::Rect rect) {
    const std::vector<Vec2> outline = notch_outline(rect);
    // A triangle fan around the bar's top-right corner, which is vertex 0. Outline point i becomes
    // vertex i + 1, so its triangle is {0, i + 1, i + 2}; the last point begins none.
    std::vector<gui::MeshVertex> vertices{{{rect.max.x, rect.min.y}, {}, notch_fill}};
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        vertices.push_back({outline[i], {}, notch_fill});
        if (i + 1 < outline.size()) {
            const auto k = static_cast<std::uint32_t>(i + 1);
            indices.insert(indices.end(), {0, k, k + 1});
        }
    }
    painter.mesh(vertices, indices, std::nullopt);
    // Painted from the back forwards: the wide offset shadow, the thin highlight, then the edge
    // line on the outline itself, which covers the inner part of both.
    painter.line(moved(outline, {3, 6}), {6, notch_shadow});
    painter.line(moved(outline, {-0.8f, 1.6f}), {1, notch_highlight});
    painter.line(outline, {2.2f, notch_edge});
}

void frame(gui::Context& context, const zvk_style::ornate::Art& art) {
    const gui::Rect rect = screen(context);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // ImGui takes a size of 0 on an axis as a request to fit the content, so the size is kept at 1
    // or more.
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("zvk window frame", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove);
    // Begin() has already read both values; popping here keeps them from reaching anything drawn
    // later.
    ImGui::PopStyleVar(2);
    {
        gui::Painter painter(ImGui::GetWindowDrawList(), rect, context.recorder());
        zvk_style::ornate::border(painter, rect, art, 0, border_scale);
    }
    ImGui::End();

    // Past this point the pointer is known to be set, which the dereference below relies on.
    if (context.maximized() || !context.input().pointer) return;
    const auto resize = resize_at(rect, *context.input().pointer);
    if (!resize) return;
    gui::set_cursor(context, resize->cursor);
    // True only in the frame the button goes down, so holding it sends a single command.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        context.send({gui::ViewportCommand::Kind::BeginResize, resize->direction});
    }
}

}  // namespace zvk_launcher::app::chrome
