// Importing a 100,000-vertex skinned model with a morph target and one
// embedded 1024 x 1024 PNG. Goal: under 250 ms.

#include <benchmark/benchmark.h>

#include "testing/glb_writer.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/glb.hpp"

namespace {

// Times the import of a large generated model against a small two-bone skeleton. The skeleton goes
// under data, the folder the file system is opened on, while the model lies beside it and is
// loaded by its full path. Both files are written before timing starts.
void BM_GlbLoad(benchmark::State& state) {
    zvk_testing::TempDir dir;
    zvk_testing::skl::Bone root;
    root.name = "root";
    zvk_testing::skl::Bone arm;
    arm.name = "arm";
    // The parent is an index into the list written below, so root has to come first there.
    arm.parent = 0;
    dir.write("data/body.skl", zvk_testing::skl::write({root, arm}));
    const std::string path = dir.write("big.glb", zvk_testing::glb::sample_model(100'000, 1024).finish()).string();
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path() / "data");
    const zvk_assets::texture::TextureIndex textures;
    for (auto _ : state) {
        auto loaded = zvk_assets::glb::load(*vfs, textures, path, "body.skl", "body", true);
        if (!loaded || loaded->model.meshes.size() != 1) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetLabel("goal: under 250 ms");
}
BENCHMARK(BM_GlbLoad)->Unit(benchmark::kMillisecond);

}  // namespace
