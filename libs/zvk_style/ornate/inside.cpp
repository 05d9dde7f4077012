/*
 * Fills an octagonal interior by clipping rectangles to it and handing the painter what is left as
 * a textured mesh. The clip comes first, and a callback then gives each surviving point its
 * texture coordinate and colour from its position in the uncut rectangle, so clipping never shifts
 * the picture. The octagon must be convex and run clockwise with y downwards, because the clip
 * keeps one side of each edge.
 */
#include "zvk_style/ornate/inside.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_style/ornate/colour.hpp"

namespace zvk_style::ornate {
namespace {

using gui::Rect;
using gui::Vec2;

// Positive inside a clockwise octagon, 0 on the edge's line. For e (20, 0), f (80, 0) and p (50,
// 10) it is 10 * 60 - 30 * 0 = 600.
float side_value(Vec2 p, Vec2 e, Vec2 f) { return (p.y - e.y) * (f.x - e.x) - (p.x - e.x) * (f.y - e.y); }

bool finite(Rect r) {
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

// A fan of the clipped points, each vertex's coordinate and colour given
// by `shade`.
template <class Shade>
void clipped_mesh(gui::Painter& painter, const std::array<Vec2, 8>& octagon, Rect rect, gui::TextureId texture,
                  Shade shade) {
    const std::vector<Vec2> points = clip_to(octagon, rect);
    if (points.empty()) return;
    std::vector<gui::MeshVertex> vertices;
    vertices.reserve(points.size());
    for (Vec2 p : points) {
        auto [uv, colour] = shade(p);
        vertices.push_back({p, uv, colour});
    }
    std::vector<std::uint32_t> indices;
    // Vertex 0 is in each triangle, which covers the shape only because a clipped rectangle stays
    // convex.
    for (std::uint32_t k = 2; k < vertices.size(); ++k) indices.insert(indices.end(), {0, k - 1, k});
    painter.mesh(vertices, indices, texture);
}

}  // namespace

std::array<Vec2, 8> octagon(Rect r, float c) {
    return {{{r.min.x + c, r.min.y},
             {r.max.x - c, r.min.y},
             {r.max.x, r.min.y + c},
             {r.max.x, r.max.y - c},
             {r.max.x - c, r.max.y},
             {r.min.x + c, r.max.y},
             {r.min.x, r.max.y - c},
             {r.min.x, r.min.y + c}}};
}

std::vector<Vec2> clip_to(const std::array<Vec2, 8>& oct, Rect rect) {
    std::vector<Vec2> polygon{rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}};
    std::vector<Vec2> next;
    for (std::size_t i = 0; i < 8; ++i) {
        const Vec2 e = oct[i];
        const Vec2 f = oct[(i + 1) % 8];
        // A cut of 0 puts the corners together in pairs, leaving four edges with no length and so
        // no side to test.
        if (e == f) continue;
        next.clear();
        for (std::size_t j = 0; j < polygon.size(); ++j) {
            const Vec2 p = polygon[j];
            const Vec2 q = polygon[(j + 1) % polygon.size()];
            const float sp = side_value(p, e, f);
            const float sq = side_value(q, e, f);
            if (sp >= 0) next.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The sides differ here, so the divisor is not 0. Going from (0, 0) to (30, 0)
                // across the edge from (0, 20) to (20, 0) gives -400 and 200, so s is 2/3 and the
                // new point is (20, 0).
                const float s = sp / (sp - sq);
                next.push_back({p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s});
            }
        }
        polygon.swap(next);
        if (polygon.size() < 3) return {};
    }
    return polygon;
}

Inside Inside::frame(Rect rect, const Art& art, FrameKind kind, float width) {
    const float cut = width > 0 && has_frame(art, kind) ? width * 0.171875f : 0.0f;
    return {octagon(rect, cut)};
}

void Inside::textured(gui::Painter& painter, Rect rect, gui::TextureId texture, Rect uv, gui::Rgba tint) const {
    if (!finite(rect)) return;
    const Vec2 size{std::max(rect.width(), 0.001f), std::max(rect.height(), 0.001f)};
    const Vec2 uv_size{uv.max.x - uv.min.x, uv.max.y - uv.min.y};
    clipped_mesh(painter, points, rect, texture, [&](Vec2 p) {
        const Vec2 at{uv.min.x + (p.x - rect.min.x) / size.x * uv_size.x,
                      uv.min.y + (p.y - rect.min.y) / size.y * uv_size.y};
        return std::pair{at, tint};
    });
}

void Inside::fill_gradient(gui::Painter& painter, gui::Context& context, Rect rect, gui::Rgba a, gui::Rgba b,
                           bool vertical) const {
    auto texture = gradient(context, a, b, vertical);
    if (texture) textured(painter, rect, texture->id(), {{0, 0}, {1, 1}}, white);
}

Rect cover_uv(Rect rect, float tw, float th) {
    const float w = std::max(rect.width(), 1.0f);
    const float h = std::max(rect.height(), 1.0f);
    // The larger scale fills both axes. A 20 by 10 picture over 100 by 100 gets k = 10 and shows
    // half its width, from (0.25, 0). Callers must keep out picture sizes of 0, which are divided
    // by here.
    const float k = std::max(w / tw, h / th);
    const Vec2 e{(w / k) / tw, (h / k) / th};
    const Vec2 start{(1 - e.x) / 2, (1 - e.y) / 2};
    return {start, {start.x + e.x, start.y + e.y}};
}

bool Inside::picture(gui::Painter& painter, const Art& art, std::string_view name, Rect rect, gui::Rgba tint) const {
    auto texture = art.get(name);
    if (!texture) return false;
    // An empty picture is present but cannot be scaled; returning true keeps false for a missing
    // name.
    if (texture->width() == 0 || texture->height() == 0) return true;
    textured(painter, rect, texture->id(), cover_uv(rect, float(texture->width()), float(texture->height())), tint);
    return true;
}

void Inside::right_fitted(gui::Painter& painter, const gui::TextureHandle& texture, Rect rect, float fade) const {
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    // A squeezed-shut rectangle would give 0/0 coordinates.
    if (!finite(rect) || !(x1 - x0 > 0) || !(y1 - y0 > 0) || texture.width() == 0 || texture.height() == 0) return;
    const float f = std::isfinite(fade) ? std::clamp(fade, 0.0f, 1.0f) : 0.0f;
    const float pw = float(texture.width()) * (y1 - y0) / float(texture.height());
    float xs = x0, us = 0, band = 0;
    // With room to spare the picture sits at the right and fades in; otherwise its left part is
    // cropped and there is no fade. A 200 by 100 picture at height 50 is 100 wide: in a width of
    // 400 it starts at xs = 300, in 60 at us = 0.4.
    if (x1 - x0 > pw) {
        xs = x1 - pw;
        band = f * pw;
    } else {
        us = 1 - (x1 - x0) / pw;
    }
    const float uf = us + (band / (x1 - xs)) * (1 - us);
    const auto v_of = [&](float y) { return (y - y0) / (y1 - y0); };
    if (band > 0) {
        clipped_mesh(painter, points, {{xs, y0}, {xs + band, y1}}, texture.id(), [&](Vec2 p) {
            const float t = std::clamp((p.x - xs) / band, 0.0f, 1.0f);
            // All four bytes get the same value because the colours are premultiplied.
            const auto a = static_cast<std::uint8_t>(std::round(t * 255));
            return std::pair{Vec2{us + t * (uf - us), v_of(p.y)}, gui::Rgba{a, a, a, a}};
        });
    }
    const float rest = x1 - (xs + band);
    // A fade of 1 can leave nothing beside the band; the test also keeps `rest` from being a
    // divisor of 0.
    if (rest > 0) {
        clipped_mesh(painter, points, {{xs + band, y0}, {x1, y1}}, texture.id(), [&](Vec2 p) {
            const float t = (p.x - (xs + band)) / rest;
            return std::pair{Vec2{uf + t * (1 - uf), v_of(p.y)}, white};
        });
    }
}

}  // namespace zvk_style::ornate
