#pragma once
// The stadium's wavy banner flags: their definitions and the models of the
// flags whose texture bank was found in their group's folders.
//
// Main thread.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_render/flags.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::stadium {

// Stadium, Team1, Team2: each group's folders in look-up order.
using GroupFolders = std::array<std::vector<std::string>, 3>;

struct Flags {
    zvk_render::flags::WavyFlags flags;
    std::vector<std::pair<std::size_t, zvk_render::GpuModel>> models;  // flag number, model; definition order
    std::uint64_t key = 0;  // the caller's, kept to tell when to load again

    static Flags load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                      const GroupFolders& folders, const zvk_render::flags::FlagNaming& naming, std::uint64_t key,
                      std::ostream& log);
};

}  // namespace zvk_game::stadium
