/*
 * Builds two seeds, each a script's text joined with the bytes of a trigger file. The first takes
 * both halves from the tests' own cutscene, the second pairs a placing block with triggers whose
 * names carry unusual rates.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/btf_writer.hpp"
#include "testing/cutscene_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_cutscene() {
    namespace w = zvk_testing::cutscene;
    const w::Folder testcs = w::testcs();
    const std::string script = zvk_testing::write_cs_script(testcs.script);
    const std::vector<std::uint8_t> script_bytes(script.begin(), script.end());
    std::vector<Seed> out;
    // Only the first trigger file is used, so the test folder must keep at least one.
    out.push_back(seed("testcs", join(script_bytes, zvk_testing::btf::write(testcs.triggers[0].second))));

    zvk_testing::btf::Btf odd;
    // Rates of 0, -1 and nan stand beside an ordinary 0.5, which goes on at 2 and 4 and off at 3
    // and 5.
    odd.lists = {w::triggers("clip", {{"ON_CS_SLOWMO_0", {1}},
                                      {"ON_CS_SLOWMO_-1", {1}},
                                      {"ON_CS_SLOWMO_nan", {1}},
                                      {"ON_CS_SLOWMO_0.5", {2, 4}},
                                      {"OFF_CS_SLOWMO_0.5", {3, 5}},
                                      {"CS_CAM_LENS_0", {0}},
                                      {"CS_CAM_CUT", {2}},
                                      {"ON_AUDIO_X", {0, 6}}})};
    // The values include a list with an empty middle item, an index with a plus sign and a time of
    // nan.
    const std::string placing = zvk_testing::write_cs_script(
        {{"CUTSCENE", "p",
          {{"EVENT_FRAME_OFFSET", "0,,5"}, {"REPOSITION_OFFSET", "1 2 3"}, {"HEIGHT_RELATIVE_TO_GOAL_IDX", "+2"},
           {"REORIENT_ANGLES", "0 90 0"}, {"FADE_IN_INITIAL_SECS", "nan"}, {"FADE_OUT_SECS", "1"}}}});
    out.push_back(seed("odd_rates", join(std::vector<std::uint8_t>(placing.begin(), placing.end()), zvk_testing::btf::write(odd))));
    return out;
}

}  // namespace zvk_fuzz
