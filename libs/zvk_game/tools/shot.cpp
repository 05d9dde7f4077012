#include "zvk_game/tools/shot.hpp"

#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "zvk_game/play/compression.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/tools/framing.hpp"
#include "zvk_game/tools/scene.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game {

namespace {

zvk_render::Result<zvk_render::Gpu> open_gpu() {
    auto gpu = zvk_render::Gpu::headless(shader_cache_folder());
    if (gpu) std::cerr << fmt::format("adapter: {}\n", gpu->adapter.info().name);
    return gpu;
}

// The reason for a usage exit when the picture is larger than the GPU draws.
std::optional<std::string> too_large(const Args& args, const zvk_render::Gpu& gpu) {
    const std::uint32_t largest = gpu.device.limits().max_texture_dimension_2d;
    if (args.size.width > largest || args.size.height > largest)
        return fmt::format("--size {}x{}: larger than the GPU's {} pixels a side", args.size.width, args.size.height,
                           largest);
    return std::nullopt;
}

}  // namespace

void shot(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    const auto orbit = starting_orbit(args);
    if (!orbit) usage();
    // The largest picture is the GPU's to say, once it is open. Every GPU
    // makes the baseline's; a larger size opens the GPU before the game
    // data loads, so that a size past its limit fails before any work.
    std::optional<zvk_render::Gpu> gpu;
    const auto open_checked = [&] {
        auto opened = open_gpu();
        if (!opened) fail(opened.error());
        gpu.emplace(std::move(*opened));
        if (const auto reason = too_large(args, *gpu)) usage(*reason);
    };
    const std::uint32_t everywhere = gpu::Limits::baseline().max_texture_dimension_2d;
    if (args.size.width > everywhere || args.size.height > everywhere) open_checked();
    auto loaded = Scene::load(vfs, args);
    if (!loaded) fail(loaded.error());
    Scene scene = std::move(*loaded);
    if (!gpu) open_checked();

    auto renderer = zvk_render::Renderer::create(gpu->device, gpu->queue, gpu::TextureFormat::Rgba8UnormSrgb);
    std::vector<zvk_render::GpuModel> uploaded;
    for (const auto& model : scene.models) {
        auto m = renderer.upload_model(*gpu, vfs, model);
        if (!m) fail(fmt::format("{}: {}", model.name, m.error()));
        uploaded.push_back(std::move(*m));
    }
    scene.pose(renderer, *gpu, uploaded, args.time);

    const auto camera = frame(scene.models.empty() ? Bounds{} : scene.models.front().bounds(), *orbit, args.look_at);
    const auto target = zvk_render::Offscreen::create(gpu->device, args.size.width, args.size.height);
    std::vector<const zvk_render::GpuModel*> drawn;
    for (const auto& m : uploaded) drawn.push_back(&m);
    target.render(*gpu, renderer, camera, drawn);
    auto pixels = target.read_rgba(*gpu);
    if (!pixels) fail(pixels.error());

    if (!args.out) usage();
    // The line follows a whole file: a failure at its end is reported, not
    // announced as written.
    if (auto written = fe::write_png(*args.out, target.width, target.height, std::move(*pixels)); !written)
        fail(written.error());
    std::cerr << fmt::format("wrote {}\n", *args.out);
}

}  // namespace zvk_game
