/*
 * Builds two folder seeds, each a small tree of an animation set, its skeleton and the text file
 * with the set's settings. The first set is streamed, so its tree also holds a .sfa file that the
 * text file points to by path. The second set is keyed and its tree has no .sfa file.
 */
#include "fuzz/seeds/seeds.hpp"
#include "fuzz/seeds/skl_bones.hpp"
#include "testing/fas_writer.hpp"
#include "testing/sfa_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_anim_stream() {
    namespace wf = zvk_testing::fas;
    wf::Set streamed;
    wf::Anim s;
    s.end_frame = 2;
    // The streamed tag goes with the streamed track data on the next line; the keyed set below
    // leaves the tag at its default.
    s.codecs[0].tag = wf::kStreamed3;
    s.codecs[0].streamed = {{0, 1, {}}, {1, 0, {1, 2, 3}}};
    streamed.anims = {s};
    wf::Set keyed;
    wf::Anim k;
    k.end_frame = 4;
    k.codecs[0].keyed = {{1, {{1, 2, 3}}, {0}, false}};
    keyed.anims = {k};
    std::vector<Seed> out;
    // The path in the text file and the path of the .sfa entry must stay the same, or the set's
    // setting would lead to no file in the tree.
    out.push_back(Seed{"streamed", folder({{"root/csmodels/ballbox/ballbox_cutscenes.fas", wf::write(streamed)},
                                           text_file("root/csmodels/ballbox/ballbox.txt",
                                                     "# set\nSTREAMING_ANIMS_FILE =\t\"root/cs/box.sfa\"\n"),
                                           {"root/cs/box.sfa", zvk_testing::sfa::write({2, {{{0.5f, 0, 0}, {1, 0, 0}}}})},
                                           {"root/csmodels/ballbox/ballbox_cutscenes.skl",
                                            zvk_testing::skl::write(skl_bones(2))}})});
    // The skeleton is under root/Anims and the set under root/anims, so the two paths differ in
    // case.
    out.push_back(Seed{"common_skeleton", folder({{"root/anims/player/run_sma.fas", wf::write(keyed)},
                                                  {"root/Anims/sma_common.skl", zvk_testing::skl::write(skl_bones(3))},
                                                  text_file("root/anims/player/player.txt", "STREAMING_ANIMS_FILE = \"\"")})});
    return out;
}

}  // namespace zvk_fuzz
