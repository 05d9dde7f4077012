/*
 * Copies one anim of a parsed set, or the whole set in order, into self-contained clips. Both
 * public calls go through one helper, which gathers masks, channels, morph tracks and visibility
 * tracks and charges the expanding steps to the budget it is handed. The first step that fails
 * ends the call with its error, and no partial clip or list is returned.
 */
#include "zvk_anim/clip.hpp"

#include <fmt/format.h>

namespace zvk_anim {

namespace fas = zvk_formats::fas;
using zvk_formats::util::Budget;
using zvk_formats::util::Error;
using zvk_formats::util::fail;
using zvk_formats::util::Result;

namespace {

Result<Clip> decode_within(const fas::Fas& set, std::size_t index, const fas::Sfa* streamed, Budget& budget) {
    // Positions run from 0 to the size minus 1, so an empty set rejects even 0.
    if (index >= set.anims.size()) return fail(Error::msg(fmt::format("anim {} out of range", index)));
    const fas::Anim& anim = set.anims[index];
    Clip clip;
    for (std::size_t i = 0; i < clip.masks.size(); ++i) {
        // An anim may hold fewer masks than the clip's six; the places left over stay empty.
        if (i < anim.masks.size() && anim.masks[i]) clip.masks[i] = anim.masks[i]->words;
    }
    clip.name = anim.name ? *anim.name : fmt::format("anim{}", index);
    // The order is the kind number passed to channels: 0 for rotation, 1 for translation, 2 for
    // scale.
    std::vector<fas::Channel>* kinds[] = {&clip.rotations, &clip.translations, &clip.scales};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        auto channels = set.channels(anim, kind, streamed, budget);
        if (!channels) return fail(channels.error());
        *kinds[kind] = std::move(*channels);
    }
    auto morphs = set.morph_tracks(anim, streamed, budget);
    if (!morphs) return fail(morphs.error());
    clip.morph_tracks = std::move(*morphs);
    auto vis = set.vis_tracks(anim, budget);
    if (!vis) return fail(vis.error());
    clip.vis_tracks = std::move(*vis);
    if (anim.bounds) clip.bounds = *anim.bounds;
    clip.end_frame = anim.end_frame;
    clip.fps = anim.fps;
    return clip;
}

}  // namespace

Result<Clip> Clip::decode(const fas::Fas& set, std::size_t index, const fas::Sfa* streamed) {
    Budget budget = set.decode_budget(streamed);
    return decode_within(set, index, streamed, budget);
}

Result<std::vector<Clip>> Clip::decode_all(const fas::Fas& set, const fas::Sfa* streamed) {
    // One budget for the whole set: anims may share their channel data.
    Budget budget = set.decode_budget(streamed);
    std::vector<Clip> clips;
    for (std::size_t i = 0; i < set.anims.size(); ++i) {
        auto clip = decode_within(set, i, streamed, budget);
        if (!clip) return fail(clip.error());
        clips.push_back(std::move(*clip));
    }
    return clips;
}

}  // namespace zvk_anim
