/*
 * Checks how load-set paths and data-store values become a match description. A helper builds a
 * flow holding four load sets and stores their numbers under the names that the code looks up, so
 * each case runs the whole way from name to finished field. The remaining tests cover the bare
 * defaults, the masking of the skill value and the two path helpers on their own.
 */
#include "zvk_game/fematch/spec.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/datastore_values.hpp"
#include "zvk_game/audio/router.hpp"

namespace {

using zvk_formats::flow::LoadSet;
using zvk_frontend::session::Flow;
using zvk_game::fematch::spec;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A flow whose data store names load sets 1 to 4 for the stadium, the two
// teams and the description, each set holding the given entries.
std::unique_ptr<Flow> flow_with(const Entries& stadium, const Entries& team1 = {}, const Entries& team2 = {},
                                const Entries& desc = {}) {
    auto flow = std::make_unique<Flow>();
    const std::pair<const char*, const Entries*> sets[] = {
        {"StadiumLoadSet", &stadium}, {"Team1LoadSet", &team1}, {"Team2LoadSet", &team2}, {"MatchDescLoadSet", &desc}};
    // Numbering starts at 1 because 0 is what an absent value is read as.
    std::uint32_t slot = 1;
    for (const auto& [name, entries] : sets) {
        // The same number goes into the set and into the data store below, which ties the name to
        // this set.
        flow->load_sets.push_back(LoadSet{fmt::format("set{}", slot), *entries, slot, 0});
        EXPECT_TRUE(zvk_testing::datastore::put(flow->host, flow->vm, name, slot));
        ++slot;
    }
    return flow;
}

TEST(FeMatchSpec, WithoutLoadSetsTheDefaultMatch) {
    // Nothing is stored and there are no load sets, so every lookup misses and each field shows
    // its fallback.
    const Flow flow;
    const auto s = spec(flow);
    EXPECT_EQ(s.stadium, "england");
    EXPECT_EQ(s.hoops, "hoopnorm");
    EXPECT_EQ(s.teams, (std::array<std::string, 2>{"england", "france"}));
    EXPECT_EQ(s.skill, 0u);
    EXPECT_EQ(s.music, zvk_game::audio::match_score("england"));
    EXPECT_EQ(s.sounds, std::nullopt);
    EXPECT_EQ(s.desc, "skyhp");
}

TEST(FeMatchSpec, FieldsFromTheLoadSets) {
    // One row holds the four entry lists and then the fields expected from them; the first member
    // labels the row when a check fails.
    struct Case {
        const char* what;
        Entries stadium, team1, team2, desc;
        std::string place, hoops, music;
        std::optional<std::string> sounds;
        std::array<std::string, 2> teams;
        std::string match;
    };
    // Asked of the router instead of written out, so the rows follow whatever score it gives for
    // the default stadium.
    const std::string default_music = zvk_game::audio::match_score("england");
    // The first row puts the hoop folder ahead of the stadium folder to show that order does not
    // mix the two up. In the second, "nogfx" has no back slash before "gfx" and is ignored. In the
    // last, "teams" alone leaves the default while "TEAMS\Spain\" still gives "spain".
    const Case cases[] = {
        {"every field named",
         {{"Stad", "Stadiums\\HoopJap\\GFX"}, {"Stad", "Stadiums\\Japan\\gfx"}, {"MUSIC", "Audio\\Music\\Jap"},
          {"Audio", "Audio\\Stadium\\Japan"}},
         {{"Team", "Teams\\Japan\\Gfx"}},
         {{"x", "kit"}, {"Team", "teams\\Vask"}},
         {{"MatchDesc", "Match\\CPass"}},
         "japan", "hoopjap", "Jap", "Audio/Stadium/Japan", {"japan", "vask"}, "cpass"},
        {"only hoop folders: the default stadium, the first hoop word",
         {{"s", "a\\hoopone\\gfx"}, {"s", "a\\hooptwo\\gfx"}, {"s", "nogfx"}},
         {}, {}, {},
         "england", "hoopone", default_music, std::nullopt, {"england", "france"}, "skyhp"},
        {"a music folder ending in a back slash names empty music",
         {{"music", "Audio\\Music\\"}}, {}, {}, {},
         "england", "hoopnorm", "", std::nullopt, {"england", "france"}, "skyhp"},
        {"stadium sounds need the word as written; the team pair needs its second word",
         {{"audio", "Audio\\STADIUM\\Japan"}, {"audio", "Audio\\Stadium\\Bulgaria"}},
         {{"t", "teams"}}, {{"t", "TEAMS\\Spain\\"}}, {{"MatchDesc", "nodesc"}},
         "england", "hoopnorm", default_music, "Audio/Stadium/Bulgaria", {"england", "spain"}, "skyhp"},
    };
    for (const Case& c : cases) {
        auto flow = flow_with(c.stadium, c.team1, c.team2, c.desc);
        const auto s = spec(*flow);
        EXPECT_EQ(s.stadium, c.place) << c.what;
        EXPECT_EQ(s.hoops, c.hoops) << c.what;
        EXPECT_EQ(s.music, c.music) << c.what;
        EXPECT_EQ(s.sounds, c.sounds) << c.what;
        EXPECT_EQ(s.teams, c.teams) << c.what;
        EXPECT_EQ(s.desc, c.match) << c.what;
    }
}

TEST(FeMatchSpec, SkillIsTheLowByte) {
    auto flow = flow_with({});
    // 0x0302 has a non-zero second byte, so the test fails if the mask is lost: the low byte is 2,
    // the whole value 770.
    ASSERT_TRUE(zvk_testing::datastore::put(flow->host, flow->vm, "SkillLevel", 0x0302));
    EXPECT_EQ(spec(*flow).skill, 2u);
}

TEST(FeMatchSpec, FolderWords) {
    using zvk_game::fematch::last_piece;
    using zvk_game::fematch::second_word;
    EXPECT_EQ(second_word("a\\B\\c"), "b");
    EXPECT_EQ(second_word("a\\Bc"), "bc");
    // A trailing back slash gives an empty word, which differs from no word at all: callers use
    // their default only for the latter.
    EXPECT_EQ(second_word("a\\"), "");
    EXPECT_EQ(second_word("abc"), std::nullopt);
    EXPECT_EQ(last_piece("a\\b\\C"), "C");
    EXPECT_EQ(last_piece("abc"), "abc");
    EXPECT_EQ(last_piece("a\\"), "");
}

}  // namespace
