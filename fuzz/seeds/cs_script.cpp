#include "fuzz/seeds/seeds.hpp"
#include "testing/match_texts.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_cs_script() {
    const std::vector<zvk_testing::CsBlock> script = {
        {"cutscene", "Intro", {{"FADE_OUT_SECS", "1.5"}, {"crowdbox", "\" box # 1 \""}}},
        {"CHARACTER", "Keeper", {{"MODEL_NAME", "keeper.fsh"}, {"stra\xDF" "e", "x"}, {"MODEL_NAME", "again"}}},
    };
    std::vector<Seed> out;
    out.push_back(seed_text("blocks", zvk_testing::write_cs_script(script)));
    out.push_back(seed_text("cr", zvk_testing::write_cs_script(script, "\r")));
    out.push_back(seed_text("unclosed", "<a NAME=\"x\">{ K = v\n<b NAME=\"y\">{\n"));
    return out;
}

}  // namespace zvk_fuzz
