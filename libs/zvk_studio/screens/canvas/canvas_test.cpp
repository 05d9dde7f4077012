// The screen canvas on the synthetic game data's front end, in the
// headless harness: the view, the quads and their order, the pick list,
// and the pointer's selecting, moving, re-pinning and panning.
#include "zvk_studio/screens/canvas/canvas.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/panels.hpp"
#include "testing/gui_harness.hpp"
#include "testing/screen_session.hpp"
#include "zvk_studio/screens/canvas/colour.hpp"
#include "zvk_studio/screens/canvas/pointer.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"

namespace zvk_studio::screens {
namespace {

class ScreenCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = zvk_testing::Harness::start_frames([this](gui::Context& c) {
            gui::central_panel(c, {.margin = {0, 0}}, [&](gui::Rect r) { canvas(screens, c, r); });
        }, {1000, 600});
        ASSERT_TRUE(made) << made.error();
        harness = std::move(*made);
        zvk_testing::ScreenData::running(screens);
        harness->frame();
    }

    Session& session() { return *screens.session; }

    zvk_testing::ScreenData data;
    Screens screens = data.make();
    std::unique_ptr<zvk_testing::Harness> harness;
};

TEST_F(ScreenCanvas, Explore) {
    const auto& host = session().flow.host;
    for (const auto& [row, box] : session().picks) {
        const auto& o = host.objects[row];
        fmt::print("row {} layer {:#x} id {:#x} parent {} box {} {} {} {} pic {}\n", row, host.layer_key(o), o.id,
                   o.parent ? (int)*o.parent : -1, box[0], box[1], box[2], box[3],
                   session().pictures.count(row) ? session().pictures.at(row) : "");
    }
    fmt::print("sprites {} sparks {} texts {}\n", session().drawn.sprites.size(), session().drawn.sparks.size(),
               session().drawn.texts.size());
    for (const auto& s : session().drawn.sprites) fmt::print("sprite row {} order {} mode {}\n", s.object, s.order, s.mode[0]);
    for (const auto& s : session().drawn.texts) fmt::print("text row {} order {} font {}\n", s.object, s.order, s.font);
}

}  // namespace
}  // namespace zvk_studio::screens
