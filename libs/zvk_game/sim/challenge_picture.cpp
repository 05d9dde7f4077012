/*
 * Builds a headless match scene, keeps it in step with the run and draws it to a PNG. open gets
 * the GPU and passes it to the constructor, which makes the renderer from it and then the arena
 * from both. ticked feeds the match to that same arena, and write draws from it, reads the pixels
 * back and hands them to the PNG writer. A failed GPU, read-back or file comes back as error text.
 */
#include "zvk_game/sim/challenge_picture.hpp"

#include <iostream>

#include <fmt/format.h>

#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/packs/shaders.hpp"
#include "zvk_game/program/picture_gpu.hpp"
#include "zvk_render/offscreen.hpp"

namespace zvk_game::sim {

namespace {

zvk_render::Renderer model_renderer(const zvk_render::Gpu& gpu) {
    zvk_render::Renderer renderer = zvk_render::Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    renderer.shaders = packs::shaders();
    return renderer;
}

fx::Vec3 single(const zvk_sim::Vec3& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

fx::Rgba single(const std::array<double, 4>& c) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3])};
}

}  // namespace

std::vector<arena::Arena::Ring> picture_rings(const zvk_sim::world::Match& match,
                                              const zvk_sim::challenge::Challenge& challenge) {
    std::vector<arena::Arena::Ring> rings;
    // The match's kind decides, not the challenge record, which may still hold rings when another
    // kind is played.
    if (!match.challenge || *match.challenge != 1) return rings;
    // rings, sizes and colours are parallel lists: index k names the same ring in all three.
    for (std::size_t k = 0; k < challenge.rings.size(); ++k)
        rings.push_back({single(challenge.rings[k]), static_cast<float>(challenge.sizes[k]), single(challenge.colours[k])});
    return rings;
}

// The members are built in the order the class declares them: renderer_ reads gpu_, and arena_
// reads both, so that order must stay.
ChallengePicture::ChallengePicture(zvk_render::Gpu gpu, const zvk_assets::vfs::Vfs& vfs, const arena::MatchSpec& spec,
                                   const zvk_sim::world::Match& match)
    : gpu_(std::move(gpu)),
      renderer_(model_renderer(gpu_)),
      arena_(arena::Arena::load(gpu_, renderer_, vfs, spec, match, std::cerr)) {}

zvk_core::Result<std::unique_ptr<ChallengePicture>, std::string> ChallengePicture::open(
    const zvk_assets::vfs::Vfs& vfs, const arena::MatchSpec& spec, const zvk_sim::world::Match& match, Size size) {
    auto gpu = picture_gpu(size);
    if (!gpu) return tl::make_unexpected(std::move(gpu.error()));
    return std::make_unique<ChallengePicture>(std::move(*gpu), vfs, spec, match);
}

void ChallengePicture::ticked(const zvk_sim::world::Match& match) { arena_.ticked(match, match.tick / 24.0); }

zvk_core::Result<void, std::string> ChallengePicture::write(const zvk_sim::world::Match& match, const zvk_sim::challenge::Challenge& challenge,
                             const std::optional<matchcam::View>& last, Size size, const std::string& path) {
    arena_.rings = picture_rings(match, challenge);
    zvk_render::Camera camera = arena_.frame(gpu_, renderer_, match, 1.0f, match.tick / 24.0);
    // The last view fills both places of the pair, so there is no older view to blend with.
    if (last) camera = arena::camera_of({*last, *last}, 1.0f);

    const auto target = zvk_render::Offscreen::create(gpu_.device, size.width, size.height);
    arena_.draw_world(gpu_, renderer_, target.colour_view, target.depth_view, size.width, size.height, match, camera,
                      1.0f);
    auto rgba = target.read_rgba(gpu_);
    if (!rgba) return tl::make_unexpected(std::move(rgba.error()));
    return fe::write_png(path, size.width, size.height, std::move(*rgba));
}

}  // namespace zvk_game::sim
