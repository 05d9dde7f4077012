/*
 * Makes three match lines: one from the library's writer, one with a struct name and an extra
 * field, and one that stops after the stadium.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_packs/match_record.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_match_record() {
    // The quotation mark inside the second team needs escaping.
    const zvk_packs::MatchRecord record{
        "2024-05-01 12:00:00", "england", {"england", "fra\"nce"}, {7, -3}, "skyhp", {{"a.b", "1.0.0"}}};
    std::vector<Seed> out;
    out.push_back(seed_text("line.ron", zvk_packs::match_line(record).value()));
    out.push_back(seed_text("named.ron", "Match(when: \"x\", stadium: \"s\", teams: (\"a\", \"b\"), score: (1, 2), "
                                         "kind: \"SKYHP\", rules: [], extra: 5)"));
    out.push_back(seed_text("missing.ron", "(when: \"x\", stadium: \"s\")"));
    return out;
}

}  // namespace zvk_fuzz
