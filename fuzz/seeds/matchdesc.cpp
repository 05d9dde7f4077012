/*
 * Makes three match descriptions, two through the test writer and one by hand with its block left
 * open.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/match_texts.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_matchdesc() {
    const std::string challenge = zvk_testing::write_matchdesc({
        {"MATCH_DESCRIPTION", {{"matchtype", "challenge"}, {"matchsubtype", "+3"}}},
        {"player", {{"type", "eSeeker"}, {"team", "1"}, {"subtypeindex", "2"}}},
        {"ball", {{"type", "eLobbet"}}},
    });
    std::vector<Seed> out;
    out.push_back(seed_text("challenge", challenge));
    // 256 is one more than a byte holds, so narrowing it to 8 bits gives 0.
    out.push_back(seed_text("crlf", zvk_testing::write_matchdesc({{"player", {{"team", "256"}}}}, "\r\n")));
    out.push_back(seed_text("unterminated", "<a>\n{\nk = v\n"));
    return out;
}

}  // namespace zvk_fuzz
