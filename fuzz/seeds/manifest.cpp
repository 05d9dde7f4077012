/*
 * Makes two manifest texts, one from the library's own type and writer, one from a test helper
 * with fields given by name.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/pack_writer.hpp"
#include "zvk_packs/manifest.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_manifest() {
    auto m = zvk_packs::Manifest::make("studio.stadium", "New stadium");
    m.authors = {"A", "B"};
    m.source = "https://example.org/pack";
    m.declaration = zvk_packs::Declaration{true, false, "CC-BY-4.0", "me"};
    std::vector<Seed> out;
    out.push_back(seed_text("made", m.to_text()));
    // The version conditions use two spellings, >=0.1 and ^1.
    out.push_back(seed_text("test_pack", zvk_testing::pack_ron({.id = "a.b", .kind = "Gameplay", .engine = ">=0.1",
                                                                .requires_ = {"c.d ^1"}, .conflicts = {"e.f"}})));
    return out;
}

}  // namespace zvk_fuzz
