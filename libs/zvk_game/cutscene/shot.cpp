/*
 * Renders one moment of a cutscene to a PNG and, if ZVK_CS_WAV is set, its audio cues to a WAV
 * file. shot runs the whole job in order: renderer set-up, cast, loading, sound, scenery,
 * placement, posing, drawing and writing. Environment variables supply the team and points from
 * which placement picks an anchor, and Cutscene::frame then poses the actors and gives the camera.
 * Errors on the way to the picture go to fail, while trouble with the sound is only printed.
 */
#include "zvk_game/cutscene/shot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_assets/texture.hpp"
#include "zvk_core/files.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/ovra_audio.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/ccs/tables.hpp"
#include "zvk_game/commentary/setup.hpp"
#include "zvk_game/fe/textures.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/packs/shaders.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/picture_gpu.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/stadium/looks.hpp"
#include "zvk_game/stadium/lights.hpp"
#include "zvk_game/stadium/models.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_sim/shooting.hpp"
#include "zvk_vrell/place.hpp"

namespace zvk_game::cutscene {

namespace {

using zvk_assets::vfs::Vfs;

// Tells an unset variable, which gives nothing, from one set to an empty text, which gives an
// empty view.
std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// Keeps the order in which the hoops come, as turned picks a height by that index. The array has
// room for six, so hoops(1, 20) must not return more.
std::array<double, 6> hoop_heights() {
    std::array<double, 6> heights{};
    const auto hoops = zvk_sim::shooting::hoops(1, 20);
    for (std::size_t i = 0; i < hoops.size(); ++i) heights[i] = hoops[i].pos[1];
    return heights;
}

// Default camera of a cutscene without shots.
zvk_render::Camera default_camera() {
    zvk_render::Camera camera;
    camera.eye = {0, 20, -60};
    camera.target = {0, 0, 0};
    camera.up = {0, 1, 0};
    camera.fov_y = 1.2217305f;
    camera.near = 0.3f;
    camera.far = 4000.0f;
    return camera;
}

// Tries the table kinds in the order listed and takes the first row that fits both teams and the
// location. Without tables or a fitting row the cast is empty, and loading goes on with that.
Cast cast_of(const Vfs& vfs, const std::optional<std::string>& stadium, const Teams& teams) {
    const std::string location = stadium ? ccs::location_of_folder(*stadium) : "XXX";
    const std::string first = ccs::team_code(teams.first);
    const std::string second = ccs::team_code(teams.second);
    const auto tables = ccs::Tables::load(vfs);
    if (!tables) return {};
    for (const char* kind : {"H", "E", "W", "Q", "P"})
        if (const auto row = tables->find(kind, first, second, location)) return tables->cast(tables->records[*row]);
    return {};
}

// Actors without a motion are passed over. The view points into the cutscene's actor, so the
// cutscene must outlive it.
std::string_view first_motion(const Cutscene& cs) {
    for (const Actor& actor : cs.actors)
        if (!actor.motion.empty()) return actor.motion;
    return {};
}

// The cues the wall clock passes, step by step, into 16-bit stereo; none
// (with the line said) when the sound would be too long for a WAV file.
void write_sound(const Vfs& vfs, const Cutscene& cs, const Teams& teams, const std::string& path) {
    // One second beyond the played length lets sounds started near the end ring on.
    const double limit = cs.played_length() + 1;
    // Written as a negation so that a length that is NaN is refused too and cannot reach the loop.
    if (!(limit <= kLongestSound)) {
        fmt::print(stderr, "{}: cutscene too long for a WAV file\n", path);
        return;
    }
    audio::Audio director = audio::Audio::with(vfs, zvk_audio::output::Output::offline(kWavRate));
    director.cutscene_started(cs.name, teams.first, nullptr);
    zvk_audio::SharedMixer& mixer = director.mixer();
    // Counted before and after each cue: a higher count means that the cue started a sound, which
    // is what the printed line reports.
    const auto voices = [&] { return mixer.lock()->voices().size(); };

    zvk_formats::ovra_audio::Pcm pcm;
    pcm.channels = 2;
    pcm.rate = kWavRate;
    std::vector<float> step(kStepSamples);
    double t = 0;
    // Starts before zero so that the first window, from -1 to 0, takes in cues at the very start.
    double previous = -1;
    while (t < limit) {
        // Each window begins where the last one ended. Cues are handed over before the step is
        // rendered, so their sound begins within this step, not one later.
        for (const CsEvent* e : cs.events_between(previous, t)) {
            if (!e->name.starts_with("ON_AUDIO_")) continue;
            const std::size_t before = voices();
            director.cutscene_event(e->name);
            const bool plays = voices() > before;
            fmt::print(stderr, "  {:>6} s {}: {}\n", zvk_core::fixed(t, 2), e->name, plays ? "plays" : "nothing");
        }
        previous = t;
        // The buffer is used again for each step, so it is cleared to keep the last step's samples
        // out of this one.
        std::fill(step.begin(), step.end(), 0.0f);
        mixer.render(step);
        for (const float x : step) pcm.samples.push_back(wav_sample(x));
        // The clock moves by 1/24 s while the sound grows by kStepSamples, so that constant has to
        // be 1/24 s of stereo at kWavRate. If either is changed alone, cues drift from the
        // picture.
        t += 1.0 / 24.0;
    }
    const auto wav = pcm.to_wav();
    if (auto written = zvk_core::write_atomic(path, path + ".part", wav); !written) {
        fmt::print(stderr, "{}: {}\n", path, written.error().text());
        return;
    }
    fmt::print(stderr, "wrote {} ({} s)\n", path,
               zvk_core::fixed(static_cast<double>(pcm.frames()) / static_cast<double>(kWavRate), 1));
}

// The stadium's sky, stadium or crowd box and hoops, lit as the stadium is.
std::vector<zvk_render::GpuModel> backdrop(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const Vfs& vfs,
                                           const Cutscene& cs, const std::string& stadium) {
    const auto textures = zvk_assets::texture::TextureIndex::build(vfs);
    const std::string gfx = fmt::format("stadium/{}/gfx", stadium);
    bool crowdbox = false;
    // A CROWDBOX value other than zero swaps the stadium model for the crowd box. A missing or
    // unreadable value keeps the stadium.
    if (const auto value = cs.script.get("CROWDBOX"))
        if (const auto n = zvk_core::parse_f64(zvk_core::trim_white_space(*value))) crowdbox = *n != 0;
    const std::vector<std::string> paths = {gfx + "/sky.fpm", fmt::format("{}/{}.fpm", gfx, crowdbox ? "crowdbox" : "stadium")};
    auto models = stadium::models(gpu, renderer, vfs, textures, paths, std::cerr);
    // If no lights are found, the renderer keeps the ones it has.
    if (const auto lights = stadium::lights(vfs, gfx)) {
        renderer.lights = zvk_game::stadium::light_set(*lights);
    }
    std::vector<std::array<float, 16>> placements;
    for (const auto& hoop : zvk_sim::shooting::hoops(1, 20))
        placements.push_back(zvk_vrell::place::translation(
            {static_cast<float>(hoop.pos[0]), static_cast<float>(hoop.pos[1]), static_cast<float>(hoop.pos[2])}));
    auto hoops = stadium::hoops(gpu, renderer, vfs, textures, "stadium/hoopnorm/gfx/singlehoop.fpm", placements, std::cerr);
    for (auto& hoop : hoops) models.push_back(std::move(hoop));
    return models;
}

}  // namespace

// Splits at commas only and drops pieces that are not finite numbers, then insists on exactly
// three. "1,2" gives nothing, where vec3 would fill in a zero; "1,x,2,3" gives {1, 2, 3}.
std::optional<Vec3> env_point(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::vector<double> numbers;
    std::string_view rest = *text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const auto n = zvk_core::parse_f64(zvk_core::trim_white_space(rest.substr(0, comma)));
        // A piece that is not finite would place the cutscene nowhere.
        if (n && std::isfinite(*n)) numbers.push_back(*n);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 3) return std::nullopt;
    return Vec3{numbers[0], numbers[1], numbers[2]};
}

// Anything but plain digits after an optional plus counts as team 0, and so does a number too
// large for size_t. There is no upper limit otherwise: "7" gives 7.
std::size_t env_team(std::optional<std::string_view> text) {
    if (!text) return 0;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::size_t team = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), team);
    return ec == std::errc{} && end == digits.data() + digits.size() ? team : 0;
}

// The order of the tests decides. The two side-on names win over any motion, and neither they nor
// the reoriented cases need a point. eAWAY_FROM_GOAL needs only `at` and ignores `goal`, as the
// team sets its direction; other motions need both points, or the cutscene stays at its own
// origin.
Anchor placement(std::string_view motion, std::string_view name, std::size_t team, const std::optional<Vec3>& at,
                 const std::optional<Vec3>& goal) {
    const bool side_on = zvk_core::eq_ignore_ascii_case(name, "shrol") || zvk_core::eq_ignore_ascii_case(name, "shvol");
    if (motion == "eTEAM_ABSOLUTE" || side_on || zvk_core::eq_ignore_ascii_case(name, "hitramm")) {
        if (side_on) return anchor::SideOn{team, hoop_heights()};
        return anchor::Reoriented{team, hoop_heights()};
    }
    if (at && motion == "eAWAY_FROM_GOAL") return anchor::ScorerToward{*at, team};
    if (at && goal) return anchor::Toward{*at, *goal};
    return anchor::None{};
}

// NaN becomes silence, since converting it to an integer is undefined. Clamping comes before
// scaling so that loud sums flatten at the limit: 1.5 gives 32767, -1 gives -32767, and 0.5 gives
// 16383 because the fraction is cut off.
std::int16_t wav_sample(float x) {
    if (std::isnan(x)) return 0;
    return static_cast<std::int16_t>(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
}

void shot(const Args& args, const Vfs& vfs) {
    if (args.words.empty()) usage();
    const std::string& name = args.words[0];
    const Teams teams{args.words.size() > 1 ? args.words[1] : "Carrow", args.words.size() > 2 ? args.words[2] : "Vask"};

    auto made = picture_gpu(args.size);
    if (!made) fail(made.error());
    zvk_render::Gpu gpu = std::move(*made);
    zvk_render::Renderer renderer =
        zvk_render::Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Rgba8UnormSrgb);
    // The shaders, replacement textures and look are in place before Cutscene::load and backdrop
    // are handed this renderer.
    renderer.shaders = packs::shaders();
    renderer.replacements = fe::remastered_textures(args, vfs);
    renderer.look = looks::load(args.stadium.value_or("england"));
    renderer.remastered = args.look == zvk_settings::Look::Remastered;
    stadium::apply_env(renderer.look, std::cerr);

    const Cast cast = cast_of(vfs, args.stadium, teams);
    auto loaded = Cutscene::load(gpu, renderer, vfs, name, teams, cast);
    if (!loaded) fail(loaded.error());
    Cutscene& cs = *loaded;
    // Problems noted while loading do not stop the run; the picture is made with what did load.
    for (const std::string& problem : cs.problems) fmt::print(stderr, "  note: {}\n", problem);
    fmt::print(stderr, "{}: {} characters, {} shots, {} s of clip ({} s played), {} events\n", name, cs.actors.size(),
               cs.shots.size(), zvk_core::fixed(cs.length, 2), zvk_core::fixed(cs.played_length(), 2),
               cs.events.size());

    // Needs only the loaded cutscene, not its placement or scenery, and a failure in here does not
    // keep the picture from being made.
    if (const auto wav = env("ZVK_CS_WAV")) write_sound(vfs, cs, teams, std::string(*wav));

    std::vector<zvk_render::GpuModel> scenery;
    if (args.stadium) scenery = backdrop(gpu, renderer, vfs, cs, *args.stadium);

    const Anchor anchor = placement(first_motion(cs), name, env_team(env("ZVK_CS_TEAM")), env_point(env("ZVK_CS_AT")),
                                    env_point(env("ZVK_CS_GOAL")));
    // This call also poses the actors for args.time, so it has to come before target.render. Only
    // a cutscene without shots falls back on the default camera.
    const zvk_render::Camera camera = cs.frame(gpu, renderer, cs.anchor(anchor), args.time).value_or(default_camera());
    // One list, which is empty when no stadium was asked for.
    const std::span<zvk_render::GpuModel> lists[] = {scenery};
    stadium::animate(gpu, renderer, lists, args.time);

    // Holds pointers into cs.actors and scenery, so neither may grow or be moved until the render
    // is done.
    std::vector<const zvk_render::GpuModel*> models;
    for (const Actor& actor : cs.actors) models.push_back(&actor.model);
    for (const auto& model : scenery) models.push_back(&model);
    const auto target = zvk_render::Offscreen::create(gpu.device, args.size.width, args.size.height);
    target.render(gpu, renderer, camera, models);
    auto rgba = target.read_rgba(gpu);
    if (!rgba) fail(rgba.error());

    // Tested only after the render, so a run without --out has already written its WAV file when
    // it stops here.
    if (!args.out) fail(std::string_view("cutscene needs --out FILE.png"));
    if (auto written = fe::write_png(*args.out, args.size.width, args.size.height, std::move(*rgba)); !written)
        fail(written.error());
    fmt::print(stderr, "camera at {} towards {}; wrote {}\n", zvk_core::debug_list(std::span<const float>(camera.eye)),
               zvk_core::debug_list(std::span<const float>(camera.target)), *args.out);
}

}  // namespace zvk_game::cutscene
