/*
 * Gives two submission bodies from the testing helper, a collection body typed by hand, and a text
 * of bare brackets.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/store/submission_body.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_store_body() {
    std::vector<Seed> out;
    out.push_back(seed_text("submission", zvk_testing::submission_body({}).dump()));
    auto local = zvk_testing::submission_body({.id = "a.b", .kind = "Gameplay", .url = "http://127.0.0.1:9/p.zvkpack"});
    // Added to the finished JSON value, so it must come before the dump.
    local["screenshots"] = {"https://x/a.png"};
    out.push_back(seed_text("loopback_gameplay", local.dump()));
    out.push_back(seed_text("collection", R"({"description":"","items":[{"enabled":true,"listing":3}],"name":"n"})"));
    // Seventy brackets open and none close, so the text nests deeply and never becomes valid JSON.
    out.push_back(seed_text("deep", std::string(70, '[')));
    return out;
}

}  // namespace zvk_fuzz
