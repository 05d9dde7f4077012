#pragma once
// The studio's HUD mode in the headless harness over a data folder of the
// test's own: no profile, no library, the scene loaded as "t".

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_testing {

class HudStudio : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
    }

    // Opens the data folder as it is now, then two frames of `scene`.
    void start(zvk_hud::Scene scene, std::array<std::uint32_t, 2> screen = {1920, 1080}) {
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
        editor.emplace(zvk_studio::app::Editor::create(*vfs, tmp.path() / "scenes", "t", {}, {},
                                                       zvk_studio::app::Mode::Hud));
        editor->load("t", std::move(scene));
        editor->screen = screen;
        auto made = Harness::start_frames([this](gui::Context& c) { editor->ui(c); }, {1600, 960});
        ASSERT_TRUE(made) << made.error();
        harness = std::move(*made);
        harness->input.pointer = gui::Vec2{10, 10};
        harness->frame();
        harness->frame();
    }

    const gui::Item* item(const std::string& text) const { return harness->recorder.find(text); }

    TempDir tmp;
    ScopedEnv env;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::optional<zvk_studio::app::Editor> editor;
    std::unique_ptr<Harness> harness;
};

}  // namespace zvk_testing
