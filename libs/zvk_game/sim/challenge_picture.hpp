#pragma once
// The challenge tool's picture: the run's match scene on a headless GPU,
// drawn once at the end of the run. Only a run with --out makes one, so a
// run without it never touches the GPU.
//
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/arena.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/matchcam/view.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::sim {

// The rings the picture shows: the challenge's two (position, size and
// colour) in the passing challenge, kind 1; none in any other kind.
std::vector<arena::Arena::Ring> picture_rings(const zvk_sim::world::Match& match,
                                              const zvk_sim::challenge::Challenge& challenge);

class ChallengePicture {
public:
    // A headless GPU, a model renderer with the packs' shaders and the
    // arena of the match; the error is no GPU, or a size the GPU cannot
    // draw.
    static zvk_core::Result<std::unique_ptr<ChallengePicture>, std::string> open(const zvk_assets::vfs::Vfs& vfs, const arena::MatchSpec& spec,
                                                  const zvk_sim::world::Match& match, Size size);

    // After every step of the match.
    void ticked(const zvk_sim::world::Match& match);

    // The last moment at `size`, seen from the last view (the arena's own
    // camera when no tick ran), written as a PNG; the error is a failed
    // read-back or file.
    [[nodiscard]] zvk_core::Result<void, std::string> write(const zvk_sim::world::Match& match, const zvk_sim::challenge::Challenge& challenge,
               const std::optional<matchcam::View>& last, Size size, const std::string& path);

    ChallengePicture(zvk_render::Gpu gpu, const zvk_assets::vfs::Vfs& vfs, const arena::MatchSpec& spec,
                     const zvk_sim::world::Match& match);

private:
    zvk_render::Gpu gpu_;
    zvk_render::Renderer renderer_;
    arena::Arena arena_;
};

}  // namespace zvk_game::sim
