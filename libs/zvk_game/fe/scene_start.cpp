// What the painter's 3-D scenes load outside a paint's own steps: the
// backdrop stadium and a cutscene the live game starts.

#include <iostream>

#include "zvk_game/fe/painter.hpp"
#include "zvk_game/fe3d/cutscene_start.hpp"

namespace zvk_game::fe {

void Painter::load_stadium(const zvk_render::Gpu& gpu, const zvk_frontend::disc::Disc& disc) {
    backdrop.reset();  // the old models' GPU memory goes first
    backdrop = zvk_game::fe3d::load_backdrop(gpu, renderer, *disc.vfs, zvk_game::fe3d::backdrop_scenery(zvk_packs::current()),
                                             disc.hoop_model(), std::cerr);
}

bool Painter::start_cutscene(const zvk_render::Gpu& gpu, const zvk_assets::vfs::Vfs& vfs, std::string_view name,
                             const zvk_game::cutscene::Teams& teams, const zvk_game::cutscene::Cast& cast,
                             const std::optional<zvk_game::cutscene::Anchor>& request) {
    auto loaded = zvk_game::fe3d::open_cutscene(gpu, renderer, vfs, name, teams, cast, std::cerr);
    if (!loaded) return false;
    anchor = loaded->anchor(request.value_or(zvk_game::cutscene::anchor::None{}));
    cutscene.reset();
    cutscene.emplace(CutscenePlay{std::nullopt, std::move(*loaded), 0, -1});
    return true;
}

}  // namespace zvk_game::fe
