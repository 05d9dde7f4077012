// One drawn frame of a cutscene: 12 skinned actors of 60 bones, each
// bone rotating and moving, one camera and 6 slow-motion segments, posed
// into the renderer (goal: under 500 µs, as it runs every drawn frame).

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/shared_gpu.hpp"
#include "testing/model_builder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/cutscene/cutscene.hpp"

namespace {

namespace cs = zvk_game::cutscene;
namespace models = zvk_testing::models;
constexpr std::size_t kBones = 60;

// Gives every bone a rotation and a translation channel. The bone number is stored in one byte, so
// bones must not exceed 256.
zvk_anim::Clip clip(std::size_t bones) {
    zvk_anim::Clip c;
    c.name = "move";
    c.end_frame = 240;
    c.fps = 24;
    for (std::size_t b = 0; b < bones; ++b) {
        zvk_formats::fas::Channel rot;
        rot.bone = static_cast<std::uint8_t>(b);
        // The bound is inclusive: 11 keys from 0 to 240, the last one on end_frame. At 24 frames a
        // second that is 10 s, the length of the cutscene below.
        for (std::uint32_t k = 0; k <= 240; k += 24) {
            rot.keys.push_back({0.01 * k, 0.02 * double(b), -0.01 * k});
            rot.times.push_back(k);
        }
        zvk_formats::fas::Channel move = rot;
        c.rotations.push_back(rot);
        c.translations.push_back(move);
    }
    return c;
}

void BM_CutsceneFrame(benchmark::State& state) {
    zvk_render::Gpu& gpu = zvk_bench::shared_gpu();
    auto renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    zvk_testing::TempDir dir;
    // The folder is empty, as the model and skeleton are built in memory. It is declared before
    // data and so outlives it.
    auto data = std::move(*zvk_assets::vfs::Vfs::open(dir.path()));
    const auto model = models::skinned_quad("actor", kBones);
    const auto skeleton = models::chain(kBones);

    cs::Cutscene c;
    c.length = 10;
    for (int i = 0; i < 12; ++i) {
        // Each actor gets an upload of its own, which is moved into it, so the 12 actors share no
        // model.
        auto uploaded = renderer.upload_model(gpu, data, model);
        if (!uploaded) {
            state.SkipWithError(uploaded.error().c_str());
            return;
        }
        c.actors.push_back(cs::Actor{false, 0, "actor" + std::to_string(i), std::move(*uploaded),
                                     zvk_anim::Rig(skeleton), clip(kBones), "eCHASER", "", {}, std::nullopt});
    }
    // The camera's rig and clip both have two bones, so no channel names a bone the rig lacks.
    c.shots.push_back(cs::Shot{zvk_anim::Rig(models::chain(2)), clip(2), -1, 35});
    // The segments run from 0 to 0.75, 1.5 to 2.25 and so on to 7.5 to 8.25. They are in order, do
    // not overlap and end before the length of 10.
    for (int s = 0; s < 6; ++s) c.slow_motion.push_back({1.5 * s, 1.5 * s + 0.75, 0.5});
    const cs::Matrix placement = c.anchor(cs::anchor::None{});

    double t = 0;
    for (auto _ : state) {
        auto camera = c.frame(gpu, renderer, placement, t);
        benchmark::DoNotOptimize(camera);
        t += 1.0 / 60;
        // Time moves on by a sixtieth of a second per iteration and restarts past played_length(),
        // so that frames inside and outside the slow-motion segments are both measured.
        if (t > c.played_length()) t = 0;
    }
    state.SetLabel("goal: < 500 us per frame");
}
BENCHMARK(BM_CutsceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
