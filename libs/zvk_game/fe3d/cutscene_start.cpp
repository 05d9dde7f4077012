#include "zvk_game/fe3d/cutscene_start.hpp"

#include <fmt/format.h>

namespace zvk_game::fe3d {

std::optional<zvk_game::cutscene::Cutscene> open_cutscene(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                           const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                                                           const zvk_game::cutscene::Teams& teams,
                                                           const zvk_game::cutscene::Cast& cast, std::ostream& log) {
    auto loaded = zvk_game::cutscene::Cutscene::load(gpu, renderer, vfs, name, teams, cast);
    if (!loaded) {
        log << fmt::format("cutscene {}: {}\n", name, loaded.error());
        return std::nullopt;
    }
    for (const std::string& note : loaded->problems) log << fmt::format("  note: {}\n", note);
    // Slow motion whose speed is not a finite positive number stretches
    // nothing, so a bad script cannot make the cutscene endless.
    log << fmt::format("cutscene {}: {:.1f} s\n", name, loaded->played_length());
    return std::move(*loaded);
}

}  // namespace zvk_game::fe3d
