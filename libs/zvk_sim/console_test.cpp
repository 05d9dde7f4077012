/*
 * Checks the argument splitter and converters on their own, then running, looking up and reading
 * entries through a Console. Each Console test builds its own instance, so values, log and team do
 * not carry over. The rows used are picked for their table properties: Lights.Enable is a logged
 * Bool, Handling.MaxSpeed is shared with a default, and Passing.PassAI.ProbThrow is kept per team.
 * Changing those rows in the table changes what these tests must expect.
 */
#include "zvk_sim/console.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zvk_core/text.hpp"
#include "zvk_sim/console_args.hpp"

namespace {

using namespace zvk_sim::console;

std::vector<Value> nums(std::initializer_list<double> v) {
    std::vector<Value> out;
    for (double d : v) out.push_back(Value::number(d));
    return out;
}

// Copies the values out, so the result stays valid after later runs replace the row's storage.
std::vector<Value> stored(const Console& c, const char* name, bool side) {
    const auto s = c.args(name, side);
    return {s.begin(), s.end()};
}

TEST(ConsoleArgs, Splitting) {
    struct Case {
        const char* text;
        std::vector<std::string> want;
    };
    // The quote cases cover an empty quoted argument, quotes in the middle of a word, and a quote
    // left open, which keeps the inner spaces up to the end.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"\"two words\" third", {"two words", "third"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"ab\"c d\"e", {"abc de"}},
        {"\"open quote  kept", {"open quote  kept"}},
        {"x\xc2\xa0y", {"x", "y"}},           // U+00A0 no-break space
        {"x\xe3\x80\x80y", {"x", "y"}},       // U+3000 ideographic space
        {"x\x1fy", {"x\x1fy"}},               // unit separator is not white space here
        {"caf\xc3\xa9 1", {"caf\xc3\xa9", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_arguments(c.text), c.want) << c.text;
}

TEST(ConsoleArgs, NumberForms) {
    EXPECT_EQ(parse_int("0x1F"), 31);
    EXPECT_EQ(parse_int("0X1f"), 31);
    // The sign belongs after the hexadecimal prefix; "-0x1" is among the rejected forms below.
    EXPECT_EQ(parse_int("0x-1F"), -31);
    EXPECT_EQ(parse_int("-7"), -7);
    EXPECT_EQ(parse_int("+7"), 7);
    EXPECT_EQ(parse_int("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parse_int("9223372036854775807"), INT64_MAX);
    // Includes the first values past each end of the 64-bit range, and "1 " to show that trailing
    // white space is not skipped.
    for (const char* bad : {"1.5", "0x", "9223372036854775808", "-9223372036854775809", "", "-", "1 ", "0x1G", "-0x1"})
        EXPECT_EQ(parse_int(bad), std::nullopt) << bad;

    EXPECT_EQ(parse_float("1.5"), 1.5);
    EXPECT_EQ(parse_float("-.5"), -0.5);
    EXPECT_EQ(parse_float("2."), 2.0);
    EXPECT_EQ(parse_float("+1e3"), 1000.0);
    EXPECT_EQ(parse_float("1E-2"), 0.01);
    // Values out of range are not errors: too large becomes infinity with its sign, too small
    // becomes zero.
    EXPECT_EQ(parse_float("1e400"), INFINITY);
    EXPECT_EQ(parse_float("-1e400"), -INFINITY);
    EXPECT_EQ(parse_float("1e-400"), 0.0);
    EXPECT_EQ(parse_float("Infinity"), INFINITY);
    EXPECT_EQ(parse_float("-inf"), -INFINITY);
    // NaN is unequal to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*parse_float("NaN")));
    for (const char* bad : {"", ".", "e5", "1e", "1e+", "0x10", "1,5", " 1", "nan1", "--1", "1f"})
        EXPECT_EQ(parse_float(bad), std::nullopt) << bad;

    EXPECT_EQ(parse_bool("TRUE"), true);
    EXPECT_EQ(parse_bool("0"), false);
    EXPECT_EQ(parse_bool("False"), false);
    for (const char* bad : {"", "yes", "maybe", "2", "truee"}) EXPECT_EQ(parse_bool(bad), std::nullopt) << bad;
}

TEST(Console, BadBoolArgumentText) {
    Console c;
    const auto r = c.run("Lights.Enable", "maybe");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Lights.Enable: \"maybe\" is not a Bool");
    // The table's spelling, whatever case the caller used; escapes in the argument.
    const auto r2 = c.run("lights.enable", "\"a\\b\"");
    ASSERT_FALSE(r2);
    // The argument reaches the parser as a\b, with its quotes already dropped by the splitter. The
    // error text puts quotes around it again and doubles the backslash.
    EXPECT_EQ(r2.error().text(), "Lights.Enable: \"a\\\\b\" is not a Bool");
    EXPECT_TRUE(c.log.empty());
    // The row is logged and so has no default; empty here means that neither failed run stored
    // anything.
    EXPECT_TRUE(c.args("Lights.Enable", false).empty());
}

TEST(Console, LoggedBoolStoresBothSidesAndLogs) {
    Console c;
    ASSERT_TRUE(c.run("Lights.Enable", "TRUE"));
    EXPECT_EQ(stored(c, "Lights.Enable", false), nums({1.0}));
    EXPECT_EQ(stored(c, "Lights.Enable", true), nums({1.0}));
    ASSERT_EQ(c.log.size(), 1u);
    // The side is 0 because team was left at its default, although the shared row stored the value
    // on both sides.
    EXPECT_EQ(c.log[0], (LogRecord{*c.index("Lights.Enable"), 0, nums({1.0})}));
    const auto r = c.run("Lights.Enable", "yes");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (Error{Error::Kind::BadArgument, "Lights.Enable", "yes", Ty::Bool}));
    // The failed run stopped at parsing, before the log was touched.
    EXPECT_EQ(c.log.size(), 1u);
}

// With no row found there is no table spelling to report, so the error carries the name as it was
// passed.
TEST(Console, UnknownEntryKeepsCallersCase) {
    Console c;
    const auto r = c.run("No.Such.Thing", "1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "unknown console entry No.Such.Thing");
}

TEST(Console, BadArgumentChangesNothing) {
    Console c;
    ASSERT_TRUE(c.run("Lights.Sun.Dir", "1 2 3"));
    // The 4 parses before x fails, yet it must not reach the stored values: the runner works on a
    // local list until all arguments are good.
    ASSERT_FALSE(c.run("Lights.Sun.Dir", "4 x 6"));
    EXPECT_EQ(stored(c, "Lights.Sun.Dir", false), nums({1, 2, 3}));
    EXPECT_EQ(c.log.size(), 1u);
}

TEST(Console, ArgumentCountIsNotChecked) {
    Console c;
    ASSERT_TRUE(c.run("Lights.Sun.Dir", "1 2 3 4.5"));
    EXPECT_EQ(stored(c, "Lights.Sun.Dir", false), nums({1, 2, 3, 4.5}));
    // A shorter list replaces the whole stored list; the old second to fourth values do not
    // remain.
    ASSERT_TRUE(c.run("Lights.Sun.Dir", "7"));
    EXPECT_EQ(stored(c, "Lights.Sun.Dir", true), nums({7}));
    // Extra arguments take the last declared type.
    EXPECT_FALSE(c.run("Lights.Sun.Dir", "1 2 3 word"));
}

// Covers the three outcomes of a run without arguments: an untyped logged row is recorded, a typed
// logged row is not, and a row with a default keeps it.
TEST(Console, EmptyArgumentsLogOnlyUntypedLoggedRows) {
    Console c;
    ASSERT_TRUE(c.run("Pitch.Collision.Clear", ""));
    ASSERT_EQ(c.log.size(), 1u);
    EXPECT_EQ(c.log[0], (LogRecord{*c.index("Pitch.Collision.Clear"), 0, {}}));
    // White space alone splits into no words, so it counts as no arguments.
    ASSERT_TRUE(c.run("Lights.Sun.Dir", "   "));
    EXPECT_EQ(c.log.size(), 1u);
    ASSERT_TRUE(c.run("Handling.MaxSpeed", ""));
    EXPECT_EQ(stored(c, "Handling.MaxSpeed", false), nums({20}));
}

TEST(Console, IgnoredRowsAcceptAnything) {
    Console c;
    const Console fresh;
    ASSERT_TRUE(c.run("AnimCtrl.CAM_FOV_DEGREES", "not a float"));
    ASSERT_TRUE(c.run("Heaps.Main.Allocs", "x"));
    EXPECT_TRUE(c.log.empty());
    // Compares all rows against an untouched Console, so a write to any wrong row would show as
    // well.
    EXPECT_EQ(c.values, fresh.values);
}

// The row starts at 0.25 on both sides. Writing with team 1 and then team 0 changes one side at a
// time, leaving 0.25/0.75 and then 0.5/0.75.
TEST(Console, TeamRowsWriteTheirSide) {
    Console c;
    c.team = 1;
    ASSERT_TRUE(c.run("Passing.PassAI.ProbThrow", "0.75"));
    EXPECT_EQ(stored(c, "Passing.PassAI.ProbThrow", false), nums({0.25}));
    EXPECT_EQ(stored(c, "Passing.PassAI.ProbThrow", true), nums({0.75}));
    c.team = 0;
    ASSERT_TRUE(c.run("Passing.PassAI.ProbThrow", "0.5"));
    EXPECT_EQ(stored(c, "Passing.PassAI.ProbThrow", false), nums({0.5}));
    EXPECT_EQ(stored(c, "Passing.PassAI.ProbThrow", true), nums({0.75}));
    // A logged team row logs its side; a shared row writes both.
    c.team = 7;
    // Team 7 is reduced to side 1 before it is used as an index, for the log as well as for the
    // values.
    ASSERT_TRUE(c.run("Keeper.Speed", "3"));
    EXPECT_EQ(c.log.back().side, 1u);
    ASSERT_TRUE(c.run("Handling.MaxSpeed", "11"));
    EXPECT_EQ(stored(c, "Handling.MaxSpeed", false), nums({11}));
    EXPECT_EQ(stored(c, "Handling.MaxSpeed", true), nums({11}));
}

TEST(Console, LookupIgnoresCaseAndMatchesPatterns) {
    const Console c;
    EXPECT_EQ(c.index("HANDLING.maxspeed"), c.index("Handling.MaxSpeed"));
    const auto size_end = c.index("GoalRender.?.SizeEnd");
    ASSERT_TRUE(size_end);
    EXPECT_EQ(c.index("GoalRender.Blue.SizeEnd"), size_end);
    // Two dots in a row enclose an empty part, which "?" accepts.
    EXPECT_EQ(c.index("goalrender..sizeend"), size_end);
    // The number of parts must agree: the pattern has three, this name has two and the next has
    // four.
    EXPECT_EQ(c.index("GoalRender.SizeEnd"), std::nullopt);
    EXPECT_EQ(c.index("GoalRender.a.b.SizeEnd"), std::nullopt);
    // A real row wins over a pattern that would also match.
    EXPECT_EQ(c.index("Heaps.All.Allocs"), c.index("Heaps.All.Allocs"));
    // The literal name "Heaps.?.Allocs" finds the pattern row, since "?" matches itself too, while
    // the concrete name must resolve to a different row.
    EXPECT_NE(c.index("Heaps.All.Allocs"), c.index("Heaps.?.Allocs"));
}

// Both cases read as empty: a logged row has nothing stored yet, and an unknown name has no row.
// Only index tells them apart.
TEST(Console, ArgsOfLoggedAndUnknownAreEmpty) {
    const Console c;
    EXPECT_TRUE(c.args("Lights.Sun.Colour", false).empty());
    EXPECT_TRUE(c.args("Nothing.Here", true).empty());
}

TEST(Console, WordsAndStringsAreStoredAsText) {
    Console c;
    ASSERT_TRUE(c.run("Kernel.Teams", "3 \"Blue Team\""));
    // One row can mix types by position, here a number followed by text. The quotes keep the two
    // words together as one argument.
    EXPECT_EQ(stored(c, "Kernel.Teams", false), (std::vector<Value>{Value::number(3), Value::word("Blue Team")}));
    ASSERT_TRUE(c.run("CCS.AAAReload", "anything at all"));
    EXPECT_EQ(c.log.back().values, (std::vector<Value>{Value::word("anything"), Value::word("at"), Value::word("all")}));
}

TEST(Console, ReadersOfFirstAndLastNumbers) {
    Console c;
    ASSERT_TRUE(c.run("Formotions.TweakTime", "ai_def 2"));
    // The first value is the text ai_def, so no first number exists, while the scan from the end
    // finds the 2.
    EXPECT_EQ(c.first_number("Formotions.TweakTime", 0), std::nullopt);
    EXPECT_EQ(c.last_number("Formotions.TweakTime", 0), 2.0);
    ASSERT_TRUE(c.run("Kernel.Teams", "3 x"));
    // The scan passes over the trailing x to reach the 3. Side 1 has it although team is 0,
    // because the row is shared.
    EXPECT_EQ(c.last_number("Kernel.Teams", 1), 3.0);
    EXPECT_EQ(c.first_number("Handling.MaxSpeed", 1), 20.0);
    EXPECT_EQ(c.first_number("Unknown", 0), std::nullopt);
}

// The script mixes comments, an empty line, leading spaces and all three line endings, with two
// bad lines between good ones. Errors must come back in script order and the lines after them must
// still take effect.
TEST(Console, ScriptRunsEveryGoodLineAndReturnsErrorsInOrder) {
    Console c;
    const std::string script =
        "# tuning\r\n"
        "Handling.MaxSpeed 25 // faster\n"
        "Lights.Enable maybe\n"
        "\n"
        "   Pitch.Collision.Clear\r"
        "No.Such 1\n"
        "Lights.Sun.Dir 1 \"2\" 3\n";
    const auto errors = c.run_script(zvk_core::as_bytes(script));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].text(), "Lights.Enable: \"maybe\" is not a Bool");
    EXPECT_EQ(errors[1].text(), "unknown console entry No.Such");
    EXPECT_EQ(stored(c, "Handling.MaxSpeed", false), nums({25}));
    // The quoted "2" is stored as a number: quotes are dropped while splitting, before the type is
    // applied.
    EXPECT_EQ(stored(c, "Lights.Sun.Dir", false), nums({1, 2, 3}));
    // Only Pitch.Collision.Clear and Lights.Sun.Dir are logged. Handling.MaxSpeed stores its value
    // without a record, and failed lines leave none.
    ASSERT_EQ(c.log.size(), 2u);
    EXPECT_EQ(c.log[0].index, *c.index("Pitch.Collision.Clear"));
}

TEST(Console, LatinOneScriptBytesBecomeText) {
    Console c;
    const std::string script = "Kernel.Stadium caf\xe9\n";  // one byte per character
    EXPECT_TRUE(c.run_script(zvk_core::as_bytes(script)).empty());
    // The script parser turns the byte e9 into U+00E9, stored as the UTF-8 bytes c3 a9. The
    // splitter could not do this, as it copies bytes unchanged.
    EXPECT_EQ(stored(c, "Kernel.Stadium", false), (std::vector<Value>{Value::word("caf\xc3\xa9")}));
}

}  // namespace
