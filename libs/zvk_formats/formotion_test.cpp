/*
 * Checks the formotion parser from outside: most tests pass a short text through `read` and
 * compare the resulting fields, the printed form or the exact error message. Others drive `Tokens`
 * directly, or build a `Database` in memory, write it out with the testing writer and parse it
 * again. The inputs have to satisfy the parser's final check as well, so even tests about numbers
 * carry a name and a valid waypoint time.
 */
#include "zvk_formats/formotion.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/formotion_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/text.hpp"

namespace {

using namespace zvk_formats::formotion;

zvk_formats::util::Result<Database> read(std::string_view text) { return parse(zvk_core::as_bytes(text)); }

// The first formotion sets every field and the second leaves most of them out, so both explicit
// values and defaults are printed. Its waypoint times 1e-5 and 1 also lie near the open lower end
// and on the closed upper end of the accepted range.
TEST(Formotion, TextFormOfFlagsZerosTinyAndNaN) {
    const auto db = read(
        "<FORMOTION>{ name = Run\"A flags = -1 timesteps = 30 ppartner = NULL defend = 2 lpair = -1\n"
        "<WAYPOINT>{ time = 1e-5 ; pos = -0.0 1 0.25 ; vel = nan 1.5e16 -inf ; heading = 0 0 1 ; flags = 1 ; }\n"
        "<WAYPOINT>{ time = 1 ; } }\n"
        "<FORMOTION>{ name = Other ppartner = Run\"A <WAYPOINT>{ time = 0.5 ; } }");
    // Stops the test on failure, because the lines below dereference `db`; the message then shows
    // the parse error.
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_EQ(db->formotions.size(), 2u);
    EXPECT_EQ(db->formotions[0].flags, 4294967295u);
    // Comparing printed text can confirm the NaN and the sign of -0.0, which `==` on floats
    // cannot: NaN is unequal to itself and -0.0 equals 0.0.
    EXPECT_EQ(text(db->formotions[0]),
              "Formotion { name: \"Run\\\"A\", flags: 4294967295, timesteps: 30, ppartner: None, defend: 2, "
              "lpair: -1, waypoints: [Waypoint { time: 1e-5, pos: [-0.0, 1.0, 0.25], vel: [NaN, 1.5e16, -inf], "
              "heading: [0.0, 0.0, 1.0], flags: 1 }, Waypoint { time: 1.0, pos: [0.0, 0.0, 0.0], "
              "vel: [0.0, 0.0, 0.0], heading: [0.0, 0.0, 0.0], flags: 0 }] }");
    EXPECT_EQ(text(db->formotions[1]),
              "Formotion { name: \"Other\", flags: 0, timesteps: 0, ppartner: Some(\"Run\\\"A\"), defend: -1, "
              "lpair: -1, waypoints: [Waypoint { time: 0.5, pos: [0.0, 0.0, 0.0], vel: [0.0, 0.0, 0.0], "
              "heading: [0.0, 0.0, 0.0], flags: 0 }] }");
}

TEST(Formotion, ErrorTexts) {
    // Valid on its own, so the cases that append to it can fail only through what they add.
    const std::string ok_motion = "<FORMOTION>{ name = A <WAYPOINT>{ time = 0.5 ; } }";
    // The messages are matched in full, so rewording an error in the parser means changing this
    // table. Syntax cases may leave out the name or the closing part, since the first error ends
    // the parse before the final check. "FreeToAttackXYZW" has 16 letters and so exceeds the
    // parser's length limit, while "Nowhere" is compared with the state words and matches none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<VERSION = 1", "unexpected end of file"},
        {"<version = 1 > junk", "unexpected \"JUNK\""},
        {"<VERSION : 1 >", "expected \"=\", found \":\""},
        {"<VERSION = 1.5 >", "not an integer: \"1.5\""},
        {"<VERSION = 2147483648 >", "not an integer: \"2147483648\""},
        {"<VERSION = - >", "not an integer: \"-\""},
        {"<FORMOTION>{ <WAYPOINT>{ time = 0x1 ; } }", "not a number: \"0x1\""},
        {"<FORMOTION>{ <WAYPOINT>{ time = . ; } }", "not a number: \".\""},
        {"<TRANSFERLIST = eft_Free > { formotions = NULL }", "bad state \"eft_Free\""},
        {"<TRANSFERLIST = eFT_Nowhere > { formotions = NULL }", "unknown state \"Nowhere\""},
        {"<TRANSFERLIST = eFT_FreeToAttackXYZW > { formotions = NULL }", "unknown state \"FreeToAttackXYZW\""},
        {"<TRANSFERLIST = eFT_Free > { }", "transfer list without formotions"},
        {"<TRANSFERLIST = eFT_Free > { names = A NULL }", "transfer list without formotions"},
        {"<TRANSFERLIST = eFT_Free > { formotions = A", "unexpected end of file"},
        {"<FORMOTION>{ speed = 3 }", "unknown formotion key \"speed\""},
        {"<FORMOTION>{ <POINT>{ } }", "unknown formotion key \"<POINT\""},
        {"<FORMOTION>{ <WAYPOINT>{ Speed = 1 ; } }", "unknown waypoint key \"speed\""},
        {"<FORMOTION>{ <WAYPOINT>{ <X> } }", "unknown waypoint key \"<X\""},
        {"<FORMOTION>{ timesteps = 3 ; }", "expected \"=\", found \"}\""},
        {"<FORMOTION>{ name = A }", "formotion A: waypoint times []"},
        {"<FORMOTION>{ name = A <WAYPOINT>{ time = 0 ; } }", "formotion A: waypoint times [0.0]"},
        {"<FORMOTION>{ name = A <WAYPOINT>{ time = 0.5 ; } <WAYPOINT>{ time = 0.5 ; } }",
         "formotion A: waypoint times [0.5, 0.5]"},
        {"<FORMOTION>{ name = A <WAYPOINT>{ time = 0.5 ; } <WAYPOINT>{ time = 1.25 ; } }",
         "formotion A: waypoint times [0.5, 1.25]"},
        {ok_motion + "<FORMOTION>{ name = a <WAYPOINT>{ time = 1 ; } }", "formotion a twice"},
        {ok_motion + "<TRANSFERLIST = eFT_free > { formotions = A B NULL }",
         "transfer list free names unknown formotion B"},
        {"\xE2\x82", "not text: incomplete utf-8 byte sequence from index 0"},
        {"ab\xFF", "not text: invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xE0\x80\x80", "not text: invalid utf-8 sequence of 1 bytes from index 0"},
        {"x\xF0\x9F\x98z", "not text: invalid utf-8 sequence of 3 bytes from index 1"},
    };
    for (const auto& [input, message] : cases) {
        const auto db = read(input);
        // An input that parses by mistake has no error to read, so the test must stop here.
        ASSERT_FALSE(db) << input;
        EXPECT_EQ(db.error().text(), message) << input;
    }
}

// Covers input that looks odd but is accepted: blank text, tags without spaces, mixed case,
// repeated tags and empty lists.
TEST(Formotion, EdgesOfTheFormat) {
    const auto empty = read(" \n\t ");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->formotions.empty());
    EXPECT_EQ(empty->version, 0);

    const auto db = read(
        "<version=7><VERSION = -2 >"
        "<formotion>{ NAME = Lead ppartner = null <WAYPOINT>{ TIME = 1.0 ; POS = 1 2 3 ; } }"
        "<TRANSFERLIST = eFT_keeperdefend > { formotions = NULL }"
        "<TRANSFERLIST = eFT_Free > { formotions = LEAD lead NULL }");
    ASSERT_TRUE(db) << db.error().text();
    // Two version tags were given, 7 and then -2, and the later one holds.
    EXPECT_EQ(db->version, -2);
    const Formotion* lead = db->formotion("lEaD");
    ASSERT_NE(lead, nullptr);
    // Only upper-case NULL means no partner, so the lower-case word is kept as a name.
    EXPECT_EQ(lead->ppartner, std::optional<std::string>("null"));
    EXPECT_EQ(lead->waypoints.at(0).pos, (std::array<float, 3>{1, 2, 3}));
    // Number 11 is "KeeperDefend" in `state_words`. The lookup matches it folded, while the stored
    // state keeps the lower-case spelling of the input.
    ASSERT_NE(db->list(11), nullptr);
    EXPECT_EQ(db->list(11)->state, "keeperdefend");
    EXPECT_TRUE(db->list(11)->formotions.empty());
    ASSERT_NE(db->list(0), nullptr);
    // Repeats within a transfer list are kept, in order and as written; both spellings resolve to
    // the one formotion "Lead".
    EXPECT_EQ(db->list(0)->formotions, (std::vector<std::string>{"LEAD", "lead"}));
    // State 1 is a valid number, but the text has no list for it.
    EXPECT_EQ(db->list(1), nullptr);
}

// With 20400 formotions, all named again in one transfer list, comparing each name with all the
// others would take hundreds of millions of steps, so this also exercises the name set in the
// final check.
TEST(Formotion, LargeDatabasesLoadAndStillFindDuplicates) {
    Database db;
    TransferList free{"Free", {}};
    for (int i = 0; i < 20400; ++i) {
        Formotion f;
        f.name = "F" + std::to_string(i);
        // One waypoint at 0.5 is the least that passes the check on times.
        f.waypoints = {Waypoint{0.5f, {}, {}, {}, 0}};
        free.formotions.push_back(f.name);
        db.formotions.push_back(std::move(f));
    }
    db.lists.push_back(free);
    const auto all = read(zvk_testing::write_formotion_db(db));
    ASSERT_TRUE(all) << all.error().text();
    EXPECT_EQ(all->formotions, db.formotions);
    EXPECT_EQ(all->lists, db.lists);

    // The copy goes in last and differs from "F20399" only in case, so it is found only if names
    // are folded and the earlier ones are all remembered.
    db.formotions.push_back(db.formotions[20399]);
    db.formotions.back().name = "f20399";
    EXPECT_EQ(read(zvk_testing::write_formotion_db(db)).error().text(), "formotion f20399 twice");
}

// Follows the cursor through eight tokens, numbered 0 to 7, to pin down which reads advance it.
TEST(Formotion, TokensAndKeys) {
    Tokens t("<WAYPOINT>{a=1;}");
    EXPECT_EQ(t.list, (std::vector<std::string_view>{"<WAYPOINT", ">", "{", "a", "=", "1", ";", "}"}));
    auto tag = t.key();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->kind, Tokens::Key::Kind::Tag);
    EXPECT_EQ(t.cursor, 0u);  // a tag stays unread
    // Steps by hand over "<WAYPOINT", ">" and "{" to reach the key "a".
    t.cursor = 3;
    auto key = t.key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->word, "a");
    EXPECT_EQ(*t.read_int(), 1);
    // The token is ';', which is not a number. The failed read still consumes it, so the next call
    // meets the closing brace.
    EXPECT_FALSE(t.read_float());
    EXPECT_EQ(t.key()->kind, Tokens::Key::Kind::End);
    EXPECT_FALSE(t.next());
    EXPECT_EQ(t.cursor, 9u);  // a read past the end still advances
}

// 16777217 is 2^24 + 1, halfway between two neighbouring floats, and the tie goes to the even one,
// 16777216. 1e40 is above the largest float and becomes infinity; 1e-50 is below the smallest and
// becomes zero. The text also covers a leading '+', a number without a leading digit, and special
// words in other letter cases.
TEST(Formotion, FloatsRoundToNearestF32) {
    const auto db = read(
        "<FORMOTION>{ name = F <WAYPOINT>{ time = 1 ; pos = 16777217 +1e40 1e-50 ; vel = Infinity -NAN .5 ; } }");
    ASSERT_TRUE(db) << db.error().text();
    const Waypoint& w = db->formotions[0].waypoints[0];
    EXPECT_EQ(w.pos[0], 16777216.0f);
    EXPECT_TRUE(std::isinf(w.pos[1]));
    EXPECT_EQ(w.pos[2], 0.0f);
    EXPECT_TRUE(std::isinf(w.vel[0]));
    EXPECT_TRUE(std::isnan(w.vel[1]));
    EXPECT_EQ(w.vel[2], 0.5f);
}

// Floats read the same under a locale whose decimal mark is a comma.
TEST(Formotion, FloatsIgnoreTheCLocale) {
    // Holds the generated locale, so nothing has to be installed on the system.
    zvk_testing::TempDir dir;
    // A comma locale of our own, when the system can make one.
    const std::string make = "localedef -i de_DE -f UTF-8 " + (dir.path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    const char* old_path = std::getenv("LOCPATH");
    // Copied because the pointer from `getenv` may no longer be good after `setenv`. `old_path` is
    // used later only to tell an unset variable from an empty one.
    const std::string saved = old_path ? old_path : "";
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    // LOCPATH must be set before this call, since that is where the C library looks for the new
    // locale. The result is kept and asserted later, so that a failure cannot skip the restoring
    // steps.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // A reader that followed the locale would stop at the '.' and take "0.5" as 0.
    const auto db = read("<FORMOTION>{ name = F <WAYPOINT>{ time = 0.5 ; pos = 0.25 -2.75 1e-3 ; } }");
    // The locale and LOCPATH belong to the whole process, so both are put back before the first
    // assertion that could leave the test early.
    std::setlocale(LC_NUMERIC, "C");
    if (old_path) ::setenv("LOCPATH", saved.c_str(), 1);
    else ::unsetenv("LOCPATH");
    ASSERT_TRUE(comma);
    ASSERT_TRUE(db) << db.error().text();
    const Waypoint& w = db->formotions[0].waypoints[0];
    EXPECT_EQ(w.time, 0.5f);
    EXPECT_EQ(w.pos, (std::array<float, 3>{0.25f, -2.75f, 1e-3f}));
}

// Compares the three members one by one, as `Database` itself has no `==`.
TEST(Formotion, WriterRoundTrips) {
    const Database sample = zvk_testing::sample_formotion_db();
    const auto back = read(zvk_testing::write_formotion_db(sample));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->formotions, sample.formotions);
    EXPECT_EQ(back->lists, sample.lists);
    EXPECT_EQ(back->version, sample.version);
}

}  // namespace
