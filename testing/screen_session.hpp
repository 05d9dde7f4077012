#pragma once
// A private copy of the synthetic game data for the screen editor's tests,
// which save into it: its front-end pack's screens folder is the save
// target, the screens pack's folder lies under it. The process-wide pack
// stack is left empty, so that nothing else reaches past the copy.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "testing/game_data/game_data.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/layouts/store.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_testing {

struct ScreenData {
    ScopedEnv env;
    TempDir tmp;
    std::unique_ptr<zvk_assets::vfs::Vfs> vfs;

    ScreenData() {
        env.set(zvk_frontend::layouts::ZVK_SCREEN_PACK, std::nullopt);
        env.set("ZVK_EXE", std::nullopt);
        zvk_packs::init(std::nullopt, true);
        auto written = game_data::write_all(tmp.path());
        if (!written) throw std::runtime_error(written.error());
        auto opened = zvk_assets::vfs::Vfs::open(tmp.path());
        if (!opened) throw std::runtime_error(opened.error().text());
        vfs = std::make_unique<zvk_assets::vfs::Vfs>(std::move(*opened));
    }

    std::filesystem::path own() const { return tmp.path() / "packs/test.frontend/screens"; }
    std::filesystem::path under() const { return tmp.path() / "packs/test.screens/screens"; }

    zvk_studio::screens::Screens make(std::string start = "boot",
                                      std::optional<std::filesystem::path> pack = std::nullopt) const {
        auto s = zvk_studio::screens::Screens::create(*vfs, {tmp.path() / "ZVK.exe"}, pack ? pack : own(),
                                                      std::move(start));
        s.lower = {under()};
        return s;
    }

    // A session some frames in, so that the title's objects exist.
    static zvk_studio::screens::Session& running(zvk_studio::screens::Screens& s) {
        s.restart();
        if (!s.session) throw std::runtime_error(s.status);
        for (int i = 0; i < 10; ++i) s.session->tick(s.size[0], s.size[1]);
        return *s.session;
    }
};

}  // namespace zvk_testing
