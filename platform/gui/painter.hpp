#pragma once
// A painter over a clip rectangle of one ImGui draw list. Its colours are
// premultiplied (an additive colour has alpha 0), unlike ImGui's widgets:
// the painter switches the list over for its lifetime and back after.
// Every shape goes to the context's recorder when one is attached.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "gui/renderer.hpp"
#include "gui/widget_log.hpp"

struct ImDrawList;
struct ImFont;

namespace gui {

struct Stroke {
    float width = 0;
    Rgba colour{};
};

// Where a rectangle's stroke lies against its edge.
enum class StrokeSide : std::uint8_t { Inside, Middle, Outside };
enum class Align : std::uint8_t { Min, Center, Max };

struct MeshVertex {
    Vec2 pos{};
    Vec2 uv{};
    Rgba colour{};
};

class Painter {
public:
    Painter(ImDrawList* list, Rect clip, Recorder* recorder = nullptr);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Rect clip() const { return clip_; }

    void rect_filled(Rect rect, float rounding, Rgba fill);
    void rect_stroke(Rect rect, float rounding, Stroke stroke, StrokeSide side = StrokeSide::Middle);
    void segment(Vec2 a, Vec2 b, Stroke stroke);
    void line(std::span<const Vec2> points, Stroke stroke);
    void closed_line(std::span<const Vec2> points, Stroke stroke);
    // Dashes of `dash` points with gaps of `gap`, on from one segment to
    // the next (a dash may turn a corner).
    void dashed_line(std::span<const Vec2> points, Stroke stroke, float dash, float gap);
    void dashed_rect(Rect rect, Stroke stroke, float dash, float gap);
    void circle_filled(Vec2 centre, float radius, Rgba fill);
    void circle_stroke(Vec2 centre, float radius, Stroke stroke);
    void convex_polygon(std::span<const Vec2> points, Rgba fill, Stroke stroke = {});
    // The text's box placed by its alignment against `anchor`; none of the
    // font draws with the list's current font.
    void text(Vec2 anchor, Align horizontal, Align vertical, std::string_view text, ImFont* font, float size,
              Rgba colour);
    // Triangles; none of the texture is a plain colour mesh. A mesh of
    // 65,536 vertices or more, or with an index past its vertices, is left
    // out.
    void mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices,
              std::optional<TextureId> texture);
    void image(TextureId texture, Rect rect, Rect uv, Rgba tint);
    // A rounded rectangle filled with the texture over `uv`, in the tint;
    // recorded as an image with its rounding (painter_image.cpp).
    void rounded_image(TextureId texture, Rect rect, float rounding, Rect uv, Rgba tint);

private:
    void record(ShapeKind kind, std::vector<Vec2> points, std::vector<Rgba> colours, float width = 0,
                float rounding = 0);
    void stroke_path(std::span<const Vec2> points, Stroke stroke, bool closed);

    ImDrawList* list_;
    Rect clip_;
    Recorder* recorder_;
};

}  // namespace gui
