#pragma once
// The launcher's window object on a headless harness, for the launcher's
// page tests: starting it with a root and a library folder, and keeping a
// rendered frame as a PNG that pngcheck (when installed) accepts.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_launcher/app/window.hpp"

namespace zvk_testing {

// Runs one frame; `app` points at the window object from then on.
inline std::unique_ptr<Harness> start_launcher(zvk_launcher::app::LauncherApp*& app, const std::filesystem::path& root,
                                               const std::optional<std::filesystem::path>& library, gui::Vec2 screen,
                                               std::optional<HarnessGpu> gpu = std::nullopt) {
    auto h = Harness::start(
        [&app, root, library](gui::Context&, const std::optional<gui::RenderState>&) {
            auto made = std::make_unique<zvk_launcher::app::LauncherApp>(root, library);
            app = made.get();
            return made;
        },
        screen, std::move(gpu));
    if (!h) {
        ADD_FAILURE() << h.error();
        return nullptr;
    }
    (*h)->frame();
    return std::move(*h);
}

// The last frame as `name` in the working folder.
inline void keep_frame_png(Harness& harness, const std::string& name) {
    auto pixels = harness.read_frame();
    ASSERT_TRUE(pixels) << pixels.error();
    auto png = zvk_assets::png::encode_rgba(harness.frame_width(), harness.frame_height(), *pixels);
    ASSERT_TRUE(png) << png.error();
    const auto path = std::filesystem::current_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    std::printf("wrote %s\n", path.c_str());
    if (have_program("pngcheck")) {
        const auto check = run_command("pngcheck " + shell_quoted(path.string()));
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

}  // namespace zvk_testing
