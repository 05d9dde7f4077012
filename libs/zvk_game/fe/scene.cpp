// Step 4 of a paint: one of three 3-D scenes under the screen, with the
// quads it lays ahead of the screen's.

#include "zvk_game/fe/scene.hpp"

#include <iostream>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"
#include "zvk_game/fe/look.hpp"
#include "zvk_game/fe/painter.hpp"
#include "zvk_game/fe/scene_parts.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/stadium/models.hpp"

namespace zvk_game::fe {

namespace {

using Models = std::vector<const zvk_render::GpuModel*>;

// Collects addresses, not copies, so the source vectors must not be reloaded or resized between
// this call and the draw that uses the list.
void append(Models& out, std::span<const zvk_render::GpuModel> models) {
    for (const auto& m : models) out.push_back(&m);
}

// The cutscene script's "CROWDBOX" as a number that is not 0.
bool crowd_box(const zvk_game::cutscene::Cutscene& cutscene) {
    // A missing key, text that does not parse and a plain 0 all give false; " 1 " is trimmed first
    // and gives true.
    const auto value = cutscene.script.get("CROWDBOX");
    if (!value) return false;
    const auto n = zvk_core::parse_f64(zvk_core::trim_white_space(*value));
    return n && *n != 0;
}

// Hands the loaded backdrop's parts to `front_end_look`. Without a backdrop the first span stays
// an empty optional, which differs from a stadium that has no models.
void front_look(Painter& p, const SceneFrame& f) {
    std::optional<std::span<const zvk_render::GpuModel>> backdrop;
    std::span<const zvk_render::GpuModel> hoops, extra;
    std::optional<zvk_render::Lights> lights;
    if (p.backdrop) {
        backdrop = p.backdrop->models;
        hoops = p.backdrop->hoops;
        extra = p.backdrop->scenery_extra;
        lights = p.backdrop->lights;
    }
    front_end_look(f.gpu, p.renderer, p.remastered, p.front_look, p.baked_key, backdrop, hoops, extra, lights);
}

// The backdrop's flags waving, its sky, stadium and hoops animated at `time`.
void animate_backdrop(Painter& p, const SceneFrame& f) {
    // The caller must have a backdrop loaded, since it is dereferenced below without a test. Flag
    // vertices are rebuilt from `time` on each call, and an index outside the flag slots is
    // skipped before it can reach `mesh`.
    if (p.flags)
        for (auto& [index, model] : p.flags->models)
            if (index < zvk_render::flags::slot_count)
                p.renderer.set_vertices(f.gpu, model, 0, p.flags->flags.mesh(index, f.time));
    const std::array<std::span<zvk_render::GpuModel>, 2> lists{p.backdrop->models, p.backdrop->hoops};
    zvk_game::stadium::animate(f.gpu, p.renderer, lists, f.time);
}

// Loaded flags can still be switched off; they are then left out of the model list although
// `animate_backdrop` goes on updating their vertices.
bool flags_shown(const Painter& p) { return p.flags && p.flags->flags.enabled; }

// Makes `p.scene` hold the arena of the view's specification, loading only when there is none or
// the specification differs. `draw_scene` runs it before a cutscene too, so a cutscene inside a
// match finds its arena ready.
void prepare_match(Painter& p, const SceneFrame& f) {
    const MatchView& view = *f.match;
    const zvk_assets::vfs::Vfs& vfs = *f.disc.vfs;
    p.renderer.remastered = p.remastered;
    const std::string& stadium = view.spec.stadium;
    if (!p.scene || !same_match(p.scene->spec, view.spec)) {
        // The stadium's look goes into the renderer before `Arena::load` is given that renderer,
        // and the environment's settings are applied last, over the loaded ones.
        if (p.remastered) {
            p.match_look = LookCache{zvk_game::looks::load(stadium), zvk_game::looks::Watch::create(stadium)};
            p.renderer.look = p.match_look->settings;
            zvk_game::stadium::apply_env(p.renderer.look, std::cerr);
        }
        p.scene.reset();  // the old arena's GPU memory goes first
        p.scene.emplace(MatchScene{view.spec, zvk_game::arena::Arena::load(f.gpu, p.renderer, vfs, view.spec, view.match, std::cerr)});
        // Marks the probes as belonging to this stadium, so the test below does not bake them
        // again straight after a load unless the look was edited.
        p.baked_key = stadium;
    }
    // Checked on each match paint, not only after a load, so an edited look reaches an arena that
    // is being kept. A kept arena is also baked again when the key names something other than its
    // stadium.
    const bool edited = p.match_look && refresh_look(*p.match_look, p.renderer);
    if (p.remastered && (edited || p.baked_key != stadium)) {
        p.scene->arena.bake_probes(f.gpu, p.renderer, view.match);
        p.baked_key = stadium;
    }
}

Scene cutscene_scene(Painter& p, const SceneFrame& f) {
    CutscenePlay& play = *p.cutscene;
    // The first paint fixes the start, so the clock counts from when the cutscene is first seen: a
    // first paint at 5.0 has clock 0, and one at 6.5 has clock 1.5.
    if (!play.start) play.start = f.time;
    play.clock = f.time - *play.start;
    Scene out;
    // Without a camera for this clock no 3-D pass runs and `drew` stays false, but the fade quad
    // below is still laid.
    if (auto camera = play.cutscene.frame(f.gpu, p.renderer, p.anchor, play.clock)) {
        Models models;
        if (f.match && p.scene) {
            // Pushes the script camera's far plane out to the arena's when that is further, so
            // distant scenery is not clipped.
            camera->far = std::max(camera->far, p.scene->arena.far);
            models = p.scene->arena.scenery(f.gpu, p.renderer, crowd_box(play.cutscene), f.time);
        } else if (p.backdrop) {
            animate_backdrop(p, f);
            append(models, p.backdrop->models);
            append(models, p.backdrop->scenery_extra);
            append(models, p.backdrop->hoops);
            if (flags_shown(p))
                for (const auto& [index, model] : p.flags->models) models.push_back(&model);
        }
        for (const auto& actor : play.cutscene.actors) models.push_back(&actor.model);
        p.renderer.draw(f.gpu, f.colour, f.depth, f.width, f.height, *camera, models);
        out.drew = true;
    }
    // The fade is halved to give the alpha: a fade of 1 becomes 0.5, which leaves half of the
    // picture's brightness.
    out.quads.push_back(black_quad(f.span, static_cast<float>(play.cutscene.fade(play.clock) * 0.5)));
    return out;
}

Scene match_scene(Painter& p, const SceneFrame& f) {
    const MatchView& view = *f.match;
    zvk_game::arena::Arena& arena = p.scene->arena;
    // Assigned on each paint, so the empty list returned for a finished challenge also clears the
    // gates of the paint before.
    arena.rings = world_rings(view.match, view.challenge);
    const zvk_render::Camera camera =
        arena.frame(f.gpu, p.renderer, view.match, static_cast<float>(view.fraction), view.clock);
    // Read after `arena.frame`, which also supplies the camera used here. With no usable direction
    // the painter keeps its previous heading.
    if (const auto heading = ground_heading(arena.control_dir, camera)) p.heading = *heading;
    arena.draw_world(f.gpu, p.renderer, f.colour, f.depth, f.width, f.height, view.match, camera,
                     static_cast<float>(view.fraction));
    Scene out;
    out.drew = true;
    // The height is raised to at least 1 so that the division is defined; 640 by 480 gives about
    // 1.33.
    const float aspect = static_cast<float>(f.width) / static_cast<float>(std::max(f.height, 1u));
    const auto rings = hud_rings(view.challenge, camera, aspect);
    // The darkness enters the list ahead of the HUD's quads and is not touched by `hud_opacity`,
    // which fades the HUD alone.
    if (const auto dark = darkness_quad(f.span, view.darkness)) out.quads.push_back(*dark);
    std::optional<zvk_game::hud::Challenge> challenge;
    // The HUD is told of a challenge in whatever phase it is, while the rings appear only during
    // the countdown and the run.
    if (view.challenge)
        challenge = zvk_game::hud::Challenge{view.challenge->kind, view.challenge->ticks,
                                             view.challenge->phase == zvk_sim::challenge::Phase::Countdown, {}};
    const zvk_game::hud::Inputs inputs{{view.spec.teams[0], view.spec.teams[1]}, rings, challenge};
    auto hud = p.hud.quads(f.gpu, p.overlay, *f.disc.vfs, view.match, inputs, f.width, f.height, f.span);
    fade_quads(hud, view.hud_opacity);
    out.quads.insert(out.quads.end(), hud.begin(), hud.end());
    return out;
}

// The number of refresh events in the list serves as the key of the loaded flags: flags loaded at
// 0 events are loaded again once the list holds 1, and kept while the count stays the same.
std::size_t flag_refreshes(const zvk_vrell::frontend::FrontEnd& front) {
    std::size_t n = 0;
    for (const auto& e : front.engine_events)
        n += std::holds_alternative<zvk_vrell::frontend::engine_event::RefreshWavyFlags>(e) ? 1 : 0;
    return n;
}

Scene front_scene(Painter& p, const SceneFrame& f) {
    // A view given in the list itself wins over the list's camera object; with neither there is
    // nothing to look through and no scene is drawn.
    std::optional<zvk_vrell::draw::View> view = f.list.view;
    if (!view && f.list.camera) view = f.front.camera_view(*f.list.camera);
    if (!view) return {};
    // Shown while the front end itself shows (a cutscene entry hides it);
    // the hoops join once the front end has been entered.
    const bool shown = f.front.stadium_render && f.front.frontend_visible && f.disc.stadium_loaded();
    if (shown && !p.backdrop) p.load_stadium(f.gpu, f.disc);
    const zvk_game::fe3d::PackageTest loaded = [&disc = f.disc](std::string_view folder) {
        return disc.package_loaded(folder);
    };
    const Models objects =
        p.objects.prepare(f.gpu, p.renderer, *f.disc.vfs, f.disc.resources, loaded, f.list, f.front, std::cerr);
    if (!shown && objects.empty()) return {};

    // This is the second call in the paint: `draw_scene` made the first, but the backdrop may have
    // been loaded since then, and its models and lights have to be passed on.
    front_look(p, f);
    // The front end's own lights come first, then the backdrop's. When neither exists the renderer
    // keeps the lights `front_look` left.
    if (auto lights = front_lights(f.front)) {
        p.renderer.lights = *lights;
    } else if (p.backdrop && p.backdrop->lights) {
        p.renderer.lights = *p.backdrop->lights;
    }
    // The conditional makes a temporary optional, and binding it to this reference keeps it alive
    // until the function returns.
    const std::optional<zvk_packs::StadiumConfig>& config = p.backdrop ? p.backdrop->config : std::nullopt;
    Models models;
    if (shown) {
        const std::size_t count = flag_refreshes(f.front);
        // A stadium without a configuration gets flags; one with a configuration gets them only if
        // it asks for them. Comparing the key avoids reloading them on each paint.
        if ((!config || config->flags) && (!p.flags || p.flags->key != count)) {
            const zvk_game::stadium::GroupFolders folders{f.disc.stadium_group(), {}, {}};
            p.flags = zvk_game::stadium::Flags::load(f.gpu, p.renderer, *f.disc.vfs, folders,
                                                     {f.flags.match_type, static_cast<std::uint8_t>(f.flags.marked)},
                                                     count, std::cerr);
        }
        animate_backdrop(p, f);
        append(models, p.backdrop->models);
        append(models, p.backdrop->scenery_extra);
        if (f.front.frontend_entered) append(models, p.backdrop->hoops);
        if (flags_shown(p))
            for (const auto& [index, model] : p.flags->models) models.push_back(&model);
    }
    models.insert(models.end(), objects.begin(), objects.end());
    p.renderer.draw(f.gpu, f.colour, f.depth, f.width, f.height, view_camera(*view, config), models);
    Scene out;
    out.drew = true;
    return out;
}

}  // namespace

Scene draw_scene(Painter& p, const SceneFrame& f) {
    // `cutscene_scene` does not load a stadium itself, so a cutscene outside a match gets its
    // backdrop here, before `front_look` passes the backdrop's parts on.
    if (!f.match && p.cutscene && !p.backdrop) p.load_stadium(f.gpu, f.disc);
    if (f.match) {
        prepare_match(p, f);
    } else {
        front_look(p, f);
    }
    if (p.cutscene) return cutscene_scene(p, f);
    if (f.match && p.scene) return match_scene(p, f);
    return front_scene(p, f);
}

}  // namespace zvk_game::fe
