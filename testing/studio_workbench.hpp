#pragma once
// The packs mode run in the headless harness on the shared game data, with
// a pack library of its own: for the pack workbench's frame tests.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/studio_packs.hpp"
#include "zvk_studio/packs/frame.hpp"

namespace zvk_testing {

struct Workbench : ::testing::Test {
    PackLibrary library;
    std::filesystem::path work = library.temp.path() / "work";
    std::optional<zvk_studio::packs::PackEditor> editor;
    std::unique_ptr<Harness> harness;

    // A fresh editor on `vfs` (the shared game data when none), with
    // `folder` opened when given, drawn for one frame.
    void start(const std::optional<std::filesystem::path>& folder = std::nullopt,
               const zvk_assets::vfs::Vfs* vfs = nullptr) {
        editor.emplace(zvk_studio::packs::PackEditor::create(vfs ? *vfs : studio_game_data(), folder));
        if (folder) {
            ASSERT_TRUE(editor->pack) << editor->status;
        }
        auto started = Harness::start_frames(
            [this](gui::Context& context) { zvk_studio::packs::ui(context, *editor); }, {1400, 900});
        ASSERT_TRUE(started) << started.error();
        harness = std::move(*started);
        harness->frame();
    }
    const gui::Item* item(const std::string& text) const { return harness->recorder.find(text); }
    // How many items of the last frame have the text.
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (const gui::Item& i : harness->recorder.items) n += i.text == text;
        return n;
    }
};

}  // namespace zvk_testing
