/*
 * Prints a loaded cutscene as indented text: log_summary walks its shots, actors, slow-motion
 * segments and events, and log_morph sets one actor's morph tracks beside the meshes that have
 * morphs. Both only read what they are given and write to the FILE the caller passes. Positions
 * come from actor_position, which poses the whole rig anew on each call and knows nothing of the
 * placement that pose_of applies, so they are in the cutscene's own space.
 */
#include "zvk_game/cutscene/log.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zvk_core/text.hpp"

namespace zvk_game::cutscene {
namespace {

// Rounds to hundredths, so 1.23456 prints as 1.23.
std::string position_text(const Vec3& p) {
    const auto r = [](double v) { return std::round(v * 100) / 100; };
    return fmt::format("[{}, {}, {}]", r(p[0]), r(p[1]), r(p[2]));
}

}  // namespace

Vec3 actor_position(const Actor& actor, double frame) {
    const std::size_t bones = actor.rig.bones.size();
    if (bones == 0) return {};
    // A node past the end is held to the last bone: in a rig of 5 bones, node 9 reads bone 4. The
    // empty rig must be gone by here, since bones - 1 would wrap round.
    const std::size_t bone = actor.follows_node ? std::min(actor.node, bones - 1) : (bones > 1 ? 1 : 0);
    const auto world = actor.rig.world_pose(actor.rig.local_pose(&actor.clip, frame));
    return {world[bone][12], world[bone][13], world[bone][14]};
}

void log_summary(std::FILE* out, const Cutscene& cs, bool paths) {
    for (const Shot& shot : cs.shots)
        fmt::print(out, "  shot {} from {:.2f} s, {} mm, {} frames at {} fps\n", shot.clip.name, shot.cut, shot.lens_mm,
                   shot.clip.end_frame, shot.clip.fps);
    for (const Actor& actor : cs.actors) {
        const double last = actor.clip.end_frame;
        fmt::print(out, "  actor {} {} frames at {} fps, {} to {}\n", actor.name, actor.clip.end_frame, actor.clip.fps,
                   position_text(actor_position(actor, 0)), position_text(actor_position(actor, last)));
        if (paths && zvk_core::eq_ignore_ascii_case(actor.name, "lobbet")) {
            std::vector<std::string> steps;
            // Goes by nines from frame 0, so a clip that ends at frame 20 lists 0, 9 and 18, and
            // its end position shows only in the actor's line.
            for (std::uint64_t f = 0; f <= actor.clip.end_frame; f += 9)
                steps.push_back(fmt::format("{}: {}", f, position_text(actor_position(actor, double(f)))));
            fmt::print(out, "    {}\n", fmt::join(steps, " "));
        }
    }
    for (const Segment& s : cs.slow_motion)
        fmt::print(out, "  slow motion {:.2f}-{:.2f} s at {}\n", s.start, s.end, s.rate);
    for (const CsEvent& e : cs.events) fmt::print(out, "  event {:.2f} s {} {}\n", e.time, e.actor, e.name);
}

void log_morph(std::FILE* out, const Actor& actor, const zvk_assets::model::Model& model,
               const zvk_formats::skl::Skeleton& set_skeleton) {
    std::vector<std::string> tracks;
    for (const auto& track : actor.clip.morph_tracks) {
        // A group outside the set's skeleton still gets its line, with "?" for the bone.
        const std::string bone = track.group < set_skeleton.bones.size() ? set_skeleton.bones[track.group].name : "?";
        std::string text = fmt::format("\"{}#{}:{}\"", bone, track.group, track.target);
        // Only neighbouring repeats are dropped: tracks A, A, B, A print as A, B, A.
        if (tracks.empty() || tracks.back() != text) tracks.push_back(std::move(text));
    }
    fmt::print(out, "  morph {}: channels {}; tracks [{}]\n", actor.name, model.morph_channels(),
               fmt::join(tracks, ", "));
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const auto& mesh = model.meshes[m];
        if (mesh.morphs.empty()) continue;
        std::vector<std::uint16_t> channels;
        // A set, so a bone that carries many moved vertices is named once, and the names come out
        // sorted.
        std::set<std::string> bones;
        for (const auto& [channel, deltas] : mesh.morphs) {
            channels.push_back(channel);
            for (const auto& d : deltas) {
                if (!mesh.joints || d.vertex >= mesh.joints->size() || !model.skeleton) continue;
                const auto joint = (*mesh.joints)[d.vertex];
                if (joint < model.skeleton->skeleton.bones.size()) bones.insert(model.skeleton->skeleton.bones[joint].name);
            }
        }
        std::vector<std::string> quoted;
        for (const auto& b : bones) quoted.push_back(fmt::format("\"{}\"", b));
        fmt::print(out, "    mesh {} level {}: {} on [{}]\n", m, mesh.child, channels, fmt::join(quoted, ", "));
    }
}

}  // namespace zvk_game::cutscene
