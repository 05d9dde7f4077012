/*
 * Builds three animation set seeds, each the bytes of a set joined with those of a streamed file.
 * Only the streamed seed fills the second part; the keyed and version 3 seeds leave it empty and
 * share one animation.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/fas_writer.hpp"
#include "testing/sfa_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fas() {
    namespace wf = zvk_testing::fas;
    wf::Set set;
    wf::Anim a;
    a.name = "dive";
    a.end_frame = 40;
    a.fps = 30;
    a.masks = {wf::Mask{33, {1, 2}, 0}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, wf::Mask{1, {1}, 0}};
    // This track has two values and two key numbers, 0 and 20, both below the end frame of 40; the
    // tracks in the next two codecs have one of each.
    a.codecs[0].keyed = {{3, {{100, 0, 0}, {0, 50, 0}}, {0, 20}, false}};
    a.codecs[1].keyed = {{1, {{1, 2, 3}}, {0}, true}};
    a.codecs[2].keyed = {{4, {{10, 10, 10}}, {0}, false}};
    a.morphs = {{2, {{1, {64, 32}, {0, 5}, 0}}}};
    a.vis = {{3, {4, 8}}};
    a.bounds = {-1, -1, -1, 1, 1, 1};
    // A default animation comes first, so the filled one is not at index 0.
    set.anims = {wf::Anim{}, a};

    wf::Set streamed;
    wf::Anim s;
    s.end_frame = 2;
    s.codecs[0].tag = wf::kStreamed3;
    s.codecs[0].streamed = {{0, 1, {}}, {1, 0, {1, 2, 3}}};
    s.streamed_morphs = true;
    s.morphs = {{0, {{1, {}, {}, 1}}}};
    streamed.anims = {s};
    const auto sfa = zvk_testing::sfa::write({2, {{{0.5f, 0, 0}, {1, 0, 0}}}});

    wf::Set old;
    old.version = 3;
    old.name = "old";
    old.anims = {a};

    std::vector<Seed> out;
    out.push_back(seed("keyed", join(wf::write(set), {})));
    out.push_back(seed("streamed", join(wf::write(streamed), sfa)));
    out.push_back(seed("version3", join(wf::write(old), {})));
    return out;
}

}  // namespace zvk_fuzz
