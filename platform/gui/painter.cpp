/*
 * Draws shapes into an ImGui draw list and, when given a recorder, notes the geometry for tests. A
 * painter holds a clip rectangle and the premultiplied colour mode for its lifetime, so other
 * drawing into the same list belongs before or after it. Most shapes follow one course: reject
 * unusable numbers, build a path, stroke or fill it, then record. Dashed shapes are cut into short
 * open lines that go through `stroke_path`, while meshes and images write vertices and indices
 * directly.
 */
#include "gui/painter.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

namespace gui {
namespace {

ImU32 colour(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(Rect r) { return finite(r.min) && finite(r.max); }
float length(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }
Vec2 towards(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Clockwise on screen from the top left, without repeating the first corner.
std::vector<Vec2> corners(Rect r) { return {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}}; }

// So many dashes are more than a screen shows.
constexpr std::size_t max_dashes = 100000;
constexpr float pi = 3.14159265358979f;

}  // namespace

Painter::Painter(ImDrawList* list, Rect clip, Recorder* recorder) : list_(list), clip_(clip), recorder_(recorder) {
    // The last argument intersects this clip with the one in force, so a painter cannot draw
    // outside its window's clip.
    list_->PushClipRect(im(clip.min), im(clip.max), true);
    use_premultiplied_colours(list_);
}

Painter::~Painter() {
    // Undone in the reverse order of the constructor, so the list is left as it was found for the
    // widgets that follow.
    use_straight_colours(list_);
    list_->PopClipRect();
}

void Painter::record(ShapeKind kind, std::vector<Vec2> points, std::vector<Rgba> colours, float width, float rounding) {
    if (recorder_) recorder_->shapes.push_back({kind, std::move(points), std::move(colours), width, rounding});
}

// ImGui's own shapes skip a colour of alpha 0, which premultiplied
// additive colours have: everything goes through its paths, which do not.
void Painter::stroke_path(std::span<const Vec2> points, Stroke stroke, bool closed) {
    // Written as a negation so that a NaN width is refused too; NaN > 0 is false.
    if (points.size() < 2 || !(stroke.width > 0)) return;
    for (Vec2 p : points) list_->PathLineTo(im(p));
    list_->PathStroke(colour(stroke.colour), closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
}

void Painter::rect_filled(Rect rect, float rounding, Rgba fill) {
    if (!finite(rect)) return;
    list_->PathRect(im(rect.min), im(rect.max), std::max(rounding, 0.0f));
    list_->PathFillConvex(colour(fill));
    record(ShapeKind::RectFilled, {rect.min, rect.max}, {fill}, 0, rounding);
}

void Painter::rect_stroke(Rect rect, float rounding, Stroke stroke, StrokeSide side) {
    if (!finite(rect) || !(stroke.width > 0)) return;
    const float half = stroke.width / 2;
    // ImGui centres a stroke on its path, so the path moves by half the width to keep the stroke
    // on one side. Width 2 outside moves it out by 1, and a corner radius of 4 becomes 5, which
    // keeps the curves parallel.
    const float shift = side == StrokeSide::Inside ? -half : side == StrokeSide::Outside ? half : 0.0f;
    const Rect path = rect.expand(shift);
    const float r = std::max(rounding + shift, 0.0f);
    list_->PathRect(im(path.min), im(path.max), r);
    list_->PathStroke(colour(stroke.colour), ImDrawFlags_Closed, stroke.width);
    // What is recorded is the shifted path and its radius, not the rectangle passed in.
    record(ShapeKind::RectStroke, {path.min, path.max}, {stroke.colour}, stroke.width, r);
}

void Painter::segment(Vec2 a, Vec2 b, Stroke stroke) {
    if (!finite(a) || !finite(b)) return;
    const Vec2 points[] = {a, b};
    stroke_path(points, stroke, false);
    record(ShapeKind::Segment, {a, b}, {stroke.colour}, stroke.width);
}

void Painter::line(std::span<const Vec2> points, Stroke stroke) {
    // One point that is not finite drops the whole line rather than a part of it.
    if (!std::all_of(points.begin(), points.end(), [](Vec2 p) { return finite(p); })) return;
    stroke_path(points, stroke, false);
    record(ShapeKind::Polyline, {points.begin(), points.end()}, {stroke.colour}, stroke.width);
}

void Painter::closed_line(std::span<const Vec2> points, Stroke stroke) {
    if (!std::all_of(points.begin(), points.end(), [](Vec2 p) { return finite(p); })) return;
    stroke_path(points, stroke, true);
    record(ShapeKind::ClosedLine, {points.begin(), points.end()}, {stroke.colour}, stroke.width);
}

// Walks the line once, switching between dash and gap as each length runs out. For a line from 0
// to 10 with dash 4 and gap 2, the dashes are 0 to 4 and 6 to 10. The pattern carries on across
// corners, so a dash may hold several points.
void Painter::dashed_line(std::span<const Vec2> points, Stroke stroke, float dash, float gap) {
    if (!(dash > 0) || !(gap >= 0) || !std::isfinite(dash) || !std::isfinite(gap) || points.size() < 2) return;
    if (!std::all_of(points.begin(), points.end(), [](Vec2 p) { return finite(p); })) return;
    std::vector<Vec2> current;  // the dash being drawn, if any
    bool drawing = true;
    float left = dash;  // of the dash or the gap
    std::size_t dashes = 0;
    const auto finish = [&] {
        // A dash with a single point has no length and is dropped.
        if (current.size() >= 2) {
            stroke_path(current, stroke, false);
            record(ShapeKind::Dash, current, {stroke.colour}, stroke.width);
            ++dashes;
        }
        current.clear();
    };
    for (std::size_t i = 0; i + 1 < points.size() && dashes < max_dashes; ++i) {
        Vec2 a = points[i];
        const Vec2 b = points[i + 1];
        float rest = length(a, b);
        // Applies to the very first point; later dashes get their start where the gap before them
        // ends.
        if (drawing && current.empty()) current.push_back(a);
        while (rest > 0 && dashes < max_dashes) {
            // The dash or gap outlasts this segment: the remainder is carried to the next one, and
            // a dash keeps the corner as a point so that it bends there. With 5 left and 3 to go,
            // 2 pass on.
            if (left > rest) {
                left -= rest;
                if (drawing) current.push_back(b);
                break;
            }
            // Here `left` is at most `rest`, so the fraction stays within 0 to 1 and the point
            // lies on the segment.
            const Vec2 at = towards(a, b, left / rest);
            rest -= left;
            a = at;
            if (drawing) {
                current.push_back(at);
                finish();
            } else {
                current = {at};
            }
            drawing = !drawing;
            left = drawing ? dash : gap;
            // With no gap the next dash begins at the same point, without a turn of the loop for a
            // gap of length zero.
            if (gap == 0 && !drawing) {
                drawing = true;
                left = dash;
                current = {at};
            }
        }
    }
    // The line may end partway through a dash, and that shorter piece is still drawn.
    if (drawing) finish();
}

void Painter::dashed_rect(Rect rect, Stroke stroke, float dash, float gap) {
    std::vector<Vec2> points = corners(rect);
    // Repeating the first corner adds the fourth side; the dashes run on round the corners instead
    // of starting afresh at each.
    points.push_back(rect.min);
    dashed_line(points, stroke, dash, gap);
}

void Painter::circle_filled(Vec2 centre, float radius, Rgba fill) {
    if (!finite(centre) || !(radius > 0) || !std::isfinite(radius)) return;
    // The arc stops 1/64 of a turn before the full circle, so its last point does not fall on its
    // first; closing the shape spans what remains.
    list_->PathArcTo(im(centre), radius, 0.0f, 2 * pi * (1 - 1.0f / 64), 64);
    list_->PathFillConvex(colour(fill));
    // A circle is recorded as two points, the centre and then the radius in the x of the second.
    record(ShapeKind::CircleFilled, {centre, {radius, 0}}, {fill});
}

void Painter::circle_stroke(Vec2 centre, float radius, Stroke stroke) {
    if (!finite(centre) || !(radius > 0) || !std::isfinite(radius) || !(stroke.width > 0)) return;
    list_->PathArcTo(im(centre), radius, 0.0f, 2 * pi * (1 - 1.0f / 64), 64);
    list_->PathStroke(colour(stroke.colour), ImDrawFlags_Closed, stroke.width);
    record(ShapeKind::CircleStroke, {centre, {radius, 0}}, {stroke.colour}, stroke.width);
}

void Painter::convex_polygon(std::span<const Vec2> points, Rgba fill, Stroke stroke) {
    if (points.size() < 3 || !std::all_of(points.begin(), points.end(), [](Vec2 p) { return finite(p); })) return;
    for (Vec2 p : points) list_->PathLineTo(im(p));
    list_->PathFillConvex(colour(fill));
    // The outline goes over the fill, and a width of 0 leaves it out.
    stroke_path(points, stroke, true);
    record(ShapeKind::ConvexPolygon, {points.begin(), points.end()}, {fill, stroke.colour}, stroke.width);
}

void Painter::text(Vec2 anchor, Align horizontal, Align vertical, std::string_view text, ImFont* font, float size,
                   Rgba colour_) {
    if (!finite(anchor) || !(size > 0) || !std::isfinite(size)) return;
    ImFont* f = font ? font : ImGui::GetFont();
    const ImVec2 box = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const auto place = [](Align a, float at, float extent) {
        // For a text 40 wide anchored at 100, Min starts it at 100, Center at 80 and the remaining
        // choice at 60, where it ends at the anchor.
        return a == Align::Min ? at : a == Align::Center ? at - extent / 2 : at - extent;
    };
    const Vec2 at{place(horizontal, anchor.x, box.x), place(vertical, anchor.y, box.y)};
    list_->AddText(f, size, im(at), colour(colour_), text.data(), text.data() + text.size());
    record(ShapeKind::Text, {at, {at.x + box.x, at.y + box.y}}, {colour_}, size);
}

void Painter::mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices,
                   std::optional<TextureId> texture) {
    // The bound keeps every vertex number within 16 bits, the size of ImGui's default index. All
    // checks come before the first write, so a refused mesh leaves the draw list untouched.
    if (vertices.empty() || vertices.size() >= 65536 || indices.size() % 3 != 0) return;
    for (std::uint32_t i : indices) {
        if (i >= vertices.size()) return;
    }
    for (const MeshVertex& v : vertices) {
        if (!finite(v.pos) || !finite(v.uv)) return;
    }
    if (texture) list_->PushTextureID(imgui_texture(*texture));
    // Without a texture of its own the mesh samples the font atlas at a white texel, which leaves
    // the vertex colours as given.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    list_->PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
    // Read after `PrimReserve`, which may begin a new vertex range and reset this counter, and
    // before the vertices are written, since each one advances it.
    const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    for (const MeshVertex& v : vertices) list_->PrimWriteVtx(im(v.pos), texture ? im(v.uv) : white, colour(v.colour));
    for (std::uint32_t i : indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    if (texture) list_->PopTextureID();
    std::vector<Vec2> points;
    std::vector<Rgba> colours;
    for (const MeshVertex& v : vertices) {
        points.push_back(v.pos);
        colours.push_back(v.colour);
    }
    record(ShapeKind::Mesh, std::move(points), std::move(colours));
}

void Painter::image(TextureId texture, Rect rect, Rect uv, Rgba tint) {
    if (!finite(rect) || !finite(uv)) return;
    list_->PushTextureID(imgui_texture(texture));
    // Two triangles over four shared corners.
    list_->PrimReserve(6, 4);
    list_->PrimRectUV(im(rect.min), im(rect.max), im(uv.min), im(uv.max), colour(tint));
    list_->PopTextureID();
    record(ShapeKind::Image, {rect.min, rect.max, uv.min, uv.max}, {tint});
}

}  // namespace gui
