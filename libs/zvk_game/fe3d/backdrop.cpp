/*
 * Chooses the scenery for the front end's backdrop and loads its models, hoops and lights.
 * backdrop_scenery gives the choice and load_backdrop takes it. The sky and the lights come from
 * the disc in either case; the rest comes from the scenery, or from the old stadium when none is
 * chosen or the chosen one does not load.
 */
#include "zvk_game/fe3d/backdrop.hpp"

#include <cstdlib>
#include <string>

#include "zvk_game/fe/hoop_places.hpp"
#include "zvk_game/stadium/lights.hpp"
#include "zvk_game/stadium/models.hpp"
#include "zvk_game/stadium/scenery.hpp"

namespace zvk_game::fe3d {

namespace {

constexpr const char* kGfx = "stadium/sum_fe/gfx";

}  // namespace

std::optional<std::filesystem::path> backdrop_scenery(const zvk_packs::Stack& stack) {
    if (const char* chosen = std::getenv("ZVK_FE_STADIUM")) return std::filesystem::path(chosen);
    return stack.stadium("sum_fe");
}

Backdrop load_backdrop(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                       const std::optional<std::filesystem::path>& scenery, std::string_view hoop_model,
                       std::ostream& log) {
    const auto index = zvk_assets::texture::TextureIndex::build(vfs);
    const std::string gfx = kGfx;
    Backdrop out;
    out.models = zvk_game::stadium::models(gpu, renderer, vfs, index, std::vector<std::string>{gfx + "/sky.fpm"}, log);
    if (const auto lights = zvk_game::stadium::lights(vfs, gfx)) out.lights = zvk_game::stadium::light_set(*lights);
    // Called only where hoops are wanted, so a scenery that turns them off loads no hoop models or
    // places.
    const auto hoops = [&] {
        const auto places = zvk_game::fe::hoop_places(vfs);
        return zvk_game::stadium::hoops(gpu, renderer, vfs, index, hoop_model, places, log);
    };

    if (scenery && *scenery != "disc") {
        // A scenery that fails to load drops through to the old stadium below, with out.config
        // still empty.
        if (auto loaded = zvk_game::scenery::load(gpu, renderer, vfs, *scenery, log)) {
            out.config = loaded->config;
            // Has to come before the stadium is appended: out.models holds just the sky here, so
            // only the sky is scaled.
            zvk_game::scenery::grow_sky(gpu, renderer, out.models, loaded->config.sky_scale);
            for (auto& m : loaded->stadium) out.models.push_back(std::move(m));
            out.scenery_extra = std::move(loaded->extras);
            if (loaded->config.hoops) out.hoops = hoops();
            return out;
        }
    }
    for (auto& m : zvk_game::stadium::models(gpu, renderer, vfs, index, std::vector<std::string>{gfx + "/stadium.fpm"}, log))
        out.models.push_back(std::move(m));
    out.hoops = hoops();
    return out;
}

}  // namespace zvk_game::fe3d
