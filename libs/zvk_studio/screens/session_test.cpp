// The screen editor's session on the synthetic game data: restarts,
// undo, saving. Each test has its own copy of the data to save into.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>

#include "testing/game_data/game_data.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/screens/labels.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {
namespace {
namespace fs = std::filesystem;
namespace layouts = zvk_frontend::layouts;

class ScreenSession : public ::testing::Test {
protected:
    void SetUp() override {
        env.set(layouts::ZVK_SCREEN_PACK, std::nullopt);
        env.set("ZVK_EXE", std::nullopt);
        zvk_packs::init(std::nullopt, true);
        auto written = zvk_testing::game_data::write_all(tmp.path());
        ASSERT_TRUE(written) << written.error();
        auto opened = zvk_assets::vfs::Vfs::open(tmp.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs = std::make_unique<zvk_assets::vfs::Vfs>(std::move(*opened));
    }

    fs::path own() const { return tmp.path() / "packs/test.frontend/screens"; }
    fs::path under() const { return tmp.path() / "packs/test.screens/screens"; }

    Screens make(std::string start = "boot", std::optional<fs::path> pack = {}) {
        Screens s = Screens::create(*vfs, {tmp.path() / "ZVK.exe"}, pack ? pack : own(), std::move(start));
        s.lower = {under()};
        return s;
    }

    zvk_testing::ScopedEnv env;
    zvk_testing::TempDir tmp;
    std::unique_ptr<zvk_assets::vfs::Vfs> vfs;
};

TEST_F(ScreenSession, Explore) {
    Screens s = make();
    s.restart();
    std::cerr << s.status << "\n";
    ASSERT_TRUE(s.session);
    for (auto& n : s.nodes) std::cerr << "node " << n << "\n";
    for (auto& [h, n] : s.session->layer_names) std::cerr << "layer " << std::hex << h << " " << n << "\n";
    for (auto& [h, l] : s.session->current) std::cerr << "current " << std::hex << h << " " << l.layer << " " << l.objects.size() << " " << l.adds.size() << "\n";
    for (int i = 0; i < 10; ++i) s.session->tick(1280, 720);
    const auto& host = s.session->flow.host;
    for (std::size_t r = 0; r < host.objects.size(); ++r)
        std::cerr << r << " layer " << host.objects[r].layer << " id " << std::hex << host.objects[r].id << std::dec << " " << s.session->label(r) << "\n";
    for (auto& l : host.layers) std::cerr << "hostlayer " << l.name << " " << std::hex << l.hash << std::dec << " active " << l.active << "\n";
    std::cerr << "frames " << s.session->frames << " dirty " << s.dirty() << " crops " << s.session->crops.size() << "\n";
}

}  // namespace
}  // namespace zvk_studio::screens
