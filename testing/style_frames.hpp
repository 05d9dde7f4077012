#pragma once
// Headless frames of the shared style: the theme installed (launcher or
// compact form) from a resources root, an art table of plain pictures
// under the names asked for, and a body drawn each frame in a central
// panel. The harness's recorder holds each frame's widget and shape log.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/ornate/art.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_testing {

class StyleFrames {
public:
    using Body = std::function<void(gui::Context&)>;

    static std::unique_ptr<StyleFrames> start(const std::filesystem::path& root, bool compact,
                                              gui::Vec2 screen = {800, 600},
                                              std::optional<HarnessGpu> gpu = std::nullopt) {
        auto frames = std::unique_ptr<StyleFrames>(new StyleFrames);
        StyleFrames* self = frames.get();
        auto harness = Harness::start(
            [self, root, compact](gui::Context& context, const std::optional<gui::RenderState>&) {
                zvk_style::install(context, root, compact);
                auto app = std::make_unique<FunctionApp>();
                app->each_frame = [self](gui::Context& c) {
                    if (self->raw) {
                        self->raw(c);
                        return;
                    }
                    gui::central_panel(c, {}, [&](gui::Rect) {
                        if (self->body) self->body(c);
                    });
                };
                return app;
            },
            screen, std::move(gpu));
        if (!harness) return nullptr;
        frames->harness_ = std::move(*harness);
        return frames;
    }

    // An art table of 8 x 8 white pictures under `names`.
    zvk_style::ornate::Art art(std::initializer_list<std::string_view> names) {
        TempDir dir;
        for (std::string_view name : names) {
            dir.write(std::string(name) + ".png", write_png({8, 8, 6, 8, std::vector<std::uint16_t>(8 * 8 * 4, 255)}));
        }
        return zvk_style::ornate::Art::load(harness_->context(), dir.path());
    }

    // Runs `count` frames of `body` (the first bakes the fonts it asks for).
    void frames(Body each, int count = 2) {
        body = std::move(each);
        for (int i = 0; i < count; ++i) harness_->frame();
    }

    Harness& harness() { return *harness_; }
    gui::Context& context() { return harness_->context(); }
    const gui::Recorder& log() const { return harness_->recorder; }

    // Drawn in a central panel; `raw` instead draws the whole frame.
    Body body{};
    Body raw{};

private:
    StyleFrames() = default;
    std::unique_ptr<Harness> harness_{};
};

}  // namespace zvk_testing
