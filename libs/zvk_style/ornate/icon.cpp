/*
 * Draws an icon by name, taking a loaded texture first and otherwise choosing strokes through a
 * chain of name tests. The substitute shapes are written in units where 1 is half the rectangle's
 * width, and Sketch turns them into pixels as it draws. Sketch holds the painter, colour, centre,
 * scale and stroke width for one call, so nothing is kept between icons. A name with neither a
 * texture nor a branch ends as a diamond.
 */
#include "zvk_style/ornate/icon.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zvk_style/ornate/painters.hpp"

namespace zvk_style::ornate {
namespace {

using gui::Vec2;

constexpr float pi = 3.14159265358979f;

// The vector substitute, with points relative to the centre in units of R.
class Sketch {
public:
    // The scale comes from the width alone, so a rectangle that is not square keeps the shape's
    // proportions and the drawing may fall short of its height or pass it. The stroke is a
    // fourteenth of the width but at least 1.2: a width of 28 gives a radius of 14 and a stroke of
    // 2, a width of 14 gives 1.2 instead of 1.
    Sketch(gui::Painter& painter, gui::Rect rect, gui::Rgba colour)
        : painter_(painter), colour_(colour),
          c_{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2},
          r_(rect.width() / 2),
          s_(std::max(rect.width() / 14, 1.2f)) {}

    Vec2 at(float x, float y) const { return {c_.x + x * r_, c_.y + y * r_}; }
    float stroke() const { return s_; }

    void circle(float x, float y, float radius) { painter_.circle_stroke(at(x, y), radius * r_, {s_, colour_}); }
    // The ends are in units but `width` is in pixels, so callers pass multiples of the stroke.
    void segment(float x0, float y0, float x1, float y1, float width) {
        painter_.segment(at(x0, y0), at(x1, y1), {width, colour_});
    }
    void rect(float x0, float y0, float x1, float y1, float rounding, float width) {
        painter_.rect_stroke({at(x0, y0), at(x1, y1)}, rounding, {width, colour_});
    }
    void path(std::initializer_list<Vec2> units, bool closed) {
        std::vector<Vec2> points;
        for (Vec2 u : units) points.push_back(at(u.x, u.y));
        if (closed) {
            painter_.closed_line(points, {s_, colour_});
        } else {
            painter_.line(points, {s_, colour_});
        }
    }
    void ellipse(float rx, float ry) {
        std::vector<Vec2> points;
        // The last point stops one step short of the first, since closed_line adds the joining
        // edge.
        for (int i = 0; i < 48; ++i) {
            const float t = 2 * pi * float(i) / 48;
            points.push_back(at(rx * std::cos(t), ry * std::sin(t)));
        }
        painter_.closed_line(points, {s_, colour_});
    }
    // The quarter above the wifi dot.
    void arc(float radius) {
        std::vector<Vec2> points;
        for (int k = 0; k <= 12; ++k) {
            // Runs from 1.25 pi to 1.75 pi in 13 points. With y growing downwards, the negative
            // sines put the arc above its centre (0, 0.55), which is also the dot's.
            const float angle = (1.25f + float(k) / 24) * pi;
            points.push_back(at(radius * std::cos(angle), 0.55f + radius * std::sin(angle)));
        }
        painter_.line(points, {s_, colour_});
    }
    // The qualifier is needed: inside the class a plain `diamond` would find this member.
    void diamond() { ornate::diamond(painter_, colour_, c_.x, c_.y, 0.5f * r_); }

private:
    gui::Painter& painter_;
    gui::Rgba colour_;
    Vec2 c_;
    float r_;
    float s_;
};

}  // namespace

void icon(gui::Painter& painter, const Art& art, std::string_view name, gui::Rect rect, gui::Rgba colour) {
    if (const auto texture = art.get(name)) {
        painter.image(texture->id(), rect, {{0, 0}, {1, 1}}, colour);
        return;
    }
    Sketch k(painter, rect, colour);
    const float r = rect.width() / 2;
    const float s = k.stroke();
    if (name == "icon_settings") {
        k.circle(0, 0, 0.5f);
        k.circle(0, 0, 0.2f);
        for (int i = 0; i < 8; ++i) {
            const float angle = float(i) * pi / 4;
            const float x = std::cos(angle), y = std::sin(angle);
            k.segment(0.5f * x, 0.5f * y, 0.8f * x, 0.8f * y, 2 * s);
        }
    } else if (name == "icon_online") {
        k.circle(0, 0, 0.8f);
        k.ellipse(0.35f, 0.8f);
        k.segment(-0.8f, 0, 0.8f, 0, s);
    } else if (name == "icon_install") {
        k.rect(-0.8f, -0.35f, 0.8f, 0.45f, 3, s);
        k.segment(-0.8f, 0.1f, 0.8f, 0.1f, s);
        painter.circle_filled(k.at(0.5f, 0.28f), s, colour);
    } else if (name == "icon_wifi1" || name == "icon_wifi2" || name == "icon_wifi3" || name == "icon_no_wifi") {
        painter.circle_filled(k.at(0, 0.55f), 0.14f * r, colour);
        // icon_wifi3 and icon_no_wifi both come out as 2 arcs; the second then gets a line across.
        const int arcs = name == "icon_wifi1" ? 0 : name == "icon_wifi2" ? 1 : 2;
        if (arcs >= 1) k.arc(0.45f);
        if (arcs >= 2) k.arc(0.85f);
        if (name == "icon_no_wifi") k.segment(-0.7f, -0.75f, 0.7f, 0.75f, s);
    } else if (name == "icon_news" || name == "icon_notes") {
        k.rect(-0.6f, -0.8f, 0.6f, 0.8f, 1, s);
        for (const float y : {-0.45f, -0.15f, 0.15f, 0.45f}) k.segment(-0.35f, y, 0.35f, y, 0.8f * s);
    } else if (name == "icon_play") {
        k.segment(-0.75f, 0.8f, 0.7f, -0.75f, s);
        k.path({{0.7f, -0.75f}, {-0.1f, -0.35f}, {-0.35f, 0.3f}, {0.15f, 0.05f}, {0.55f, -0.2f}}, false);
    } else if (name == "icon_packs") {
        k.path({{0, -0.8f}, {0.7f, -0.45f}, {0, -0.1f}, {-0.7f, -0.45f}}, true);
        k.path({{-0.7f, -0.45f}, {-0.7f, 0.4f}, {0, 0.8f}, {0.7f, 0.4f}, {0.7f, -0.45f}}, false);
        k.segment(0, -0.1f, 0, 0.8f, s);
    } else if (name == "icon_profile") {
        k.circle(0, -0.35f, 0.35f);
        k.path({{-0.7f, 0.8f}, {-0.6f, 0.35f}, {-0.3f, 0.12f}, {0.3f, 0.12f}, {0.6f, 0.35f}, {0.7f, 0.8f}}, false);
    } else if (name == "icon_saves") {
        // One open line goes round both halves back to (0, -0.5), then down the middle to (0,
        // 0.8).
        k.path({{0, -0.5f}, {-0.8f, -0.7f}, {-0.8f, 0.6f}, {0, 0.8f}, {0.8f, 0.6f}, {0.8f, -0.7f}, {0, -0.5f}, {0, 0.8f}},
               false);
    } else {
        k.diamond();
    }
}

}  // namespace zvk_style::ornate
