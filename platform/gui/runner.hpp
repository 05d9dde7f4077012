#pragma once
// One app's frames, input in and draw data out: what the window shell and
// the headless harness share.

#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "gui/context.hpp"

struct ImDrawData;

namespace gui {

class Runner {
public:
    // Makes the context and runs the creator once; `first` gives the screen
    // and pixels per point that fonts asked for by the creator are baked at.
    static tl::expected<std::unique_ptr<Runner>, std::string> start(Platform& platform,
                                                                    const std::optional<RenderState>& render_state,
                                                                    const Creator& creator, const Input& first);
    ~Runner();

    Context& context() { return *context_; }
    App& app() { return *app_; }
    // Set by the platform to wake its loop; cleared when it stops.
    const std::shared_ptr<detail::RepaintLine>& repaint_line() const { return line_; }

    // One frame of the app; the draw data lives until the next frame.
    ImDrawData& frame(const Input& input);
    // Whether the last frame ended the run (a close command, or a close
    // request the app did not cancel).
    bool done() const { return context_->close_wanted(); }
    std::array<float, 4> clear_colour() const { return app_->clear_colour(); }
    // The app's exit hook, once.
    void finish();

private:
    Runner() = default;

    std::shared_ptr<detail::RepaintLine> line_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<App> app_;
    std::optional<double> previous_time_{};
    bool finished_ = false;
};

}  // namespace gui
