#pragma once
// The launcher's window: borderless, with its own frame, on the window
// shell; the app that hands each frame to the window object.

#include <array>
#include <filesystem>
#include <optional>

#include "gui/context.hpp"
#include "zvk_launcher/app/launcher.hpp"

namespace zvk_launcher::app {

class LauncherApp final : public gui::App {
public:
    LauncherApp(std::filesystem::path root, std::optional<std::filesystem::path> library)
        : launcher(std::move(root), std::move(library)) {}

    void frame(gui::Context& context) override { launcher.ui(context); }
    std::array<float, 4> clear_colour() const override {
        return {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f};
    }

    Launcher launcher;
};

// Opens the window and runs it until it closes: 0 then; a shell that
// fails ends the program through `fail`.
int open_window();

}  // namespace zvk_launcher::app
