/*
 * Tables of inputs and expected results for version parsing, version order and requirement
 * matching. Versions come from a small helper that reports a parse failure and lets the test go
 * on, while requirements are parsed in the test body so that a failure stops it. The error tables
 * compare complete messages, so rewording a message in the library means changing its row here.
 * Each table loop adds the current input to the trace, as the failing line alone would not tell
 * which row broke.
 */
#include "semver/requirement.hpp"
#include "semver/version.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using semver::Requirement;
using semver::Version;

// For inputs expected to be valid. On failure it records the error and returns a default Version,
// so the checks that follow may fail as well; the first message is the one to read. error() is
// evaluated only when the parse has failed.
Version v(std::string_view text) {
    auto parsed = Version::parse(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error().text();
    return parsed ? *parsed : Version{};
}

TEST(Semver, VersionsParseAndPrint) {
    // Only the first hyphen separates the pre-release; the one in "x-y" is part of an identifier.
    // "007" is fine in build metadata, though a pre-release would refuse its leading zeros.
    const Version full = v("1.22.333-rc.1.x-y+build.007");
    EXPECT_EQ(full.major, 1u);
    EXPECT_EQ(full.minor, 22u);
    EXPECT_EQ(full.patch, 333u);
    EXPECT_EQ(full.pre, "rc.1.x-y");
    EXPECT_EQ(full.build, "build.007");
    EXPECT_EQ(full.to_string(), "1.22.333-rc.1.x-y+build.007");
    EXPECT_EQ(v("0.1.4").to_string(), "0.1.4");
    // The largest number that fits; the error table below has the next one up, which must fail.
    EXPECT_EQ(v("18446744073709551615.0.0").major, UINT64_MAX);
}

TEST(Semver, BadVersionsSayWhy) {
    // Where a dot is missing, the message names the number before it: "1.0" ends after the minor
    // number, so that is the one reported, not the patch. Blanks are not skipped in versions,
    // unlike in requirements, so the trailing one in "1.2.3 " is an unexpected character. In
    // "1.2.3-a+b_c" the identifiers stop at '_', and by then the last piece read is the build
    // metadata.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "empty string, expected a semantic version"},
        {"1.0", "unexpected end of input while parsing minor version number"},
        {"1", "unexpected end of input while parsing major version number"},
        {"v1.2.3", "unexpected character 'v' while parsing major version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
        {"1.2.3.4", "unexpected character '.' after patch version number"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"1.2.3+", "empty identifier segment in build metadata"},
        {"1.2.3-a+b_c", "unexpected character '_' after build metadata"},
        {"18446744073709551616.0.0", "value of major version number exceeds the largest 64-bit number"},
        {"1.x.0", "unexpected character 'x' while parsing minor version number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Version::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().text(), c.error);
    }
}

TEST(Semver, PrecedenceOrder) {
    // The order Semantic Versioning 2.0.0 gives, then build metadata.
    const std::vector<std::string> ordered = {
        "0.9.99",        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",    "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",         "1.0.0+build.1",    "1.0.0+build.2", "1.0.0+build.10",
        "1.0.1",         "1.1.0",       "2.0.0",
    };
    // Checks each neighbouring pair in both directions, so a tie fails as well as a wrong order.
    // beta.2 before beta.11 and build.2 before build.10 catch a comparison by text instead of by
    // value, and 1.0.0-rc.1 before 1.0.0 catches an empty pre-release being sorted first.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        SCOPED_TRACE(ordered[i]);
        EXPECT_TRUE(v(ordered[i]) < v(ordered[i + 1]));
        EXPECT_FALSE(v(ordered[i + 1]) < v(ordered[i]));
    }
    EXPECT_TRUE(v("1.2.3-rc.1") == v("1.2.3-rc.1"));
}

TEST(Semver, RequirementsMatchAsPackageManagersDo) {
    // Rows are grouped by operator, and a new rule is best added as a pair of rows on either side
    // of its boundary. Two rows near the end differ only in the version's suffix: "^1.2.3-alpha"
    // accepts 1.2.4 but refuses 1.2.4-alpha, since the comparator opts in to pre-releases of 1.2.3
    // alone. "<1.0.0" refuses 1.0.0-alpha for the same reason, although that version sorts lower.
    // In "1.2.3+build" the metadata is read and dropped.
    struct Case {
        const char* requirement;
        const char* version;
        bool matches;
    } cases[] = {
        // The build and the examples of the pack manifest.
        {">=0.1", "0.1.4", true},
        {">=0.2", "0.1.4", false},
        {"0.1", "0.1.0", true},
        {"0.1", "0.1.9", true},
        {"0.1", "0.2.0", false},
        {"^0.2", "0.1.4", false},
        // Caret, bare and explicit.
        {"1.2.3", "1.2.3", true},
        {"1.2.3", "1.9.0", true},
        {"1.2.3", "1.2.2", false},
        {"^1.2.3", "2.0.0", false},
        {"^1", "1.99.0", true},
        {"^0.1.2", "0.1.3", true},
        {"^0.1.2", "0.2.0", false},
        {"^0.0.3", "0.0.3", true},
        {"^0.0.3", "0.0.4", false},
        {"^0.0", "0.0.9", true},
        {"^0.0", "0.1.0", false},
        {"^0", "0.9.9", true},
        {"^0", "1.0.0", false},
        // Tilde.
        {"~1", "1.9.0", true},
        {"~1", "2.0.0", false},
        {"~1.2", "1.2.9", true},
        {"~1.2", "1.3.0", false},
        {"~1.2.3", "1.2.9", true},
        {"~1.2.3", "1.2.2", false},
        {"~0.0.1", "0.0.2", true},
        // Exact, greater, less, with partial versions.
        {"=1.2.3", "1.2.3", true},
        {"=1.2.3", "1.2.4", false},
        {"=1.2", "1.2.7", true},
        {"=1", "1.9.9", true},
        {"=1", "2.0.0", false},
        {">1.2.3", "1.2.4", true},
        {">1.2.3", "1.2.3", false},
        {">1.2", "1.2.9", false},
        {">1.2", "1.3.0", true},
        {">1", "1.9.9", false},
        {">1", "2.0.0", true},
        {"<2", "1.9.9", true},
        {"<2", "2.0.0", false},
        {"<1.2", "1.1.9", true},
        {"<1.2", "1.2.0", false},
        {"<=1.2", "1.2.9", true},
        {"<=1.2", "1.3.0", false},
        {"<=1.2.3", "1.2.3", true},
        {">=1.2.3", "1.2.2", false},
        // Several comparators, blanks.
        {">=1.0, <2", "1.5.0", true},
        {">=1.0, <2", "2.0.0", false},
        {">=1.0, <2", "0.9.0", false},
        {" >= 1.2.0 , < 1.3 ", "1.2.5", true},
        {">1.0.0, <1.0.2, =1.0.1", "1.0.1", true},
        // Wildcards.
        {"*", "3.2.1", true},
        {"x", "0.0.0", true},
        {"1.*", "1.5.0", true},
        {"1.*", "2.0.0", false},
        {"1.2.x", "1.2.8", true},
        {"1.2.X", "1.3.0", false},
        {"1.*.*", "1.0.0", true},
        {">=1.*", "2.0.0", true},
        {"<1.*", "1.0.0", false},
        // Pre-releases match only when the requirement names the same
        // numbers with a pre-release.
        {"*", "1.0.0-alpha", false},
        {">=1.0.0", "1.1.0-alpha", false},
        {"<1.0.0", "1.0.0-alpha", false},
        {"^1.2.3-alpha", "1.2.3-beta", true},
        {"^1.2.3-beta", "1.2.3-alpha", false},
        {"^1.2.3-alpha", "1.2.3", true},
        {"^1.2.3-alpha", "1.2.4-alpha", false},
        {"^1.2.3-alpha", "1.2.4", true},
        {">1.0.0-alpha", "1.0.0-alpha.1", true},
        {">1.0.0-alpha", "1.0.0", true},
        {"=1.2.3-alpha.1", "1.2.3-alpha.1", true},
        {"=1.2.3-alpha.1", "1.2.3-alpha.2", false},
        {"~1.2.3-beta", "1.2.3-rc", true},
        {">=1.2.3-rc, <1.2.4", "1.2.3-rc.2", true},
        {"<1.2.3-rc", "1.2.3-beta", true},
        {"1.2.3+build", "1.2.3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.requirement) + " against " + c.version);
        auto req = Requirement::parse(c.requirement);
        // Ends the whole test at the first requirement that does not parse, so later rows are not
        // run; a wrong match result only marks its own row.
        ASSERT_TRUE(req) << req.error().text();
        EXPECT_EQ(req->matches(v(c.version)), c.matches);
    }
}

TEST(Semver, BadRequirementsSayWhy) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "unexpected end of input while parsing major version number"},
        {"   ", "unexpected end of input while parsing major version number"},
        {"word", "unexpected character 'w' while parsing major version number"},
        {">=", "unexpected end of input while parsing major version number"},
        {">=1.0 <2", "expected comma after minor version number, found '<'"},
        {"1.2.3.4", "expected comma after patch version number, found '.'"},
        {"1.x.3", "unexpected character after wildcard in version req"},
        {"*, >1", "wildcard req (*) must be the only comparator in the version req"},
        {">1, x", "wildcard req (x) must be the only comparator in the version req"},
        {"* 1", "unexpected character after wildcard in version req"},
        {"01", "invalid leading zero in major version number"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.0,", "unexpected end of input while parsing major version number"},
        {"=>1.0", "unexpected character '>' while parsing major version number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto req = Requirement::parse(c.text);
        ASSERT_FALSE(req);
        EXPECT_EQ(req.error().text(), c.error);
    }
    // Builds 33 comparators joined by 32 commas, one more than allowed. The parser gives up at the
    // comma after the 32nd and never reads the last one.
    std::string many = "1";
    for (int k = 0; k < 32; ++k)
        many += ", 1";
    EXPECT_EQ(Requirement::parse(many).error().text(), "excessive number of version comparators");
}

}  // namespace
