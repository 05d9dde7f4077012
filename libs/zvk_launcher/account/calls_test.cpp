// The account calls' transport against the scripted stand-in: what is
// sent, how every kind of answer is judged, redirects and the token.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/run_command.hpp"
#include "testing/scoped_env.hpp"
#include "testing/store_standin.hpp"
#include "zvk_launcher/account/calls.hpp"
#include "zvk_launcher/store/url.hpp"

namespace {
using nlohmann::json;
using zvk_launcher::account::Fail;
using zvk_launcher::account::send_json;
using zvk_testing::StoreStandin;

std::unique_ptr<StoreStandin> standin(const json& routes, const std::string& host = "127.0.0.1") {
    std::string why;
    auto s = StoreStandin::start(routes, why, host);
    EXPECT_TRUE(s) << why;
    return s;
}

json route(int status, const std::string& body, const std::string& type = "application/json") {
    return {{"status", status}, {"body", body}, {"content_type", type}};
}

// Each route drives one branch of the judging. "/422" mixes a number into its problems, which has
// to be skipped. "/big" is (8 << 20) + 1 = 8388609 bytes, one past the limit, while the 100000
// brackets of "/deep" stay well under it. "/short" and "/401-short" promise 100 bytes but send 7
// and 2, so the client sees the transfer end early.
const json kAnswers = {
    {"/ok", route(200, R"({"fine":true})")},
    {"/204", route(204, R"({"ignored":1})")},
    {"/401", route(401, R"({"error":"token unknown"})")},
    {"/422", route(422, R"({"problems":["name is empty",3,"stars out of range"],"error":"x"})")},
    {"/400-empty", route(400, R"({"problems":[],"error":"not this"})")},
    {"/400-text", route(400, R"({"problems":"a text","error":"the error"})")},
    {"/502", route(502, "<html><body>Bad gateway</body></html>", "text/html")},
    {"/big", {{"fill", {{"text", "x"}, {"count", (8 << 20) + 1}}}}},
    {"/deep", {{"fill", {{"text", "["}, {"count", 100000}}}}},
    {"/to-file", {{"redirect", "file:///etc/hostname"}}},
    {"/short", {{"body", "{\"a\":1}"}, {"length", 100}}},
    {"/401-short", {{"status", 401}, {"body", "{}"}, {"length", 100}}},
};

TEST(AccountCalls, AnswersAreJudgedInTheirOrder) {
    const auto s = standin(kAnswers);
    ASSERT_TRUE(s);
    // A set `body` means the call must succeed with those bytes; otherwise `fail` is the exact
    // text. An empty "problems" array still wins over "error", so "/400-empty" fails with an empty
    // text, while a "problems" that is no array is passed over and "/400-text" shows its "error".
    const struct {
        const char* path;
        std::optional<std::string> body;
        std::string fail;
    } cases[] = {
        {"/ok", R"({"fine":true})", ""},
        {"/204", "", ""},
        {"/401", std::nullopt, "You're signed out; log in again."},
        {"/422", std::nullopt, "name is empty\nstars out of range"},
        {"/400-empty", std::nullopt, ""},
        {"/400-text", std::nullopt, "the error"},
        {"/502", std::nullopt, "The store answered 502."},
        {"/big", std::nullopt, "the answer is longer than 8388608 bytes"},
        {"/to-file", std::nullopt, "Could not reach the store: a redirect to file:///etc/hostname is not followed"},
    };
    for (const auto& c : cases) {
        // The extra slashes must be dropped from the base; if they were kept, "/ok" would be asked
        // for as "////ok" and miss its route.
        const auto r = send_json(s->base() + "///", "T0KEN", "POST", c.path, json::object());
        if (c.body) {
            ASSERT_TRUE(r) << c.path << ": " << r.error().text();
            EXPECT_EQ(*r, *c.body) << c.path;
        } else {
            ASSERT_FALSE(r) << c.path;
            EXPECT_EQ(r.error().text(), c.fail) << c.path;
            // Compares both ways: "/401" has to be SignedOut, and every other failing path must
            // not be, or an ordinary error would read as a lost login.
            EXPECT_EQ(r.error().kind == Fail::Kind::SignedOut, std::string(c.path) == "/401") << c.path;
        }
    }
    // A body cut short fails with the client's text alone, a 401 too.
    for (const char* path : {"/short", "/401-short"}) {
        // Completeness is judged before the status. Even a 401 whose body was cut off stays a
        // plain Message, so a broken connection is not taken for a token the store rejected.
        const auto cut = send_json(s->base(), "T0KEN", "POST", path, json::object());
        ASSERT_FALSE(cut) << path;
        EXPECT_EQ(cut.error().kind, Fail::Kind::Message) << path;
        EXPECT_TRUE(cut.error().text().starts_with("transfer closed with ")) << cut.error().text();
    }
    // An empty base leaves just "/me" as the URL, which names no host, so the failure comes from
    // the client and carries the unreachable prefix.
    const auto nowhere = send_json("", "T0KEN", "POST", "/me", json::object());
    ASSERT_FALSE(nowhere);
    EXPECT_TRUE(nowhere.error().text().starts_with("Could not reach the store: ")) << nowhere.error().text();
}

TEST(AccountCalls, DeepNestingIsRefusedWhileParsing) {
    const auto s = standin(kAnswers);
    ASSERT_TRUE(s);
    // Sending succeeds here because a 2xx body is handed back as bytes without being parsed; the
    // nesting is only refused by read() below.
    const auto bytes = send_json(s->base(), "T", "POST", "/deep", json::object());
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto value = zvk_launcher::account::read<json>(*bytes);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().text(), "The store's answer does not read: nested deeper than 64 levels");
    // Exactly 64 levels is the deepest nesting still accepted, which fixes the limit's boundary.
    EXPECT_TRUE(zvk_launcher::account::read<json>(std::string(64, '[') + std::string(64, ']')));
    // Input that simply ends too early gets the parser's own exception text after the common
    // prefix.
    const auto broken = zvk_launcher::account::read<json>("{\"a\":");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text().starts_with("The store's answer does not read: [json.exception.parse_error"))
        << broken.error().text();
}

TEST(AccountCalls, TheRequestCarriesTheTokenAndACompactSortedBody) {
    const auto s = standin({{"/me", route(200, "{}")}});
    ASSERT_TRUE(s);
    const json body = {{"show_discord", true}, {"name", "\xC3\xA9 x"}, {"a", {1, 2}}};
    ASSERT_TRUE(send_json(s->base() + "//", "tok-1", "PUT", "/me", body));
    // "PATCH" stands for any verb other than "PUT"; it must go out as a POST.
    ASSERT_TRUE(send_json(s->base(), "tok-2", "PATCH", "/me", json::object()));
    const auto seen = s->requests();
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["method"], "PUT");
    EXPECT_EQ(seen[0]["path"], "/me");
    EXPECT_EQ(seen[0]["headers"]["authorization"], "Bearer tok-1");
    EXPECT_EQ(seen[0]["headers"]["content-type"], "application/json");
    EXPECT_EQ(seen[0]["headers"]["user-agent"], "zvk-launcher/0.1.4");
    EXPECT_EQ(seen[0]["body"], "{\"a\":[1,2],\"name\":\"\xC3\xA9 x\",\"show_discord\":true}");
    EXPECT_EQ(seen[1]["method"], "POST");
    EXPECT_EQ(seen[1]["body"], "{}");
}

TEST(AccountCalls, TheTokenGoesOnlyOverHttpsOrToThisMachine) {
    const auto elsewhere = standin({{"/me", route(200, "{}")}}, "127.0.0.2");
    ASSERT_TRUE(elsewhere);
    zvk_testing::ScopedEnv env;
    env.set("ZVK_STORE_URL", elsewhere->base());
    const auto r = send_json(zvk_launcher::store::store_url(), "T", "POST", "/me", json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), elsewhere->url("/me") + ": the account's calls go over https only");
    // The error text alone would not show when the call was stopped; the empty request list shows
    // it was before anything was sent.
    EXPECT_TRUE(elsewhere->requests().empty());
    // Without a scheme the call is made over https, which the plain stand-in
    // cannot read as a request.
    const std::string bare = "127.0.0.2:" + std::to_string(elsewhere->port());
    const auto guessed = send_json(bare, "T", "POST", "/me", json::object());
    ASSERT_FALSE(guessed);
    EXPECT_TRUE(guessed.error().text().starts_with("Could not reach the store: ")) << guessed.error().text();
    EXPECT_TRUE(elsewhere->requests().empty());
}

TEST(AccountCalls, ARedirectElsewhereLeavesTheTokenBehind) {
    const auto there = standin({{"/landed", route(200, "{}")}});
    ASSERT_TRUE(there);
    // 307 and 308 require the method and body to be repeated at the new address, unlike a 302,
    // after which clients commonly switch a POST to GET. "/moved" leaves for the other server,
    // "/again" stays on this one.
    const auto here = standin({
        {"/moved", {{"status", 307}, {"redirect", there->url("/landed")}}},
        {"/again", {{"status", 308}, {"redirect", "/landed"}}},
        {"/landed", route(200, "{}")},
        {"/down", {{"redirect", "http://127.0.0.2:1/"}}},
    });
    ASSERT_TRUE(here);
    ASSERT_TRUE(send_json(here->base(), "SECRET", "POST", "/moved", {{"k", 1}}));
    ASSERT_TRUE(send_json(here->base(), "SECRET", "POST", "/again", {{"k", 2}}));
    const auto seen_there = there->requests();
    ASSERT_EQ(seen_there.size(), 1u);
    EXPECT_EQ(seen_there[0]["method"], "POST");
    EXPECT_EQ(seen_there[0]["body"], "{\"k\":1}");
    EXPECT_FALSE(seen_there[0]["headers"].contains("authorization"));
    const auto seen_here = here->requests();
    // The three are "/moved", "/again" and the followed "/landed". The last, at index 2, must
    // still carry the token because the redirect never left this server.
    ASSERT_EQ(seen_here.size(), 3u);
    EXPECT_EQ(seen_here[0]["headers"]["authorization"], "Bearer SECRET");
    EXPECT_EQ(seen_here[2]["path"], "/landed");
    EXPECT_EQ(seen_here[2]["headers"]["authorization"], "Bearer SECRET");
    // A redirect to plain http on a host that is not the local one is refused by rule, so nothing
    // has to listen on that port.
    const auto down = send_json(here->base(), "SECRET", "POST", "/down", json::object());
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().text(), "Could not reach the store: a redirect to http://127.0.0.2:1/ is not followed");
}

// Run as a child by the test below: token-bearing calls that fail in every
// way, their texts printed.
TEST(AccountCallsChild, DISABLED_FailingCallsPrintTheirTexts) {
    const auto s = standin(kAnswers);
    ASSERT_TRUE(s);
    for (const char* path : {"/401", "/422", "/502", "/big", "/to-file", "/short", "/missing"}) {
        const auto r = send_json(s->base(), "tok-3a7c91e0", "POST", path, json::object());
        std::printf("%s: %s\n", path, r ? r->c_str() : r.error().text().c_str());
    }
    // error() is read without a check because this call is bound to fail: plain http to this
    // address is refused before sending.
    const auto r = send_json("http://127.0.0.2:1", "tok-3a7c91e0", "POST", "/me", json::object());
    std::printf("elsewhere: %s\n", r.error().text().c_str());
    // Marks that the child got past every call; the parent looks for it in the merged output.
    std::fprintf(stderr, "child done\n");
}

TEST(AccountCalls, TheTokenReachesNoOutput) {
    // readlink() writes no terminator, so the buffer starts zeroed and its last byte is kept out
    // of reach.
    char self[4096] = {0};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The child runs as a separate process so that everything it writes, on stdout and stderr
    // alike, can be searched. Its DISABLED_ prefix keeps it out of normal runs, hence the extra
    // flag beside the filter.
    const auto run = zvk_testing::run_command(zvk_testing::shell_quoted(self) +
                                              " --gtest_also_run_disabled_tests"
                                              " --gtest_filter=AccountCallsChild.DISABLED_FailingCallsPrintTheirTexts 2>&1");
    // These three checks give the last one its meaning: a child that crashed, matched no test or
    // printed nothing would also show no token.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("child done"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/422: name is empty"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("tok-3a7c91e0"), std::string::npos) << run.output;
}

}  // namespace
