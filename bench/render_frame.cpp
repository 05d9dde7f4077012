// The model renderer's original look: one frame of 200 models of 2,000
// triangles in six layers at 1280 x 720, and model uploads of 50 materials
// with and without BC7 from a warm disk cache.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "testing/fsh_writer.hpp"
#include "testing/model_builder.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "bench/match_scene.hpp"
#include "bench/model_scene.hpp"
#include "bench/shared_gpu.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/renderer.hpp"

namespace {

using namespace zvk_render;
namespace models = zvk_testing::models;

using zvk_bench::shared_gpu;

// A renderer left at its own look, with the model scene uploaded through it. The scene needs a
// finished renderer, so it is optional and is built in the constructor's body once the renderer
// exists.
struct Frame {
    Renderer renderer;
    std::optional<zvk_bench::ModelScene> scene;
    Offscreen target;

    Frame() {
        Gpu& gpu = shared_gpu();
        renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
        scene.emplace(renderer);
        target = Offscreen::create(gpu.device, 1280, 720);
    }
};

const Camera& camera = zvk_bench::scene_camera;

// Times render alone, through SetIterationTime. Waiting for the GPU after the clock has stopped
// keeps a slow driver out of the figure and leaves no frame pending when the next round starts.
void BM_OriginalLookFrameCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Frame frame;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame.target.render(gpu, frame.renderer, camera, frame.scene->list);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    std::printf("goal: the CPU side of one frame (draw up to submission) under 2 ms\n");
}
BENCHMARK(BM_OriginalLookFrameCpu)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same frame with the wait inside the round, so this figure follows the speed of the driver.
// The difference from the CPU benchmark is roughly the time spent waiting.
void BM_OriginalLookFrameWhole(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Frame frame;
    for (auto _ : state) {
        frame.target.render(gpu, frame.renderer, camera, frame.scene->list);
        (void)gpu.device.poll(gpu::PollType::Wait);
    }
    std::printf("the whole frame on this driver (no goal: the software driver's speed)\n");
}
BENCHMARK(BM_OriginalLookFrameWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame of the synthetic match: stadium, crowd, hoops and 14 riders.
void BM_OriginalLookMatchFrameCpu(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    Renderer renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    zvk_bench::MatchScene match(renderer);
    match.time_frames(state, renderer);
    std::printf("goal: the CPU side of one frame of the synthetic match (draw up to submission) under 2 ms\n");
}
// The count is fixed, so the library does not call the function again with more rounds and load
// the match anew each time.
BENCHMARK(BM_OriginalLookMatchFrameCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(24);

// Makes a bank with a single picture of side x side pixels in which all four bytes of a pixel are
// shade, alpha included. A side of 64 takes 64 x 64 x 4 = 16,384 bytes.
std::vector<std::uint8_t> bank(std::uint16_t side, std::uint8_t shade) {
    std::vector<std::uint8_t> bgra(std::size_t{side} * side * 4, shade);
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, side, side, {bgra})}}});
}

// Material i asks for the file t<i>.fsh, so a benchmark that uploads this model must first write
// t0.fsh to t49.fsh into the data it opens. Each material has its own file, so no texture can be
// shared between two of them.
zvk_assets::model::Model fifty_materials() {
    std::vector<zvk_assets::model::Material> materials;
    std::vector<zvk_assets::model::Mesh> meshes;
    for (int i = 0; i < 50; ++i) {
        materials.push_back(models::old_material("m" + std::to_string(i), "t" + std::to_string(i) + ".fsh"));
        meshes.push_back(models::quad(0, 0, 1, 1, 0, static_cast<std::size_t>(i)));
    }
    return models::model("fifty", std::move(materials), std::move(meshes));
}

// Each round uploads the model afresh: the renderer's texture table is
// emptied first, so every material's texture is made again.
void time_uploads(benchmark::State& state, Gpu& gpu, Renderer& renderer, const zvk_assets::vfs::Vfs& data,
                  const zvk_assets::model::Model& model) {
    // The uploaded model is destroyed at the end of each round, so freeing it is timed along with
    // emptying the table. The GPU is waited for once, after the loop, and stays out of the time.
    for (auto _ : state) {
        renderer.textures.clear();
        auto uploaded = renderer.upload_model(gpu, data, model);
        benchmark::DoNotOptimize(uploaded);
    }
    (void)gpu.device.poll(gpu::PollType::Wait);
}

void BM_UploadFiftyMaterials(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    zvk_testing::TempDir dir;
    // The shades run from 0 to 245 in steps of 5, so they fit in a byte and no two banks are
    // alike.
    for (int i = 0; i < 50; ++i) dir.write("t" + std::to_string(i) + ".fsh", bank(64, static_cast<std::uint8_t>(i * 5)));
    auto data = std::move(*zvk_assets::vfs::Vfs::open(dir.path()));
    Renderer renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    const auto model = fifty_materials();
    time_uploads(state, gpu, renderer, data, model);
    std::printf("goal: upload_model of 50 materials (64 x 64 banks, no BC7) under 20 ms\n");
}
BENCHMARK(BM_UploadFiftyMaterials)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's own banks are tiny here, 4 x 4 and all zero, as the pictures that count are the 256 x
// 256 replacements. An upload before the loop fills the cache on disk, and the timed rounds then
// find it filled.
void BM_UploadFiftyMaterialsWarmBc7(benchmark::State& state) {
    Gpu& gpu = shared_gpu();
    // Without BC support on the device there is nothing to measure, so the benchmark is skipped
    // before any files are written.
    if (!gpu.device.features().texture_compression_bc) {
        state.SkipWithError("no BC textures on this device");
        return;
    }
    zvk_testing::TempDir dir;
    std::string list;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "t" + std::to_string(i);
        dir.write("data/" + name + ".fsh", bank(4, 0));
        zvk_testing::PngPicture png;
        png.width = png.height = 256;
        // Picture i steps its samples by i + 1 and wraps at 256: picture 0 runs 0, 1, 2 and
        // picture 1 runs 0, 2, 4. The second sample is i + 1, so all 50 pictures differ.
        for (std::size_t p = 0; p < 256 * 256 * 4; ++p) png.samples.push_back(static_cast<std::uint16_t>((p * (i + 1)) & 0xFF));
        dir.write("pack/" + name + ".png", zvk_testing::write_png(png));
        // One line for each pair, such as "t0.png = t0.fsh". The list lies in the same directory
        // as the pictures, so it names them without a path.
        list += name + ".png = " + name + ".fsh\n";
    }
    const auto list_path = dir.write("pack/textures.txt", list);
    // Only the data directory is opened here; the pictures in pack are reached through the list
    // read below.
    auto data = std::move(*zvk_assets::vfs::Vfs::open(dir.path() / "data"));
    Renderer renderer = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    renderer.replacements = std::move(*zvk_assets::remaster::Remastered::read(list_path));
    // Replacements and compression are both set before the first upload, or that upload would not
    // fill the cache. The cache lies in the temporary directory, so it starts empty on each run.
    renderer.compression = {true, dir.path() / "cache"};
    const auto model = fifty_materials();
    (void)renderer.upload_model(gpu, data, model);  // warms the cache
    // Each round empties the renderer's texture table but not the cache on disk, so the textures
    // are made again from the cached data.
    time_uploads(state, gpu, renderer, data, model);
    std::printf("goal: upload_model of 50 materials (256 x 256 replacements) from a warm BC7 cache under 50 ms\n");
}
BENCHMARK(BM_UploadFiftyMaterialsWarmBc7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
