/*
 * Checks which model file each kind of actor is given, over a temporary data folder holding player
 * models of two teams and four cutscene models. The fixture's `resolve` passes the same teams,
 * cast and counters each time, so a test sets `cast` first and the order of its calls decides
 * which slot comes back. An expected `nullopt` matters as much as a path: it shows where a rule
 * ends without trying the next one.
 */
#include "zvk_game/cutscene/cast.hpp"

#include <gtest/gtest.h>

#include "testing/cutscene_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace cs = zvk_game::cutscene;
namespace writer = zvk_testing::cutscene;
using Block = zvk_formats::cs_script::Block;

class CastResolution : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* team : {"Carrow", "Vask"})
            for (const auto& [name, bytes] : writer::team_models(team)) dir.write(name, bytes);
        for (const char* model : {"vyk_com", "fan_a", "referee", "lobbet"})
            for (const auto& [name, bytes] : writer::csmodel(model)) dir.write(name, bytes);
        // Opened only after the files are written, which is why `vfs` is an optional filled here
        // and not in a constructor.
        auto opened = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs.emplace(std::move(*opened));
    }

    // Counters carry over from call to call within one test; the default key "med" is the one that
    // gives a chaser when nothing else decides.
    std::optional<std::string> resolve(std::string_view character, const Block* block, std::string_view key = "med") {
        return cs::resolve(*vfs, teams, cast, counters, {character, block, key});
    }
    // Without a team the TEAMCODE_TYPE entry is left out altogether, and the tests then expect the
    // first team.
    static Block typed(std::string type, std::string team = "") {
        Block b{"CHARACTER", "x", {{"CHARACTER_TYPE", std::move(type)}}};
        if (!team.empty()) b.entries.emplace_back("TEAMCODE_TYPE", std::move(team));
        return b;
    }

    // Declared before `vfs`, so the folder is destroyed after it.
    zvk_testing::TempDir dir;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    cs::Teams teams{"Carrow", "Vask"};
    cs::Cast cast;
    cs::Counters counters;
};

TEST_F(CastResolution, ExplicitModelDecidesEvenWhenMissing) {
    // The chaser type would find a player, but the named model is not in the data and the answer
    // stays none.
    Block missing = typed("eCHASER");
    missing.entries.emplace_back("MODEL_NAME", "Brkcup_Gold");
    EXPECT_EQ(resolve("Trophy", &missing), std::nullopt);
    // An empty prop name does not count as a name, so MODEL_NAME is used, in lower case.
    Block prop{"CHARACTER", "x", {{"GENERAL_PROP_MODEL_NAME", ""}, {"MODEL_NAME", "Fan_A"}}};
    EXPECT_EQ(resolve("Fan", &prop), "root/csmodels/fan_a/fan_a.fpm");
}

TEST_F(CastResolution, RoleTypesCountSlotsAroundTheFeaturedPlayer) {
    // With chaser1 kept out, two slots are left: index 0 gives chaser2, 1 gives chaser3 and 2
    // wraps to chaser2.
    cast.featured = "chaser1";
    const Block chaser = typed("eCHASER");
    EXPECT_EQ(resolve("a", &chaser), "teams/Carrow/chaser2.fpm");
    EXPECT_EQ(resolve("b", &chaser), "teams/Carrow/chaser3.fpm");
    EXPECT_EQ(resolve("c", &chaser), "teams/Carrow/chaser2.fpm");
    // The other team's count is its own, and its slots are all free.
    const Block theirs = typed("eCHASER", "eOTHER_TEAM");
    EXPECT_EQ(resolve("d", &theirs), "teams/Vask/chaser1.fpm");
    const Block beater = typed("eBEATER");
    EXPECT_EQ(resolve("e", &beater), "teams/Carrow/beater1.fpm");
    EXPECT_EQ(resolve("f", &beater), "teams/Carrow/beater2.fpm");

    // A role with a single slot still gives it, featured or not.
    cast.featured = "seeker";
    const Block seeker = typed("eSEEKER");
    EXPECT_EQ(resolve("g", &seeker), "teams/Carrow/seeker.fpm");
}

TEST_F(CastResolution, TeamAndRoleNames) {
    // The number in a name counts from 1 and wraps over three chasers: 3 gives chaser3, 4 gives
    // chaser1. Zero, a missing or unreadable number and one too large for 64 bits end at chaser1
    // too. The repeated chaser1 shows that no running count is involved.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"team2_beater2", "teams/Vask/beater2.fpm"},     {"TEAM1CHASER", "teams/Carrow/chaser1.fpm"},
        {"TEAM1_CHASER0", "teams/Carrow/chaser1.fpm"},   {"TEAM1_CHASERX", "teams/Carrow/chaser1.fpm"},
        {"TEAM1_CHASER+3", "teams/Carrow/chaser3.fpm"},  {"TEAM1_CHASER4", "teams/Carrow/chaser1.fpm"},
        {"TEAM1_CHASER-", "teams/Carrow/chaser1.fpm"},   {"Team1_Seeker", "teams/Carrow/seeker.fpm"},
        {"TEAM__KEEPER", "teams/Vask/keeper.fpm"},       {"TEAM1_KEEP", std::nullopt},
        {"TEAM1_CHASER99999999999999999999", "teams/Carrow/chaser1.fpm"},
        {"TEAM", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(resolve(name, nullptr), expected) << name;
}

TEST_F(CastResolution, CrowdRefereeAndBalls) {
    cast.supporters = {"fan_a", std::nullopt};
    const Block supporter = typed("eCROWD_SUPPORTER");
    EXPECT_EQ(resolve("s1", &supporter), "root/csmodels/fan_a/fan_a.fpm");
    EXPECT_EQ(resolve("s2", &supporter), std::nullopt);
    EXPECT_EQ(resolve("s3", &supporter), std::nullopt);

    cast.commentators = {"fan_a", "nobody"};
    const Block commentator = typed("eCROWD_COMMENTATOR");
    EXPECT_EQ(resolve("c1", &commentator), "root/csmodels/fan_a/fan_a.fpm");
    EXPECT_EQ(resolve("c2", &commentator), std::nullopt);  // named, but not in the data
    // The third commentator is past the two the cast can name and gets the stock model.
    EXPECT_EQ(resolve("c3", &commentator), "root/csmodels/vyk_com/vyk_com.fpm");

    const Block referee = typed("eREFEREE");
    EXPECT_EQ(resolve("r", &referee), "root/csmodels/referee/referee.fpm");
    // A name from the cast replaces the stock referee even when its model is missing.
    cast.referee = "nobody";
    EXPECT_EQ(resolve("r", &referee), std::nullopt);

    const Block lobbet = typed("eLOBBET");
    EXPECT_EQ(resolve("l", &lobbet), "root/csmodels/lobbet/lobbet.fpm");
    // No rammet model was written in `SetUp`, so the type alone is not enough.
    const Block rammet = typed("eRAMMET");
    EXPECT_EQ(resolve("m", &rammet), std::nullopt);
}

TEST_F(CastResolution, ScorerTakesTheFeaturedSlotElseTheSetKeyDecides) {
    const Block scorer = typed("eGOAL_SCORER");
    // No slot is featured yet, so the set key picks: "sma" and "sml" the seeker, "med" a chaser.
    EXPECT_EQ(resolve("x", &scorer, "sma"), "teams/Carrow/seeker.fpm");
    EXPECT_EQ(resolve("x", &scorer, "med"), "teams/Carrow/chaser1.fpm");
    EXPECT_EQ(resolve("x", nullptr, "sml"), "teams/Carrow/seeker.fpm");
    cast.other_featured = "beater2";
    const Block theirs = typed("eCONTROLLED_CHARACTER", "eOTHER_TEAM");
    EXPECT_EQ(resolve("y", &theirs), "teams/Vask/beater2.fpm");
    // A featured name without a model gives none, although the key "med" alone gave chaser1 above.
    cast.featured = "captain";
    EXPECT_EQ(resolve("z", &scorer), std::nullopt);
}

TEST(CastCounters, NthCountsEachPairFromZero) {
    cs::Counters counters;
    EXPECT_EQ(cs::nth(counters, "A", "CHASER"), 0u);
    EXPECT_EQ(cs::nth(counters, "A", "CHASER"), 1u);
    // Team names are compared with their case, so "a" starts a count of its own.
    EXPECT_EQ(cs::nth(counters, "a", "CHASER"), 0u);
    EXPECT_EQ(cs::nth(counters, "A", "CHASER"), 2u);
}

}  // namespace
