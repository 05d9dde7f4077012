/*
 * Steps the arena's view of a match and keeps it as a pair, the previous view and the current one,
 * so that a frame can blend between them. step_camera picks the team to follow, and step_view asks
 * the match camera or, during a race, the seeker camera for a new view. That view passes through
 * shots before shift stores it. A split screen repeats this for team 1 with cameras and a pair of
 * its own.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/arena/arena.hpp"

namespace zvk_game::arena {
namespace {

using zvk_game::matchcam::View;

// ZVK_CAM_TEAM as an unsigned decimal (a leading "+" allowed), counting
// only as 0 or 1.
std::optional<std::size_t> cam_team() {
    const char* raw = std::getenv("ZVK_CAM_TEAM");
    if (!raw) return std::nullopt;
    std::string_view text = raw;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "1x" and "1 " are refused, as are 2 and numbers too large
    // for 32 bits; "+1" gives 1.
    if (ec != std::errc{} || end != text.data() + text.size() || value > 1) return std::nullopt;
    return value;
}

template <class V>
std::string list3(const V& v) {
    return zvk_core::debug_list(v);
}
std::string list3(const zvk_game::matchcam::Vec3& v) {
    return zvk_core::debug_list(std::array<float, 3>{v.x, v.y, v.z});
}

zvk_game::matchcam::Vec3 to_camera_vec(const Vec3d& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

void shift(std::optional<Arena::ViewPair>& views, const View& shown) {
    // The first view fills both halves of the pair, so there is no blend from an empty view.
    const View previous = views ? views->current : shown;
    views = Arena::ViewPair{previous, shown};
}

}  // namespace

View step_view(const zvk_sim::world::Match& match, std::size_t team, std::size_t seeker_team,
               zvk_game::matchcam::MatchCamera& camera, std::optional<zvk_game::seekercam::SeekerCam>& seeker,
               const std::optional<Arena::ViewPair>& views, const SeekerTicks& ticks) {
    if (!match.race) {
        seeker.reset();
        auto in = zvk_game::matchcam::Inputs::of(match, team);
        if (!in) return views ? views->current : View{};
        return camera.step(*in);
    }
    const std::size_t s = seeker_team > 1 ? 1 : seeker_team;
    const auto& racer = match.race->seekers[s];
    // The intro holds the last shown view and drops the seeker camera, so the first step
    // afterwards builds a new one from the held view's fov.
    if (racer.intro > 0 && views) {
        seeker.reset();
        return views->current;
    }
    if (!seeker) seeker.emplace(views ? views->current.fov : 70.0f);
    zvk_game::seekercam::Inputs in;
    const auto since = [&](const std::optional<std::uint32_t>& at) {
        // A tick at or after match.tick counts as 0, because the unsigned subtraction would wrap.
        // A hit at 90 seen at tick 100 gives 10.
        return at && match.tick > *at ? match.tick - *at : 0u;
    };
    in.hit = ticks.hit[s].has_value();
    in.hit_ticks = since(ticks.hit[s]);
    in.barge = ticks.barge[s].has_value();
    in.barge_ticks = since(ticks.barge[s]);
    in.pos = to_camera_vec(racer.pos);
    in.vel = to_camera_vec(racer.vel);
    in.heading = to_camera_vec(racer.heading);
    in.speed = static_cast<float>(
        std::sqrt(racer.vel[0] * racer.vel[0] + racer.vel[1] * racer.vel[1] + racer.vel[2] * racer.vel[2]));
    in.tick = match.tick;
    in.boosting = racer.boosting;
    in.human = match.teams[s].human;
    in.main = s == 0 || match.teams[s].human;
    const View view = seeker->step(in);
    if (std::getenv("ZVK_CAM_DEBUG"))
        std::cerr << fmt::format("seeker view {}: seeker {} vel {} heading {} whisket {} eye {} dir {} up {} fov {}\n", s,
                                 list3(racer.pos), list3(racer.vel), list3(racer.heading),
                                 list3(match.race->whisket.pos), list3(view.eye), list3(view.dir), list3(view.up),
                                 zvk_core::display(view.fov));
    return view;
}

void Arena::step_camera(const zvk_sim::world::Match& match) {
    if (hold && views) {
        // With both halves equal, frames drawn while hold is set no longer move between two
        // different views.
        views->previous = views->current;
        if (split && split->views) split->views->previous = split->views->current;
        return;
    }
    const bool h0 = match.teams[0].human, h1 = match.teams[1].human;
    const bool split_on = h0 && h1 && !view_team;
    const auto override_team = cam_team();
    const bool chosen = h0 || h1 || view_team;
    const std::size_t human_team = view_team ? *view_team : h0 ? 0 : 1;
    // The order matters: a split screen wins over ZVK_CAM_TEAM, which wins over the human or
    // chosen team. With none of these the view follows the holder's team, and with no holder
    // camera_team keeps its last value.
    if (split_on)
        camera_team = 0;
    else if (override_team)
        camera_team = *override_team;
    else if (chosen)
        camera_team = human_team;
    else if (match.holder && *match.holder < match.players.size())
        camera_team = match.players[*match.holder].team;
    const std::size_t seeker_team = chosen && !split_on ? human_team : 0;

    const SeekerTicks ticks{hit_ticks, barge_ticks};
    const View live = step_view(match, camera_team, seeker_team, camera, seeker, views, ticks);
    // Taken from live and not from what shots returns, so control_dir follows the stepped camera
    // even if another view is shown.
    control_dir = live.dir;
    shift(views, shots.view(match, camera_team, live));

    if (!split_on) {
        // Dropping the split discards its cameras and its pair, so a later split screen starts
        // afresh.
        split.reset();
        return;
    }
    if (!split) split.emplace();
    const View second = step_view(match, 1, 1, split->camera, split->seeker, split->views, ticks);
    shift(split->views, shots.view(match, 1, second));
}

}  // namespace zvk_game::arena
