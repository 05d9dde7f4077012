// One drawn frame of the match effects: an update and the quads of one view
// with 4,000 live particles, 20 trails of 60 points and 30 geoms. Both run
// every drawn frame (the quads twice with a second view): goal under 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "zvk_game/fx/fx.hpp"

namespace {

using namespace zvk_game::fx;

// Times an effects update followed by the building of one view's quads, with players circling so
// that the effects keep moving. frame_fx sets up the effect definitions and actors_at computes the
// actors for a given time. A warm-up fills the particles and trails before timing starts. The
// clock must advance by the same step that update receives, in the warm-up as in the timed loop.
constexpr float kFrame = 1.0f / 60;
// The effect counts scale with this number: 2 trails and 3 geoms for each of 10 players make the
// 20 trails and 30 geoms.
constexpr std::uint32_t kPlayers = 10;

Material material(const std::string& map) {
    Material m;
    m.stages.emplace_back();
    m.stages.back().map = map;
    m.stages.back().alpha_wave = {true, 0, 0.5f, 0.5f, 0, 1};
    m.stages.back().rotate = 30;
    return m;
}

Pattern players() { return Pattern{Pattern::Kind::Actor, {}, {}, {}}; }

Fx frame_fx() {
    Fx fx;
    fx.folders = {"a", "b", "c", "d", "e", "f"};
    // Eight textures cover the materials below: 0 to 2 for the geoms, 3 for both trails and 4 to 7
    // for the descriptors. The keys are lower case while the materials write "Tex".
    for (int i = 0; i < 8; ++i) fx.textures.emplace("tex" + std::to_string(i), (std::uint64_t{1} << 61) + i);
    for (int i = 0; i < 3; ++i) {
        Geom g;
        g.locator_parent = players();
        g.trigger_node = "ALWAYS_ON";
        g.material = material("Tex" + std::to_string(i));
        g.width = {1, 2, 3};
        g.height = {1, 2, 3};
        g.flag_camera_face = i == 0;
        fx.geoms.push_back(g);
    }
    for (int i = 0; i < 2; ++i) {
        Trail t;
        t.locator_parent = players();
        t.trigger_node = "ALWAYS_ON";
        t.material = material("Tex3");
        t.width_start = 0.5f;
        t.width_end = 0.1f;
        // The half frame keeps the limit away from whole-frame ages, where rounding could tip a
        // point either way: ages of 0 to 59 frames lie below 59.5.
        t.life = 59.5f * kFrame;  // 60 points at 60 frames a second
        t.alpha_fadeout = 0.5f;
        t.pos = {0, float(i), -1};
        fx.trails.push_back(t);
    }
    for (int i = 0; i < 4; ++i) {
        Descriptor d;
        d.locator_parent = players();
        d.trigger_node = "ALWAYS_ON";
        d.material = material("Tex" + std::to_string(4 + i));
        d.rgba = {1, 1, 1, 1};
        Behaviour& b = d.behaviour;
        b.emission_rate = {240, 20};
        b.life = {3, 0.5f};
        b.vel = {{0, 1, 0}, {1, 1, 1}};
        b.size = {0.5f, 0.1f};
        b.size_vel = {0.2f, 0.1f};
        b.do_rotate = true;
        b.rot_vel = {90, 30};
        b.alpha_fadein = 0.1f;
        b.alpha_fadeout = 0.3f;
        d.dynamic_placement_flag = i % 2 == 0;
        fx.descriptors.push_back(d);
    }
    return fx;
}

std::vector<ActorState> actors_at(float time) {
    std::vector<ActorState> list;
    for (std::uint32_t i = 0; i < kPlayers; ++i) {
        ActorState s;
        s.actor = Actor::player(i);
        s.name = "CHASER1";
        s.team = i % 2;
        const float a = time + float(i);
        s.position = {20 * std::cos(a), 5, 20 * std::sin(a)};
        // This is the derivative of the position above, a steady speed of 20 along the circle, so
        // velocity and movement agree from frame to frame.
        s.velocity = {-20 * std::sin(a), 0, 20 * std::cos(a)};
        s.facing = s.velocity;
        list.push_back(s);
    }
    // The hoops and the world keep their default position and velocity; with the players they make
    // 17 actors.
    for (std::uint32_t h = 0; h < 6; ++h) {
        ActorState s;
        s.actor = Actor::hoop(h);
        list.push_back(s);
    }
    ActorState world;
    world.actor = Actor::of(Actor::Kind::World);
    list.push_back(world);
    return list;
}

void BM_EffectsFrame(benchmark::State& state) {
    Fx fx = frame_fx();
    float time = 0;
    // 240 frames are 4 seconds, longer than the base particle life of 3 and the trail life of
    // about 0.99, so timing starts with old particles already expiring.
    for (int i = 0; i < 240; ++i) fx.update(actors_at(time += kFrame), kFrame);
    zvk_render::Camera camera;
    camera.eye = {0, 30, -60};
    std::size_t quads = 0;
    for (auto _ : state) {
        // One list serves both calls, so the quads are built for the same moment as the update.
        const std::vector<ActorState> actors = actors_at(time += kFrame);
        fx.update(actors, kFrame);
        const auto list = fx.quads(camera, actors);
        quads = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    std::size_t points = 0;
    for (const auto& [key, list] : fx.trail_points) points += list.size();
    state.counters["particles"] = double(fx.particles.size());
    state.counters["trail_lists"] = double(fx.trail_points.size());
    state.counters["trail_points"] = double(points);
    state.counters["quads"] = double(quads);
    state.SetLabel("goal: update + quads of one view under 1 ms per frame");
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
