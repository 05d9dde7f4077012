// Browser sign-in end to end: the store beside the stand-in OAuth provider
// (testing/oauth_provider), with libcurl as the browser that follows each
// redirect by hand, and the launcher's token exchange and log-out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fmt/format.h>
#include <thread>

#include "testing/store/free_port.hpp"
#include "testing/store/http_client.hpp"
#include "testing/store/oauth_stand_in.hpp"
#include "testing/store/store_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_store/db/database.hpp"
#include "zvk_store/oauth/provider.hpp"
#include "zvk_store/oauth/secret.hpp"
#include "zvk_store/service.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store {
namespace {

using nlohmann::json;
using zvk_testing::http_get;
using zvk_testing::http_send;
using zvk_testing::StoreBackend;

// The value of `key` in an address's query.
std::string query_value(const std::string& url, const std::string& key) {
    // Gives the raw value without percent-decoding, which is enough for base64url codes and
    // states. An absent key gives an empty text.
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return {};
    std::string rest = url.substr(q + 1);
    // For "code=A&state=B" and "state", the first pair ends at 6, the search resumes at 7 and
    // returns "B". The last pair sets `end` to the size, so `start` passes it and the loop stops.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        const std::string pair = rest.substr(start, end - start);
        // The "=" belongs to the match, so "code" does not match a key that merely begins with it.
        if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
        start = end + 1;
    }
    return {};
}

// The launcher's two halves: the challenge travels with the start, and the verifier is held back
// until the token exchange.
struct Proof {
    std::string verifier, challenge;
};

// The challenge is made from the digest's raw bytes, not its hex text, exactly as exchange_code
// recomputes it.
Proof new_proof() {
    auto v = new_b64url_secret();
    return {*v, b64url(sha256_bytes(*v))};
}

// The launcher's exchange body for the loopback address the browser landed on.
json exchange_of(const std::string& landed, const std::string& verifier) {
    // The code and the state both come from the landed address, as the launcher would read them;
    // the verifier never passed through the browser.
    return {{"code", query_value(landed, "code")}, {"state", query_value(landed, "state")}, {"verifier", verifier}};
}

// Runs against real store and provider processes, once for each database backend. SetUp prepares
// only the secret; each test calls start() itself, because the provider's failure and user are
// chosen there.
class SignIn : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        // The random part makes the secret unique, so finding it in a log or a database file can
        // only mean that it leaked there.
        secret = "provider-secret-" + *new_token();
        secret_file = folder.write("client.secret", secret + "\n");
        // The secret's reader refuses a file that others may read, as the StoreOAuthSecret test
        // below shows.
        chmod(secret_file.c_str(), 0600);
    }

    // The provider, failing at `fail` ("token:500") when given; then the store.
    void start(const std::string& fail = {}, const json& user = {{"id", "80351110224678912"},
                                                                  {"username", "Nelly\u0007 Hoops"},
                                                                  {"avatar", "http://127.0.0.1:1/a.png"}}) {
        // The provider comes first because the store's settings are made from it, and the store's
        // port is picked before those settings, which need it.
        std::string why;
        provider = zvk_testing::OAuthStandIn::start(ZVK_OAUTH_PROVIDER, folder.path(), secret_file, user, fail, why);
        ASSERT_TRUE(provider) << why;
        provider_base = provider->base();
        zvk_testing::StoreOptions options;
        options.backend = GetParam();
        options.seed = false;
        options.port = zvk_testing::free_port();
        options.settings = provider->store_settings(options.port);
        bool skipped = false;
        store = zvk_testing::StoreFixture::start(ZVK_STORE_PROGRAM, options, why, skipped);
        // A start reported as skipped marks the test as skipped, unless
        // PostgresCluster::required() holds; then the assertion below fails it.
        if (!store && skipped && !zvk_testing::PostgresCluster::required()) GTEST_SKIP() << why;
        ASSERT_TRUE(store) << why;
    }

    // The browser's road from the launcher's address to the loopback; the
    // last answer (the loopback redirect, or the page that stopped it).
    zvk_testing::HttpReply browse(const std::string& start_path, std::vector<zvk_testing::HttpReply>* steps = nullptr) {
        // An address on port 45678 is returned, not fetched, since no launcher listens there. A
        // page with a status other than 302 ends the road as well.
        auto r = http_get(store->url(start_path));
        // A good sign-in follows two redirects, store to provider and provider back to store. The
        // bound of four keeps a redirect loop from hanging the test.
        for (int hop = 0; hop < 4 && r.status == 302 && r.location.rfind("http://127.0.0.1:45678/", 0) != 0; ++hop) {
            if (steps) steps->push_back(r);
            r = http_get(r.location);
        }
        return r;
    }

    // Counts rows through a connection of its own, past the store's HTTP side, and includes
    // accounts marked deleted.
    long accounts() {
        auto db = db::Database::open(store->database(), 1);
        EXPECT_TRUE(db);
        soci::session sql((*db)->pool());
        long n = 0;
        sql << "SELECT COUNT(*) FROM accounts", soci::into(n);
        return n;
    }

    // Members are destroyed in reverse order: the store stops first, then the provider it calls,
    // and the folder that holds their files goes last. Keep this order when adding members.
    zvk_testing::TempDir folder;
    std::string secret;
    std::filesystem::path secret_file;
    std::unique_ptr<zvk_testing::OAuthStandIn> provider;
    std::string provider_base;
    std::unique_ptr<zvk_testing::StoreFixture> store;
};

TEST_P(SignIn, TheBrowserRoadEndsAtTheLoopbackAndTheCodeBuysOneSession) {
    start();
    // The provider's name is taken already: the new account's is numbered.
    ASSERT_TRUE(store->make_account("Nelly Hoops", "player"));
    // The proof is made before browsing: its challenge goes into the start address, and its
    // verifier is first sent in the exchange below.
    const Proof proof = new_proof();
    std::vector<zvk_testing::HttpReply> steps;
    auto landed = browse("/auth/discord?port=45678&challenge=" + proof.challenge, &steps);
    // Only followed redirects are recorded; the third one, to the loopback, is the returned
    // answer.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].location.rfind(provider_base + "/authorize?", 0), 0u) << steps[0].location;
    ASSERT_EQ(landed.status, 302) << landed.body;
    EXPECT_EQ(landed.location.rfind("http://127.0.0.1:45678/signed-in?code=", 0), 0u) << landed.location;
    const std::string code = query_value(landed.location, "code"), state = query_value(landed.location, "state");
    // The state must come back unchanged, since the exchange is checked against its hash.
    EXPECT_EQ(state, query_value(steps[0].location, "state"));

    const json exchange = {{"code", code}, {"state", state}, {"verifier", proof.verifier}};
    auto session = http_send("POST", store->url("/auth/token"), std::nullopt, exchange);
    ASSERT_EQ(session.status, 200) << session.body;
    const json s = session.json();
    const std::string token = s["token"];
    const json me = s["account"];
    for (const char* key : {"id", "name", "show_discord", "uploaded_avatar", "role", "joined"})
        EXPECT_TRUE(me.contains(key)) << key << " " << me.dump();
    EXPECT_EQ(me["name"], "Nelly Hoops 2");  // the bell character removed, and made unique
    EXPECT_EQ(me["discord_username"], "Nelly Hoops");
    EXPECT_EQ(me["role"], "player");
    EXPECT_FALSE(me["uploaded_avatar"].get<bool>());
    EXPECT_FALSE(me.contains("name_change_after"));
    // The stand-in's avatar is no https address: nothing is fetched or served.
    EXPECT_EQ(http_get(store->url("/avatars/" + me["id"].get<std::string>())).status, 404);

    // The same body a second time: the first exchange spent the code.
    EXPECT_EQ(http_send("POST", store->url("/auth/token"), std::nullopt, exchange).status, 401);
    auto got = http_get(store->url("/me"), token);
    ASSERT_EQ(got.status, 200);
    // The exchange and "/me" must describe the account alike, member for member.
    EXPECT_EQ(got.json(), me);

    // A second sign-in of the same provider account finds the same account.
    const Proof again = new_proof();
    auto second = browse("/auth/discord?port=45678&challenge=" + again.challenge);
    auto session2 = http_send("POST", store->url("/auth/token"), std::nullopt, exchange_of(second.location, again.verifier));
    ASSERT_EQ(session2.status, 200) << session2.body;
    EXPECT_EQ(session2.json()["account"]["id"], me["id"]);
    // Two accounts: the one made by hand to occupy the name, and the one shared by both sign-ins.
    EXPECT_EQ(accounts(), 2);

    // Logging out ends this one token; the session from the second sign-in must go on working.
    EXPECT_EQ(http_send("POST", store->url("/auth/logout"), token, json::object()).status, 204);
    EXPECT_EQ(http_get(store->url("/me"), token).status, 401);
    EXPECT_EQ(http_get(store->url("/me"), session2.json()["token"].get<std::string>()).status, 200);

    // Neither the secret nor an issued token is written anywhere.
    std::vector<std::filesystem::path> files = {provider->log(), store->folder() / "serve.log"};
    // SQLite keeps its data in files that can be searched here. The "-wal" file is included
    // because recent writes may sit there before they reach the main file.
    if (GetParam() == StoreBackend::Sqlite)
        for (const char* name : {"store.sqlite", "store.sqlite-wal"}) files.push_back(store->folder() / name);
    const std::string tokens[] = {secret, token, session2.json()["token"].get<std::string>()};
    for (const auto& f : files) {
        const std::string text = zvk_testing::text_of(f);
        for (const auto& t : tokens) EXPECT_EQ(text.find(t), std::string::npos) << f << " holds a secret";
    }
    // An empty log would let the search above pass without having checked anything.
    EXPECT_FALSE(zvk_testing::text_of(provider->log()).empty());
}

// Spoils one member at a time, so that each of the two comparisons in exchange_code is shown to
// refuse by itself.
TEST_P(SignIn, AWrongVerifierOrStateIsRefusedAndSpendsTheCode) {
    start();
    for (const char* wrong : {"verifier", "state"}) {
        const Proof proof = new_proof();
        auto landed = browse("/auth/discord?port=45678&challenge=" + proof.challenge);
        ASSERT_EQ(landed.status, 302);
        json exchange = exchange_of(landed.location, proof.verifier);
        json bad = exchange;
        // The replacement is a well-formed secret, so the length checks let it through and the
        // refusal comes from the comparison.
        bad[wrong] = new_proof().verifier;
        auto refused = http_send("POST", store->url("/auth/token"), std::nullopt, bad);
        EXPECT_EQ(refused.status, 401) << wrong;
        EXPECT_TRUE(refused.json().contains("error"));
        // The correct body now fails too, which shows that the bad attempt used up the code.
        EXPECT_EQ(http_send("POST", store->url("/auth/token"), std::nullopt, exchange).status, 401) << wrong;
    }
    // A missing code, a code that is a number and a body that is no object all get the plain 401,
    // not a server error.
    for (const json& body : {json::object(), json{{"code", 1}}, json::array()})
        EXPECT_EQ(http_send("POST", store->url("/auth/token"), std::nullopt, body).status, 401) << body.dump();
}

TEST_P(SignIn, BadStartsAndStatesNeverReachTheLoopback) {
    start();
    const Proof proof = new_proof();
    const std::string c = proof.challenge;
    // In order: a port below 1024, one above 65535, a challenge of 42 characters, no challenge, no
    // port, a challenge of 43 characters whose last decodes to "/", and a port that is not a
    // number.
    for (const std::string& query : {"port=80&challenge=" + c, "port=70000&challenge=" + c, "port=45678&challenge=" + c.substr(1),
                                     std::string("port=45678"), "challenge=" + c, "port=45678&challenge=" + c.substr(1) + "%2F",
                                     "port=045678x&challenge=" + c}) {
        auto r = http_get(store->url("/auth/discord?" + query));
        EXPECT_EQ(r.status, 400) << query;
        EXPECT_TRUE(r.location.empty()) << query;
        EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
        EXPECT_NE(r.body.find("You may close this page"), std::string::npos);
    }
    // A state the store never issued.
    auto forged = http_get(store->url("/auth/discord/return?code=abc&state=" + new_proof().challenge));
    EXPECT_EQ(forged.status, 400);
    EXPECT_TRUE(forged.location.empty());
    // A state used twice: the provider's return replayed.
    auto to_provider = http_get(store->url("/auth/discord?port=45678&challenge=" + c));
    // This answer's location is the store's own return address with code and state; requesting it
    // twice is the replay.
    auto to_store = http_get(to_provider.location);
    ASSERT_EQ(to_store.status, 302);
    auto first = http_get(to_store.location);
    EXPECT_EQ(first.location.rfind("http://127.0.0.1:45678/", 0), 0u);
    auto replay = http_get(to_store.location);
    EXPECT_EQ(replay.status, 400);
    EXPECT_TRUE(replay.location.empty());
    // The one account comes from the first return; neither the forged state nor the replay made
    // another.
    EXPECT_EQ(accounts(), 1);
}

TEST_P(SignIn, AProviderFailureShowsThePageAndMakesNoAccount) {
    for (const char* fail : {"token:500", "user:500"}) {
        // Both rounds share the folder, so the first round's log is cleared before the second
        // provider starts. Removing a file that is not there is no error.
        std::filesystem::remove(folder.path() / "provider.log");
        start(fail);
        auto r = browse("/auth/discord?port=45678&challenge=" + new_proof().challenge);
        EXPECT_EQ(r.status, 502) << fail;
        EXPECT_TRUE(r.location.empty());
        // The provider's status reaches the page through the error text of the failed call, and
        // that text must not carry the client secret.
        EXPECT_NE(r.body.find("answered 500"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find(secret), std::string::npos);
        // Both failures happen before provider_return opens the transaction that makes the
        // account.
        EXPECT_EQ(accounts(), 0) << fail;
        // Both processes are stopped before the next round starts new ones, the store first
        // because it calls the provider.
        store.reset();
        provider.reset();
    }
}

TEST_P(SignIn, ATokenEndsAfterNinetyDaysUnusedAndUseKeepsItAlive) {
    start();
    const Proof proof = new_proof();
    auto landed = browse("/auth/discord?port=45678&challenge=" + proof.challenge);
    auto session = http_send("POST", store->url("/auth/token"), std::nullopt, exchange_of(landed.location, proof.verifier));
    ASSERT_EQ(session.status, 200);
    const std::string token = session.json()["token"];
    auto db = db::Database::open(store->database(), 1);
    ASSERT_TRUE(db);
    soci::session sql((*db)->pool());
    const std::string hash = sha256_hex(token);
    // Moves the token's last use into the past directly in the table, in place of waiting. 89 and
    // 91 days lie a full day either side of the limit, so the seconds the test takes do not
    // matter.
    const auto set_last_used = [&](int days_ago) {
        const std::string at = stamp_days_after(stamp_now(), -days_ago);
        sql << "UPDATE tokens SET last_used = :u WHERE token_hash = :h", soci::use(at), soci::use(hash);
    };
    set_last_used(89);
    EXPECT_EQ(http_get(store->url("/me"), token).status, 200);
    std::string last_used;
    sql << "SELECT last_used FROM tokens WHERE token_hash = :h", soci::into(last_used), soci::use(hash);
    EXPECT_EQ(last_used.substr(0, 10), stamp_now().substr(0, 10));  // the use was recorded
    set_last_used(91);
    EXPECT_EQ(http_get(store->url("/me"), token).status, 401);
    // Asked again because the refused use must not have renewed the token.
    EXPECT_EQ(http_get(store->url("/me"), token).status, 401);
}

// The lambda ends each test's name with its backend, so that a failure shows which database it ran
// on.
INSTANTIATE_TEST_SUITE_P(Backends, SignIn, ::testing::Values(StoreBackend::Sqlite, StoreBackend::Postgresql),
                         [](const auto& info) { return info.param == StoreBackend::Sqlite ? "Sqlite" : "Postgresql"; });

TEST(StoreOAuthSecret, ComesFromAPrivateFileAndNeverFromAFileOthersMayRead) {
    zvk_testing::TempDir dir;
    OAuthSettings s;
    // With no client id the reader gives an empty secret, not an error, so a store without sign-in
    // can still start.
    EXPECT_EQ(*oauth::read_client_secret(s), "");  // no client id: no sign-in
    s.client_id = "id";
    // A variable left over from the surrounding shell would win over the file and spoil the checks
    // that follow.
    unsetenv(oauth::secret_variable);
    EXPECT_FALSE(oauth::read_client_secret(s));
    s.secret_file = dir.write("secret", "shh\n").string();
    chmod(s.secret_file.c_str(), 0644);
    auto open_to_others = oauth::read_client_secret(s);
    ASSERT_FALSE(open_to_others);
    // The error may say what is wrong with the file but must not quote what is in it.
    EXPECT_EQ(open_to_others.error().find("shh"), std::string::npos);
    chmod(s.secret_file.c_str(), 0600);
    // The file holds "shh\n"; the line end is not part of the secret.
    EXPECT_EQ(*oauth::read_client_secret(s), "shh");
    setenv(oauth::secret_variable, "from-env", 1);
    // The file is still readable at this point, so this shows that the environment variable goes
    // first.
    EXPECT_EQ(*oauth::read_client_secret(s), "from-env");
    unsetenv(oauth::secret_variable);
}

TEST(StoreOAuthUser, ProviderTextsAreCleanedBoundedAndAvatarsOnlyHttps) {
    OAuthSettings s;
    struct Case {
        json user;
        std::string id, name;
        std::optional<std::string> avatar;
    };
    const std::string long_name(200, 'x');
    // The first case fills the address template. The second takes a number as id and drops control
    // characters and outer spaces, though "[31m" stays as ordinary text. The third cuts 200
    // characters to 64 and refuses an avatar with path parts. In the fourth the id is kept as
    // given but yields no picture address.
    const Case cases[] = {
        {{{"id", "42"}, {"username", "Moss"}, {"avatar", "abc"}}, "42", "Moss",
         "https://cdn.discordapp.com/avatars/42/abc.png"},
        {{{"id", 42}, {"username", " \u001b[31mRed\u0085 "}}, "42", "[31mRed", std::nullopt},
        {{{"id", "7"}, {"username", long_name}, {"avatar", "../../evil"}}, "7", std::string(64, 'x'), std::nullopt},
        {{{"id", "7/../x"}, {"avatar", "abc"}}, "7/../x", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto u = oauth::read_user(c.user.dump(), s);
        ASSERT_TRUE(u) << c.user.dump();
        EXPECT_EQ(u->id, c.id);
        EXPECT_EQ(u->name, c.name);
        EXPECT_EQ(u->avatar_url, c.avatar) << c.user.dump();
    }
    // With this template the provider's value is the whole address, so its scheme decides: http
    // gives no avatar, https is kept.
    s.avatar_url = "{avatar}";
    EXPECT_FALSE(oauth::read_user(json{{"id", "1"}, {"avatar", "http://x/a.png"}}.dump(), s)->avatar_url);
    EXPECT_EQ(oauth::read_user(json{{"id", "1"}, {"avatar", "https://x/a.png"}}.dump(), s)->avatar_url, "https://x/a.png");
    // An id is required, unlike the name, which may be missing as in the fourth case above.
    EXPECT_FALSE(oauth::read_user(json{{"username", "no id"}}.dump(), s));
    EXPECT_FALSE(oauth::read_user("[1,", s));
    // fetch_avatar refuses plain http by itself too, not relying on read_user to have filtered the
    // address.
    EXPECT_FALSE(oauth::fetch_avatar("http://127.0.0.1:1/a.png", 200'000));
    EXPECT_FALSE(oauth::read_access_token(R"({"access_token": 5})"));
    EXPECT_EQ(*oauth::read_access_token(R"({"access_token": "t"})"), "t");
}

}  // namespace
}  // namespace zvk_store
