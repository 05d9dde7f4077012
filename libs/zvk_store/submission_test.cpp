/*
 * Tests the submission checker and the link rule without a database. The body tests start from a
 * valid sample body, change some fields and look at the result or at the problem texts. Those
 * texts are matched by fragments, so rewording a message in the checker can fail a test here.
 */
#include "zvk_store/submission.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "testing/store/submission_body.hpp"

namespace zvk_store {
namespace {

TEST(StoreSubmission, AGoodBodyPassesWithItsFacts) {
    auto body = zvk_testing::submission_body({});
    // Sixty-four capitals are valid hexadecimal; the lower-case expectation below shows that the
    // digest is rewritten, not just accepted.
    body["sha256"] = std::string(64, 'A');
    auto s = check_submission(body, Settings{});
    ASSERT_TRUE(s) << s.error().front();
    EXPECT_EQ(s->manifest.id, "tester.pack");
    EXPECT_EQ(s->sha256, std::string(64, 'a'));
    EXPECT_EQ(s->size, 1234u);
    // Without a listing description the manifest's stands in.
    body["description"] = "";
    body["manifest"]["description"] = "From the manifest.";
    EXPECT_EQ(check_submission(body, Settings{})->description, "From the manifest.");
}

// Runs a table of single changes to a good body, each paired with a fragment that must turn up
// among the problems.
TEST(StoreSubmission, EachBrokenRuleIsNamed) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* problem;
    };
    const Case cases[] = {
        {"id", [](auto& b) { b["manifest"]["id"] = "NoDots"; }, "is not author.name"},
        {"version", [](auto& b) { b["manifest"]["version"] = "1.0"; }, "version \"1.0\""},
        {"engine", [](auto& b) { b["manifest"]["engine"] = "latest"; }, "engine \"latest\""},
        {"kind", [](auto& b) { b["manifest"]["kind"] = "Audio"; }, "neither Visual nor Gameplay"},
        {"no statement", [](auto& b) { b["manifest"]["declaration"] = nullptr; }, "\"declaration\""},
        {"not own work", [](auto& b) { b["manifest"]["declaration"]["own_work"] = false; }, "own work is not ticked"},
        {"http link", [](auto& b) { b["url"] = "http://example.org/p.zvkpack"; }, "only https:// links are downloaded"},
        {"upper-case scheme", [](auto& b) { b["url"] = "HTTPS://example.org/p"; }, "only https://"},
        {"bare localhost", [](auto& b) { b["url"] = "http://localhost"; }, "only https://"},
        {"short sha", [](auto& b) { b["sha256"] = "abc"; }, "64 hexadecimal"},
        {"non-hex sha", [](auto& b) { b["sha256"] = std::string(64, 'g'); }, "64 hexadecimal"},
        {"zero size", [](auto& b) { b["size"] = 0; }, "\"size\""},
        {"negative size", [](auto& b) { b["size"] = -5; }, "\"size\""},
        {"fractional size", [](auto& b) { b["size"] = 1.5; }, "\"size\""},
        {"six screenshots", [](auto& b) { b["screenshots"] = std::vector<std::string>(6, "https://x/a.png"); }, "at most 5"},
        {"http screenshot", [](auto& b) { b["screenshots"] = {"http://x/a.png"}; }, "not an https:// link"},
        {"long description", [](auto& b) { b["description"] = std::string(4001, 'x'); }, "longer than 4000"},
        {"name of a number", [](auto& b) { b["manifest"]["name"] = 5; }, "\"name\" is not text"},
        {"no manifest", [](auto& b) { b.erase("manifest"); }, "\"manifest\" is not an object"},
        {"no url", [](auto& b) { b.erase("url"); }, "\"url\" is missing"},
    };
    for (const auto& c : cases) {
        // A fresh body for each row keeps one row's damage out of the next.
        auto body = zvk_testing::submission_body({});
        c.change(body);
        auto s = check_submission(body, Settings{});
        ASSERT_FALSE(s) << c.what;
        bool named = false;
        // The fragment may be in any of the problems, as one change is allowed to cause more than
        // one.
        for (const auto& p : s.error()) named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << s.error().front();
    }
}

TEST(StoreSubmission, LoopbackLinksPassForTests) {
    for (const char* ok : {"https://a", "http://127.0.0.1:8080/p", "http://localhost/p", "http://localhost:1/p"})
        EXPECT_TRUE(allowed_link(ok)) << ok;
    // Each of these misses the rule differently: no character after the host, a longer host name,
    // another scheme, or an http host that is not loopback.
    for (const char* bad : {"http://localhost", "http://127.0.0.1", "http://localhostx/p", "ftp://a", "http://10.0.0.1/p"})
        EXPECT_FALSE(allowed_link(bad)) << bad;
}

TEST(StoreSubmission, EveryProblemIsGivenAtOnce) {
    auto body = zvk_testing::submission_body({});
    body["url"] = "ftp://x";
    body["size"] = 0;
    body["sha256"] = "x";
    auto s = check_submission(body, Settings{});
    ASSERT_FALSE(s);
    // The exact count shows both that checking goes on after the first problem and that none of
    // the three faults is reported twice.
    EXPECT_EQ(s.error().size(), 3u);
}

}  // namespace
}  // namespace zvk_store
