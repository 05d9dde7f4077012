#pragma once
// One painter call in a harness frame with what it added to the draw list
// read back: vertices with their texture coordinates and colours, indices
// from the call's first vertex, and the textures of its commands. The
// shape log of the same frame is the harness's recorder.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <imgui.h>

#include "gui/painter.hpp"
#include "testing/gui_harness.hpp"

namespace zvk_testing {

struct PaintedVertex {
    gui::Vec2 pos;
    gui::Vec2 uv;
    gui::Rgba colour;
};

struct Painted {
    std::vector<PaintedVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<gui::TextureId> textures;  // of the commands that draw, in order
};

class PaintCapture {
public:
    using Paint = std::function<void(gui::Context&, gui::Painter&)>;

    static std::unique_ptr<PaintCapture> start(gui::Vec2 screen, std::optional<HarnessGpu> gpu = std::nullopt) {
        auto capture = std::unique_ptr<PaintCapture>(new PaintCapture);
        PaintCapture* self = capture.get();
        auto harness = Harness::start_frames([self, screen](gui::Context& c) { self->frame(c, screen); }, screen,
                                             std::move(gpu));
        if (!harness) return nullptr;
        capture->harness_ = std::move(*harness);
        return capture;
    }

    // Runs one frame of `paint` (none: an empty frame).
    Painted paint(Paint paint) {
        paint_ = std::move(paint);
        painted_ = {};
        harness_->frame();
        paint_ = nullptr;
        return painted_;
    }

    Harness& harness() { return *harness_; }
    gui::Context& context() { return harness_->context(); }
    const std::vector<gui::Shape>& shapes() const { return harness_->recorder.shapes; }

private:
    PaintCapture() = default;

    void frame(gui::Context& c, gui::Vec2 screen) {
        if (!paint_) return;
        ImDrawList* list = ImGui::GetForegroundDrawList();
        const int first_vertex = list->VtxBuffer.Size;
        const int first_index = list->IdxBuffer.Size;
        gui::Painter painter(list, {{0, 0}, screen}, c.recorder());
        paint_(c, painter);
        for (int i = first_vertex; i < list->VtxBuffer.Size; ++i) {
            const ImDrawVert& v = list->VtxBuffer[i];
            const auto byte = [&](int shift) { return static_cast<std::uint8_t>(v.col >> shift); };
            painted_.vertices.push_back(
                {{v.pos.x, v.pos.y}, {v.uv.x, v.uv.y}, {byte(0), byte(8), byte(16), byte(24)}});
        }
        for (int i = first_index; i < list->IdxBuffer.Size; ++i) {
            painted_.indices.push_back(static_cast<std::uint32_t>(list->IdxBuffer[i]) - first_vertex);
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.ElemCount > 0 && !cmd.UserCallback) painted_.textures.push_back(gui::texture_id(cmd.TextureId));
        }
    }

    std::unique_ptr<Harness> harness_{};
    Paint paint_{};
    Painted painted_{};
};

}  // namespace zvk_testing
