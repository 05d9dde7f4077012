// A front-end session started over the synthetic front end with one of its
// files (first input byte) replaced by the rest of the input, then run for
// a few frames. A start that fails must fail with a text, never crash.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/fe_session.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace {

struct Base {
    zvk_testing::TempDir dir;
    Base() {
        zvk_testing::game_data::Sink sink(dir.path() / "data");
        zvk_testing::game_data::write_frontend(sink);
        if (!sink.status()) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const Base base;
    if (size == 0) return 0;
    const std::string_view file = zvk_fuzz::fe_session::kFiles[data[0] % zvk_fuzz::fe_session::kFiles.size()];
    const fs::path overlay = base.dir.path() / "overlay";
    std::error_code ec;
    fs::remove_all(overlay, ec);
    const fs::path path = overlay / file;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    auto vfs = zvk_assets::vfs::Vfs::open(base.dir.path() / "data");
    if (!vfs || !vfs->add_overlay(overlay)) __builtin_trap();
    const std::vector<fs::path> exe = {base.dir.path() / "data" / "ZVK.exe"};
    auto s = zvk_frontend::session::start_flow(*vfs, exe, std::nullopt);
    if (!s) {
        if (s.error().empty()) __builtin_trap();
        return 0;
    }
    s->vm.step_limit = 20000;
    // The menu puppet's clips, as a puppet object of the script would ask.
    zvk_formats::vso::Resource puppet;
    puppet.id = 304;
    if (s->host.puppet_source) (void)s->host.puppet_source(zvk_formats::flow::name_hash("resources"), puppet);
    for (int f = 0; f < 8; ++f) {
        s->host.pads.input[0][4] = f == 3 ? 1 : 0;
        s->manager.frame(s->host, s->vm);
    }
    return 0;
}
