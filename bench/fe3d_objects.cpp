// One frame of the front end's 3-D objects: 20 posed puppets of 60 bones,
// each with its clip set's rig and its own skinned model already loaded,
// posed from its animation state and its palette written (goal: at most
// 1 ms per frame, as it runs every drawn frame of a screen with puppets).

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shared_gpu.hpp"
#include "testing/model_builder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe3d/objects.hpp"

namespace {

namespace models = zvk_testing::models;
constexpr std::size_t kBones = 60;
constexpr std::size_t kPuppets = 20;
constexpr std::uint32_t kScript = 7;

// Every bone turned and moved, and a few morph values on the first bones.
zvk_anim::pose::Pose pose(std::size_t bones, float t) {
    zvk_anim::pose::Pose p;
    for (std::size_t b = 0; b < bones; ++b) {
        p.rotations.push_back(zvk_anim::pose::F3{0.01f * t, 0.02f * static_cast<float>(b), -0.01f * t});
        p.translations.push_back({0, 0.1f, 0});
        p.scales.push_back({1, 1, 1});
        p.morphs.push_back(b < 4 ? std::vector<float>{0.5f, 0.25f} : std::vector<float>{});
    }
    return p;
}

void BM_Fe3dPuppets(benchmark::State& state) {
    zvk_render::Gpu& gpu = zvk_bench::shared_gpu();
    auto renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    zvk_testing::TempDir dir;
    auto data = std::move(*zvk_assets::vfs::Vfs::open(dir.path()));
    const auto model = models::skinned_quad("puppet", kBones);

    zvk_game::fe3d::Objects objects;
    zvk_assets::frontend::Resources resources;
    auto fe = zvk_vrell::frontend::FrontEnd::create();
    zvk_vrell::draw::DrawList list;
    objects.rigs.emplace("puppets/clips.fas", zvk_anim::Rig(models::chain(kBones)));
    resources.choices[1] = {1};
    resources.paths[1] = "puppets/clips.fas";
    for (std::uint32_t i = 0; i < kPuppets; ++i) {
        const std::uint32_t id = 100 + i;
        const std::string path = "puppets/p" + std::to_string(i) + ".fpm";
        resources.choices[id] = {id};
        resources.paths[id] = path;
        auto uploaded = renderer.upload_model(gpu, data, model);
        if (!uploaded) {
            state.SkipWithError(uploaded.error().c_str());
            return;
        }
        objects.loaded.emplace(i, zvk_game::fe3d::Loaded{path, std::move(*uploaded), zvk_anim::Rig(models::chain(kBones)),
                                                         std::nullopt, std::nullopt});
        zvk_vrell::layer::Object o;
        o.layer_hash = kScript;
        o.data = {1, id};
        fe.objects.push_back(o);
        zvk_vrell::draw::Puppet p;
        p.object = i;
        p.root_tag = 1;
        p.root_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(i), 0, 0, 1};
        list.puppets.push_back(p);
    }
    const zvk_game::fe3d::PackageTest none = [](std::string_view) { return false; };
    std::ostringstream log;

    float t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : list.puppets) p.pose = pose(kBones, t);
        t += 1;
        state.ResumeTiming();
        auto drawn = objects.prepare(gpu, renderer, data, resources, none, list, fe, log);
        benchmark::DoNotOptimize(drawn);
    }
    if (!log.str().empty()) state.SkipWithError(log.str().c_str());
    state.SetLabel("goal: <= 1 ms per frame (20 puppets of 60 bones)");
}
BENCHMARK(BM_Fe3dPuppets)->Unit(benchmark::kMicrosecond);

}  // namespace
