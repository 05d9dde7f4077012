/*
 * Builds three script seeds: the same two blocks with the default line ends and with a bare CR,
 * and a text whose blocks are never closed.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/match_texts.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_cs_script() {
    // The literal is split after \xDF because the e that follows would otherwise be read as one
    // more hex digit.
    const std::vector<zvk_testing::CsBlock> script = {
        {"cutscene", "Intro", {{"FADE_OUT_SECS", "1.5"}, {"crowdbox", "\" box # 1 \""}}},
        {"CHARACTER", "Keeper", {{"MODEL_NAME", "keeper.fsh"}, {"stra\xDF" "e", "x"}, {"MODEL_NAME", "again"}}},
    };
    return text_seeds({{"blocks", zvk_testing::write_cs_script(script)},
                       {"cr", zvk_testing::write_cs_script(script, "\r")},
                       {"unclosed", "<a NAME=\"x\">{ K = v\n<b NAME=\"y\">{\n"}});
}

}  // namespace zvk_fuzz
