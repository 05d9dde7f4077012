/*
 * Gives rule lists written by rules_text, then two texts typed by hand.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_packs/save_rules.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_save_rules() {
    namespace rec = zvk_packs;
    std::vector<Seed> out;
    // The last list has the id a twice, under versions 1 and 2, and an id with quotes in it.
    const std::vector<std::pair<std::string, rec::Rules>> lists = {
        {"empty.ron", {}},
        {"one.ron", {{"local.test-rules", "1.2.0"}}},
        {"two_versions.ron", {{"a", "1"}, {"a", "2"}, {"b.c \"q\"", "0.1.0-beta+7"}}},
    };
    // value() needs rules_text to succeed, so a list added above must be one it can write.
    for (const auto& [name, rules] : lists) out.push_back(seed_text(name, rec::rules_text(rules).value()));
    out.push_back(seed_text("unnamed.ron", "(rules: [(\"x\", \"1\")])"));
    out.push_back(seed_text("no_field.ron", "SaveRules()"));
    return out;
}

}  // namespace zvk_fuzz
