// The store program end to end: started on a seeded database (SQLite, and
// PostgreSQL where it is installed) and spoken to over HTTP as the
// launcher does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fmt/format.h>

#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/store/http_client.hpp"
#include "testing/store/store_fixture.hpp"
#include "testing/store/submission_body.hpp"
#include "zvk_store/tokens.hpp"

namespace zvk_store {
namespace {

using zvk_testing::http_get;
using zvk_testing::http_send;
using zvk_testing::StoreBackend;
using nlohmann::json;

// Each test gets a fresh fixture, so SetUp starts a new store for every test and backend, and the
// tests can change seeded data without disturbing one another. They read that data through the
// tokens, ids and listing numbers on `store`, and talk to the program only through `url` and the
// HTTP helpers.
class StoreService : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override { start({}); }

    // Also callable from a test body after `store.reset()`, for a store with other settings. The
    // backend in `options` is overwritten by the test parameter, so callers need not set it.
    void start(zvk_testing::StoreOptions options) {
        options.backend = GetParam();
        std::string why;
        bool skipped = false;
        store = zvk_testing::StoreFixture::start(ZVK_STORE_PROGRAM, options, why, skipped);
        // A backend that cannot be had skips the test, unless PostgreSQL is required here; then
        // the skip falls through to the assertion below and becomes a failure. When either happens
        // inside SetUp, gtest does not run the test body, so tests may use `store` without a null
        // check.
        if (!store && skipped && !zvk_testing::PostgresCluster::required()) GTEST_SKIP() << why;
        ASSERT_TRUE(store) << why;
    }

    std::string url(const std::string& path) const { return store->url(path); }

    // The checks are EXPECT because gtest's ASSERT macros need a function returning void. After a
    // wrong status the body is therefore still parsed and returned, and the failure message
    // carries the path and the body.
    json get_json(const std::string& path, const std::optional<std::string>& token = std::nullopt) {
        auto r = http_get(url(path), token);
        EXPECT_EQ(r.status, 200) << path << " " << r.body;
        EXPECT_EQ(r.content_type, "application/json") << path;
        return r.json();
    }

    // The catalogue entry of a pack, found through a search for its name.
    json listed(const std::string& query, const std::string& id) {
        // The query goes into the address as it is, so callers pass it percent-encoded:
        // "court%2020" searches for "court 20". Only the first page of results is looked through,
        // so the query must be narrow enough for the pack to be on it. The page is kept in a
        // variable because looping over a member of a temporary would leave a dangling reference.
        const json page = get_json("/packs?q=" + query);
        for (const auto& p : page["packs"])
            if (p["id"] == id) return p;
        // The failure is recorded without ending the test; the empty object lets the caller go on
        // to its own comparisons.
        ADD_FAILURE() << id << " is not listed";
        return json::object();
    }

    // Null until `start` succeeds. Resetting it lets go of the running store before another is
    // started.
    std::unique_ptr<zvk_testing::StoreFixture> store;
};

TEST_P(StoreService, CataloguePagesSortSearchAndFilterApprovedListings) {
    // All 15 matches fit on one page of 24, which is why "more" is false.
    auto page = get_json("/packs?sort=installs&page=1&q=cup%20hoops");
    ASSERT_EQ(page["packs"].size(), 15u);
    EXPECT_FALSE(page["more"].get<bool>());
    // The largest value lets the first pack pass the comparison; from then on each count may be
    // equal to or below the one before, which is what a falling sort with ties gives.
    std::uint64_t last = UINT64_MAX;
    for (const auto& p : page["packs"]) {
        // Exactly 15 members together with the 15 names checked below means that an entry has no
        // others, so adding a field to the catalogue entry has to be matched here.
        EXPECT_EQ(p.size(), 15u) << p.dump();
        for (const char* key : {"id", "name", "version", "kind", "description", "author", "engine", "licence", "listing",
                                "url", "sha256", "size", "rating", "installs", "updated"})
            EXPECT_TRUE(p.contains(key)) << key;
        EXPECT_NE(p["name"].get<std::string>().find("Cup Hoops"), std::string::npos);
        EXPECT_LE(p["installs"].get<std::uint64_t>(), last);
        last = p["installs"].get<std::uint64_t>();
        EXPECT_NE(p["id"], "pending.pack");
    }
    EXPECT_EQ(page["packs"][0]["installs"], 4);
    // Words are found in names and descriptions alike, in any case.
    EXPECT_EQ(get_json("/packs?q=HOOPS")["packs"].size(), 24u);
    // With the 24 on the first page this makes 30 matches for "hoops", against 15 for "cup hoops".
    EXPECT_EQ(get_json("/packs?q=hoops&page=2")["packs"].size(), 6u);
    // The query decodes to a single percent sign. As an SQL LIKE wildcard it would match every
    // pack; no results shows that it is searched for as plain text.
    EXPECT_EQ(get_json("/packs?q=%25")["packs"].size(), 0u);

    // 60 packs: pages of 24, "more" until the last; page 0 is page 1.
    auto first = get_json("/packs?page=1");
    EXPECT_TRUE(first["more"].get<bool>());
    EXPECT_EQ(get_json("/packs?page=0"), first);
    EXPECT_EQ(first["packs"][0]["listing"], store->listings.back()) << "newest first";
    EXPECT_TRUE(get_json("/packs?page=2")["more"].get<bool>());
    auto third = get_json("/packs?page=3");
    // Two full pages take 48 of the 60 packs, which leaves 12. A page past the end is an empty
    // list with status 200, not an error.
    EXPECT_EQ(third["packs"].size(), 12u);
    EXPECT_FALSE(third["more"].get<bool>());
    EXPECT_EQ(get_json("/packs?page=4")["packs"].size(), 0u);

    // The filter is applied before paging: 24 on the first page and 6 here are 30 packs of this
    // kind.
    auto gameplay = get_json("/packs?kind=Gameplay&sort=name&page=2");
    EXPECT_EQ(gameplay["packs"].size(), 6u);
    for (const auto& p : gameplay["packs"]) EXPECT_EQ(p["kind"], "Gameplay");
    auto by_name = get_json("/packs?sort=name")["packs"];
    EXPECT_EQ(by_name[0]["name"], "Cup Hoops Arena 0");
    auto by_rating = get_json("/packs?sort=rating")["packs"];
    EXPECT_EQ(by_rating[0]["rating"]["average"], 5.0);
    EXPECT_EQ(by_rating[0]["rating"]["count"], 1);
    // A pack without ratings has a null average rather than 0, and sorts after the rated ones;
    // index 23 is the last entry of the first page.
    EXPECT_TRUE(by_rating[23]["rating"]["average"].is_null());

    // Unknown sort orders and kinds and a page that is no number are refused, not replaced by a
    // default.
    EXPECT_EQ(http_get(url("/packs?sort=best")).status, 400);
    EXPECT_EQ(http_get(url("/packs?page=x")).status, 400);
    EXPECT_EQ(http_get(url("/packs?kind=Audio")).status, 400);
}

TEST_P(StoreService, PackPagesListEveryApprovedVersionAndUnknownPacksAre404) {
    auto r = http_get(url("/packs/nope"));
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.json().contains("error"));
    EXPECT_EQ(http_get(url("/packs/pending.pack")).status, 404) << "pending versions are not listed";
    // Escapes in the path are decoded, and an id never reaches SQL text.
    EXPECT_EQ(get_json("/packs/seed%2Epack-07")["id"], "seed.pack-07");
    EXPECT_EQ(http_get(url("/packs/x'%20OR%20'1'='1")).status, 404);

    // The higher version is submitted and approved first, so neither the order of submission nor
    // that of approval gives the expected result. Text order would not either, as "1.10.0" sorts
    // below "1.2.0"; the parts have to be compared as numbers, 10 above 2.
    auto body = zvk_testing::submission_body({.id = "seed.pack-07", .version = "1.10.0", .name = "Street Court 7"});
    const auto later = http_send("POST", url("/listings"), store->player.token, body).json()["listing"];
    body["manifest"]["version"] = "1.2.0";
    const auto earlier = http_send("POST", url("/listings"), store->player.token, body).json()["listing"];
    // Both must be approved before the page is read, since pending versions are left out of it.
    for (const auto& n : {later, earlier})
        ASSERT_EQ(http_send("POST", url(fmt::format("/review/{}", n.get<std::uint64_t>())), store->reviewer.token,
                            {{"decision", "approve"}, {"note", ""}})
                      .status,
                  204);
    auto versions = get_json("/packs/seed.pack-07")["versions"];
    // The two approved here and the version the seed already had.
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0]["version"], "1.10.0");
    EXPECT_EQ(versions[1]["version"], "1.2.0");
    // The catalogue shows the pack once, at its newest version.
    int shown = 0;
    const json page = get_json("/packs?q=street%20court%207");
    for (const auto& p : page["packs"]) {
        // A search can bring up other packs whose name or description holds the same words, so
        // only entries with this id are counted.
        if (p["id"] != "seed.pack-07") continue;
        ++shown;
        EXPECT_EQ(p["version"], "1.10.0");
        EXPECT_EQ(p["listing"], later);
    }
    EXPECT_EQ(shown, 1);
}

TEST_P(StoreService, SubmissionsWaitForAReviewerWhoseDecisionIsAudited) {
    auto body = zvk_testing::submission_body({.id = "new.pack", .version = "1.0.0", .name = "Brand new"});
    auto r = http_send("POST", url("/listings"), store->player2.token, body);
    ASSERT_EQ(r.status, 201) << r.body;
    const std::uint64_t n = r.json()["listing"];
    EXPECT_EQ(get_json("/packs?q=brand")["packs"].size(), 0u);

    // The first submission is still waiting for review, yet its version number is already taken.
    // The refusal is a 422 with a "problems" list, and the first problem names the version.
    auto again = http_send("POST", url("/listings"), store->player2.token, body);
    EXPECT_EQ(again.status, 422);
    ASSERT_TRUE(again.json()["problems"].is_array());
    EXPECT_NE(again.json()["problems"][0].get<std::string>().find("1.0.0"), std::string::npos);
    // Another account may not list versions of this pack.
    body["manifest"]["version"] = "1.0.1";
    // The pack id belongs to the first account that submitted it, even before any version is
    // approved.
    EXPECT_EQ(http_send("POST", url("/listings"), store->player.token, body).status, 422);

    EXPECT_EQ(http_get(url("/review/queue"), store->player.token).status, 403);
    auto queue = get_json("/review/queue", store->reviewer.token);
    // The seeded pending listing comes first and the new one second, so the queue runs from oldest
    // to newest.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1]["listing"], n);
    EXPECT_EQ(queue[1]["listed_before"], 0);
    EXPECT_EQ(queue[1]["provenance"]["own_work"], true);
    EXPECT_EQ(queue[1]["author"]["id"], store->player2.id);

    // The refusals come before the approval on purpose: each must leave the listing undecided, or
    // the approval would not get its 204. A missing or unknown token gives 401, an account without
    // the role 403, and an unknown decision 422.
    const json approve = {{"decision", "approve"}, {"note", "Nice."}};
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), store->player.token, approve).status, 403);
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), std::nullopt, approve).status, 401);
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), std::string(64, '0'), approve).status, 401);
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), store->reviewer.token, {{"decision", "maybe"}}).status, 422);
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), store->reviewer.token, approve).status, 204);
    // A decision is final: a listing already decided answers 409, even to the same decision by the
    // same reviewer.
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", n)), store->reviewer.token, approve).status, 409);
    EXPECT_EQ(get_json("/packs?q=brand")["packs"].size(), 1u);

    // An admin may review as well, and the note given here reaches the submitter through
    // /me/listings below.
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/{}", store->pending)), store->admin.token,
                        {{"decision", "reject"}, {"note", "Broken archive."}})
                  .status,
              204);
    auto mine = get_json("/me/listings", store->player2.token);
    // Both belong to this account and come newest first, so the seeded listing that was rejected
    // last is still second.
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]["status"], "approved");
    EXPECT_EQ(mine[1]["status"], "rejected");
    EXPECT_EQ(mine[1]["note"], "Broken archive.");

    // A second version of a listed pack tells the reviewer so.
    body["manifest"]["version"] = "1.1.0";
    ASSERT_EQ(http_send("POST", url("/listings"), store->player2.token, body).status, 201);
    // Both earlier listings are decided, so the new version is alone in the queue and stands at
    // index 0. The count is 1 for the approved 1.0.0.
    EXPECT_EQ(get_json("/review/queue", store->reviewer.token)[0]["listed_before"], 1);
}

// A rating or install is tied to the account and the listing, so a repeated rating replaces the
// earlier one and a repeated install adds nothing. Both are checked through the figures in the
// catalogue.
TEST_P(StoreService, RatingsAndInstallsAreKeptOncePerAccount) {
    const auto n = store->listings[20];
    const std::string path = fmt::format("/ratings/{}", n);
    ASSERT_EQ(http_send("PUT", url(path), store->player.token, {{"stars", 5}}).status, 204);
    ASSERT_EQ(http_send("PUT", url(path), store->player2.token, {{"stars", 2}}).status, 204);
    // Replaces the 2 stars given just before. The average is then (5 + 4) / 2 = 4.5 over 2
    // ratings; keeping all three would give (5 + 2 + 4) / 3, about 3.67.
    ASSERT_EQ(http_send("PUT", url(path), store->player2.token, {{"stars", 4}}).status, 204);
    // The values just outside the range of 1 to 5. The average of 4.5 further down also shows that
    // the refused ones left the stored 5 alone.
    for (int bad : {0, 6}) EXPECT_EQ(http_send("PUT", url(path), store->player.token, {{"stars", bad}}).status, 422);
    EXPECT_EQ(http_send("PUT", url("/ratings/999999"), store->player.token, {{"stars", 3}}).status, 404);
    auto entry = listed("court%2020", "seed.pack-20");
    EXPECT_EQ(entry["rating"]["average"], 4.5);
    EXPECT_EQ(entry["rating"]["count"], 2);
    // Changing the other account's rating from 5 to 2 gives (2 + 4) / 2 = 3.0, still over 2
    // ratings.
    ASSERT_EQ(http_send("PUT", url(path), store->player.token, {{"stars", 2}}).status, 204);
    entry = listed("court%2020", "seed.pack-20");
    EXPECT_EQ(entry["rating"]["average"], 3.0);
    EXPECT_EQ(entry["rating"]["count"], 2);
    auto mine = get_json("/me/ratings", store->player2.token);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0], json({{"pack", "seed.pack-20"}, {"listing", n}, {"stars", 4}}));

    // Compared with the count before, because the seed may already have installs of this listing.
    // Three calls by one account raise it by one, and the repeats still answer 204, so a launcher
    // can report an install again without harm.
    const auto before = entry["installs"].get<std::uint64_t>();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(http_send("POST", url("/installs"), store->player2.token, {{"listing", n}}).status, 204);
    EXPECT_EQ(listed("court%2020", "seed.pack-20")["installs"], before + 1);
    // A listing that is not approved is treated as unknown.
    EXPECT_EQ(http_send("POST", url("/installs"), store->player2.token, {{"listing", store->pending}}).status, 404);
    EXPECT_EQ(http_send("POST", url("/installs"), std::nullopt, {{"listing", n}}).status, 401);
}

TEST_P(StoreService, CollectionsAreRevisedByTheirOwnerAndSayWhenComplete) {
    auto c = get_json("/collections/" + store->collection);
    EXPECT_EQ(c["revision"], 1);
    EXPECT_EQ(c["packs"], 3);
    EXPECT_EQ(c["complete"], true);
    ASSERT_EQ(c["items"].size(), 3u);
    EXPECT_EQ(c["items"][1]["enabled"], false);
    EXPECT_EQ(c["items"][1]["listing"], store->listings[1]);
    EXPECT_EQ(c["items"][1]["listed"], true);
    EXPECT_EQ(c["items"][0].size(), 11u);
    // A leading letter keeps the id from being read as a number where a report's "target_id" may
    // be either a number or text.
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(store->collection[0])));

    // The doubled braces make "items" an array holding one object; with one pair fewer, the two
    // members would form an object instead. This body is sent by two accounts below.
    const json again = {{"description", ""},
                        {"items", {{{"enabled", true}, {"listing", store->listings[5]}}}},
                        {"name", "Starter set"}};
    // Posting a name the account already uses revises that collection: the id stays, the revision
    // goes from 1 to 2, and the items are replaced rather than added to, so one is left of three.
    auto r = http_send("POST", url("/collections"), store->player.token, again);
    ASSERT_EQ(r.status, 201);
    EXPECT_EQ(r.json()["id"], store->collection);
    c = get_json("/collections/" + store->collection);
    EXPECT_EQ(c["revision"], 2);
    EXPECT_EQ(c["items"].size(), 1u);
    // The same name by someone else is a collection of its own.
    auto other = http_send("POST", url("/collections"), store->player2.token, again).json()["id"].get<std::string>();
    EXPECT_NE(other, store->collection);
    // Only listed versions may go into a collection, so a pending one is refused as a whole
    // request.
    EXPECT_EQ(http_send("POST", url("/collections"), store->player.token,
                        {{"description", ""}, {"items", {{{"enabled", true}, {"listing", store->pending}}}}, {"name", "x"}})
                  .status,
              422);

    auto page = get_json("/collections?sort=name&page=0&q=starter");
    EXPECT_EQ(page["collections"].size(), 2u);
    EXPECT_FALSE(page["more"].get<bool>());

    // A listing taken off the store leaves the collection incomplete.
    ASSERT_EQ(http_send("POST", url("/reports"), store->player2.token,
                        {{"note", ""}, {"reason", "stolen"}, {"target_id", store->listings[5]}, {"target_kind", "listing"}})
                  .status,
              204);
    auto open = get_json("/review/reports", store->reviewer.token);
    // The seeded report is first and the new one second, so index 1 is the report about the
    // listing in the collection.
    ASSERT_EQ(open.size(), 2u);
    ASSERT_EQ(http_send("POST", url(fmt::format("/review/reports/{}", open[1]["id"].get<std::uint64_t>())),
                        store->reviewer.token, {{"action", "remove"}})
                  .status,
              204);
    // The item stays in the collection and is marked as no longer listed; the revision's content
    // is not rewritten. The pack page turns to 404 because its only version is gone.
    c = get_json("/collections/" + store->collection);
    EXPECT_EQ(c["complete"], false);
    EXPECT_EQ(c["items"][0]["listed"], false);
    EXPECT_EQ(http_get(url("/packs/seed.pack-05")).status, 404);

    // The refused attempt has to come first, as the owner's delete ends the collection.
    EXPECT_EQ(http_send("DELETE", url("/collections/" + store->collection), store->player2.token, json::object()).status, 403);
    EXPECT_EQ(http_send("DELETE", url("/collections/" + store->collection), store->player.token, json::object()).status, 204);
    EXPECT_EQ(http_get(url("/collections/" + store->collection)).status, 404);
}

TEST_P(StoreService, ReportsAreKeptPerAccountAndResolvedByRole) {
    auto open = get_json("/review/reports", store->reviewer.token);
    // The seed holds one open report, made by player2 about the fourth listing. The id is sent
    // back as text even where the target is a numbered listing.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["target_id"], std::to_string(store->listings[3]));
    EXPECT_EQ(open[0]["reporter"], "Player Two");
    EXPECT_EQ(open[0]["about"], "Street Court 3 1.0.0");
    // A second report by the same account replaces the first.
    ASSERT_EQ(http_send("POST", url("/reports"), store->player2.token,
                        {{"note", "Still broken."}, {"reason", "broken"}, {"target_id", std::to_string(store->listings[3])},
                         {"target_kind", "listing"}})
                  .status,
              204);
    open = get_json("/review/reports", store->reviewer.token);
    // The replaced report keeps its id as well: `store->report` still resolves it at the end of
    // this test.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["note"], "Still broken.");
    // Account and collection ids hold a letter, so they survive as text.
    ASSERT_EQ(http_send("POST", url("/reports"), store->player.token,
                        {{"note", ""}, {"reason", "rude-name"}, {"target_id", store->player2.id}, {"target_kind", "account"}})
                  .status,
              204);
    // A known kind with an unknown target is 404, while an unknown kind is 422.
    EXPECT_EQ(http_send("POST", url("/reports"), store->player.token,
                        {{"note", ""}, {"reason", "x"}, {"target_id", "nobody"}, {"target_kind", "account"}})
                  .status,
              404);
    EXPECT_EQ(http_send("POST", url("/reports"), store->player.token,
                        {{"note", ""}, {"reason", "x"}, {"target_id", 1}, {"target_kind", "planet"}})
                  .status,
              422);
    open = get_json("/review/reports", store->reviewer.token);
    ASSERT_EQ(open.size(), 2u);
    const auto about_account = open[1]["id"].get<std::uint64_t>();
    const std::string path = fmt::format("/review/reports/{}", about_account);
    // Each refusal must leave the report open for the admin's 204. Closing an account needs the
    // admin role, so the reviewer gets 403 for "close", though "dismiss" and "remove" are open to
    // reviewers.
    EXPECT_EQ(http_send("POST", url(path), store->player.token, {{"action", "dismiss"}}).status, 403);
    EXPECT_EQ(http_send("POST", url(path), store->reviewer.token, {{"action", "close"}}).status, 403);
    EXPECT_EQ(http_send("POST", url(path), store->reviewer.token, {{"action", "explode"}}).status, 422);
    EXPECT_EQ(http_send("POST", url(path), store->admin.token, {{"action", "close"}}).status, 204);
    // As with listings, a report can be resolved once; after that the answer is 409.
    EXPECT_EQ(http_send("POST", url(path), store->admin.token, {{"action", "close"}}).status, 409);
    // Closing takes effect at once: the profile is gone and the token the account held stops
    // working.
    EXPECT_EQ(http_get(url("/accounts/" + store->player2.id)).status, 404);
    EXPECT_EQ(http_get(url("/me"), store->player2.token).status, 401);
    // This report was made by the account just closed, and it still waits for a decision of its
    // own.
    EXPECT_EQ(http_send("POST", url(fmt::format("/review/reports/{}", store->report)), store->reviewer.token,
                        {{"action", "dismiss"}})
                  .status,
              204);
    EXPECT_EQ(get_json("/review/reports", store->reviewer.token).size(), 0u);
}

TEST_P(StoreService, AccountsRenameOnceAMonthAndOnlyAdminsGiveRoles) {
    auto me = get_json("/me", store->player.token);
    EXPECT_EQ(me["name"], "Player");
    EXPECT_EQ(me["role"], "player");
    EXPECT_FALSE(me.contains("name_change_after"));
    // The blanks around the name are trimmed before it is stored. The date of the next allowed
    // change is present only once a rename has been made, hence the check for its absence above.
    auto r = http_send("PUT", url("/me"), store->player.token, {{"name", "  Moss  "}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["name"], "Moss");
    ASSERT_TRUE(r.json().contains("name_change_after"));
    const std::string until = r.json()["name_change_after"];
    auto refused = http_send("PUT", url("/me"), store->player.token, {{"name", "Mass"}});
    EXPECT_EQ(refused.status, 422);
    // The first ten characters are the date part of the timestamp, so the refusal tells the player
    // from which day a new name is possible.
    EXPECT_NE(refused.json()["problems"][0].get<std::string>().find(until.substr(0, 10)), std::string::npos);
    // A change of case alone is allowed during the wait and does not move the date.
    r = http_send("PUT", url("/me"), store->player.token, {{"name", "MOSS"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["name"], "MOSS");
    EXPECT_EQ(r.json()["name_change_after"], until);
    r = http_send("PUT", url("/me"), store->player.token, {{"show_discord", true}});
    EXPECT_EQ(r.json()["show_discord"], true);
    EXPECT_EQ(http_send("PUT", url("/me"), store->player.token, {{"show_discord", "yes"}}).status, 422);
    // Sent by player2, who has not renamed yet, so the refusal comes from the length of 33
    // characters and not from the wait.
    EXPECT_EQ(http_send("PUT", url("/me"), store->player2.token, {{"name", std::string(33, 'x')}}).status, 422);
    // An empty object changes nothing and is accepted; the rate limit test uses it as a harmless
    // write.
    EXPECT_EQ(http_send("PUT", url("/me"), store->player2.token, json::object()).status, 200);

    auto profile = get_json("/accounts/" + store->player.id);
    EXPECT_EQ(profile["name"], "MOSS");
    EXPECT_EQ(profile["packs"].size(), 60u);
    EXPECT_EQ(profile["collections"].size(), 1u);

    const std::string role = "/accounts/" + store->player2.id + "/role";
    // The role of the caller is what refuses this: the same body sent by the admin below gets 204.
    EXPECT_EQ(http_send("PUT", url(role), store->reviewer.token, {{"role", "reviewer"}}).status, 403);
    EXPECT_EQ(http_send("PUT", url(role), store->admin.token, {{"role", "king"}}).status, 422);
    EXPECT_EQ(http_send("PUT", url("/accounts/nobody/role"), store->admin.token, {{"role", "reviewer"}}).status, 404);
    EXPECT_EQ(http_send("PUT", url(role), store->admin.token, {{"role", "reviewer"}}).status, 204);
    // The token is the one from before the change, so the role is looked up for each request and
    // not fixed when a token is made.
    EXPECT_EQ(get_json("/me", store->player2.token)["role"], "reviewer");
    EXPECT_EQ(http_get(url("/review/queue"), store->player2.token).status, 200);
}

TEST_P(StoreService, DeletingAnAccountKeepsItsApprovedListingsUnderDeletedAccount) {
    std::vector<std::uint8_t> png;
    {
        zvk_testing::PngPicture p{.width = 256, .height = 256};
        // Four samples for each pixel, all of one value; the content does not matter here, only
        // that there is an avatar whose removal can be seen.
        p.samples.assign(256 * 256 * 4, 77);
        png = zvk_testing::write_png(p);
    }
    ASSERT_EQ(zvk_testing::http_call({.method = "PUT", .url = url("/me/avatar"), .token = store->player.token,
                                      .body = std::string(png.begin(), png.end()), .content_type = "image/png"})
                  .status,
              204);
    ASSERT_EQ(http_send("DELETE", url("/me"), store->player.token, json::object()).status, 204);
    EXPECT_EQ(http_get(url("/me"), store->player.token).status, 401);
    EXPECT_EQ(http_get(url("/avatars/" + store->player.id)).status, 404);
    EXPECT_EQ(http_get(url("/collections/" + store->collection)).status, 404);
    auto entry = listed("arena%200", "seed.pack-00");
    EXPECT_EQ(entry["author"]["name"], "deleted account");
    EXPECT_EQ(entry["author"]["id"], store->player.id);
    EXPECT_EQ(entry["rating"]["count"], 0) << "its ratings went with it";
}

TEST_P(StoreService, PicturesAreServedBackAsUploadedAndCheckedForSizeAndBytes) {
    auto picture = [](std::uint32_t w, std::uint32_t h) {
        zvk_testing::PngPicture p{.width = w, .height = h};
        // The width is widened before multiplying, so the product is computed in size_t.
        p.samples.resize(static_cast<std::size_t>(w) * h * 4);
        // Values run from 0 to 250 and repeat every 251 samples, for example 0, 7, 14 and, at
        // index 36, 252 % 251 = 1. A row of 256 pixels has 1,024 samples, no multiple of 251, so
        // neighbouring rows differ.
        for (std::size_t i = 0; i < p.samples.size(); ++i) p.samples[i] = static_cast<std::uint16_t>(i * 7 % 251);
        auto b = zvk_testing::write_png(p);
        return std::string(b.begin(), b.end());
    };
    auto put = [&](const std::string& body) {
        return zvk_testing::http_call({.method = "PUT", .url = url("/me/avatar"), .token = store->player.token,
                                       .body = body, .content_type = "image/png"});
    };
    const std::string good = picture(256, 256);
    ASSERT_EQ(put(good).status, 204);
    auto back = http_get(url("/avatars/" + store->player.id));
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.content_type, "image/png");
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary bytes.
    EXPECT_TRUE(back.body == good);
    EXPECT_EQ(get_json("/me", store->player.token)["uploaded_avatar"], true);

    // One pixel too wide: a readable picture of the wrong size is a 422 with "problems", whereas
    // too many bytes is a 413 with "error".
    auto wrong = put(picture(257, 256));
    EXPECT_EQ(wrong.status, 422);
    EXPECT_TRUE(wrong.json()["problems"].is_array());
    // Zero bytes after the picture bring it to one byte over the limit. The picture itself must be
    // smaller than 200,000 bytes, or the unsigned subtraction would wrap round.
    auto too_big = put(good + std::string(200'001 - good.size(), '\0'));
    EXPECT_EQ(too_big.status, 413);
    EXPECT_TRUE(too_big.json().contains("error"));
    EXPECT_EQ(put(good + std::string(200'000 - good.size(), '\0')).status, 204) << "200,000 bytes are accepted";
    EXPECT_EQ(put("not a picture").status, 422);
    // The stored picture is still the padded one, so the refused upload before this did not
    // replace it.
    EXPECT_EQ(http_get(url("/avatars/" + store->player.id)).body.size(), 200'000u);

    EXPECT_EQ(http_send("DELETE", url("/me/avatar"), store->player.token, json::object()).status, 204);
    EXPECT_EQ(http_get(url("/avatars/" + store->player.id)).status, 404);
    EXPECT_EQ(put(good).status, 204);
}

TEST_P(StoreService, HostileBodiesAreRefusedAndTheServiceKeepsAnswering) {
    const auto t0 = std::chrono::steady_clock::now();
    // At 100,000 bytes the body is within the size limit, so the 400 comes from reading it. The
    // nesting has to be cut off early: a reader that recursed for every bracket could run out of
    // stack, and the time limit catches one that is merely slow.
    auto deep = zvk_testing::http_call({.method = "POST", .url = url("/listings"), .token = store->player.token,
                                        .body = std::string(100'000, '[')});
    EXPECT_EQ(deep.status, 400);
    EXPECT_TRUE(deep.json().contains("error"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // One byte more than 1 MiB (1,048,576), so size decides before the content does.
    auto huge = zvk_testing::http_call({.method = "POST", .url = url("/listings"), .token = store->player.token,
                                        .body = std::string(1'048'577, ' ')});
    EXPECT_EQ(huge.status, 413);
    // Nothing at all, a cut-off object, and two valid JSON values that are not objects: all are
    // 400 with a text in "error".
    for (const char* bad : {"", "[]", "{\"manifest\":", "\"text\""}) {
        auto r = zvk_testing::http_call(
            {.method = "POST", .url = url("/collections"), .token = store->player.token, .body = std::string(bad)});
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_TRUE(r.json()["error"].is_string()) << bad;
    }
    EXPECT_EQ(http_get(url("/no/such/place")).status, 404);
    // A broken escape is a bad request, not an unknown pack.
    EXPECT_EQ(http_get(url("/packs/%zz")).status, 400);
    EXPECT_EQ(get_json("/packs")["packs"].size(), 24u);
}

TEST_P(StoreService, TwoProcessesOnOneDatabaseSeeEachOthersWrites) {
    // A second store on the migrated database, as behind a load balancer.
    std::string why;
    bool skipped = false;
    // Not seeded again, since the first store already filled this database; that is also why the
    // first store's tokens work here. The approval sent to this process below succeeds with both
    // write limits at 0, so 0 does not mean that no writes are allowed.
    auto second = zvk_testing::StoreFixture::start(
        ZVK_STORE_PROGRAM,
        {.backend = GetParam(),
         .settings = "StoreSettings(writes_per_minute_account: 0, writes_per_minute_address: 0, catalogue_cache_ms: 0)",
         .seed = false,
         .database = store->database()},
        why, skipped);
    ASSERT_TRUE(second) << why;
    auto body = zvk_testing::submission_body({.id = "shared.pack", .version = "2.0.0", .name = "Shared"});
    auto made = http_send("POST", url("/listings"), store->player.token, body);
    ASSERT_EQ(made.status, 201) << made.body;
    const std::uint64_t n = made.json()["listing"];
    ASSERT_EQ(http_send("POST", second->url(fmt::format("/review/{}", n)), store->reviewer.token,
                        {{"decision", "approve"}, {"note", ""}})
                  .status,
              204);
    auto seen = http_get(second->url("/packs/shared.pack"));
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ(seen.json()["versions"][0]["listing"], n);
    // The first process took the submission but not the approval, so finding the version here
    // shows that it reads the other's decision from the database.
    EXPECT_EQ(get_json("/packs/shared.pack")["versions"].size(), 1u);
}

// The lambda names each run after its backend, as in Backends/StoreService.<test>/Sqlite, instead
// of by index.
INSTANTIATE_TEST_SUITE_P(Backends, StoreService, ::testing::Values(StoreBackend::Sqlite, StoreBackend::Postgresql),
                         [](const auto& info) { return info.param == StoreBackend::Sqlite ? "Sqlite" : "Postgresql"; });

// What does not depend on the database: the connection limit, the write
// rate limit and what is kept of tokens.
class StoreServiceSqlite : public StoreService {};

TEST_P(StoreServiceSqlite, TwoThousandConnectionsAtOnceLeaveItAnsweringLater) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The 2,000 sockets need descriptors in this process; 2,300 leaves room for the rest. The soft
    // limit can be raised up to the hard one without privileges, and the test is skipped where
    // even that is too low.
    if (files.rlim_cur < 2300 && files.rlim_max >= 2300) {
        files.rlim_cur = 2300;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2300) GTEST_SKIP() << "too few file descriptors allowed";
    const int port = std::stoi(store->base().substr(store->base().rfind(':') + 1));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> sockets;
    for (int i = 0; i < 2000; ++i) {
        // Non-blocking, so that connect returns at once and the loop opens all sockets without
        // waiting for each one; the outcome is collected by poll below.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(s, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        sockets.push_back(s);
    }
    // Every connection is made (or refused) before any is let go, so the
    // service has held as many as it takes; waiting is bounded.
    std::vector<pollfd> waits;
    // POLLOUT is reported once a connection is made; poll reports errors and hang-ups without
    // being asked, so a refused connection settles too.
    for (int s : sockets) waits.push_back({s, POLLOUT, 0});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Counts the sockets at the front that have had an event. If 0 to 4 have one and 5 has not, it
    // stops at 5, and the next poll starts there. Each poll waits at most 100 ms, so the deadline
    // is checked regularly.
    std::size_t settled = 0;
    while (settled < waits.size() && std::chrono::steady_clock::now() < deadline) {
        ::poll(waits.data() + settled, waits.size() - settled, 100);
        while (settled < waits.size() && waits[settled].revents != 0) ++settled;
    }
    EXPECT_EQ(settled, waits.size());
    // Checked while the connections are held and again after they are closed; the request at the
    // end shows that it also still answers.
    EXPECT_TRUE(store->running());
    for (int s : sockets) ::close(s);
    EXPECT_TRUE(store->running());
    auto r = http_get(url("/packs"));
    EXPECT_EQ(r.status, 200) << r.error;
}

TEST_P(StoreServiceSqlite, TokensAreKeptOnlyAsTheirDigest) {
    if (!zvk_testing::have_program("sqlite3")) GTEST_SKIP() << "no sqlite3 program";
    // The database is named as "sqlite:" followed by the path, and the sqlite3 program needs the
    // path alone.
    const std::string file = store->database().substr(std::string("sqlite:").size());
    auto r = zvk_testing::run_command("sqlite3 " + zvk_testing::shell_quoted(file) + " 'select token_hash from tokens'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find(store->player.token), std::string::npos);
    // Finding the digest also proves that the query returned this token's row, so the absence of
    // the token above is not due to empty output.
    EXPECT_NE(r.output.find(sha256_hex(store->player.token)), std::string::npos);
}

TEST_P(StoreServiceSqlite, WritesBeyondTheRateLimitAre429) {
    store.reset();
    // The account limit of 3 is far below the address limit of 100, so it is the one reached here.
    // Without a seed there is no `player` to use, so the test makes its own account.
    start({.settings = "StoreSettings(writes_per_minute_account: 3, writes_per_minute_address: 100)", .seed = false});
    auto a = store->make_account("Quick", "player");
    ASSERT_TRUE(a);
    // Writes that change nothing still count, so these three use up the minute's allowance and the
    // fourth is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(http_send("PUT", url("/me"), a->token, json::object()).status, 200);
    auto limited = http_send("PUT", url("/me"), a->token, json::object());
    EXPECT_EQ(limited.status, 429);
    EXPECT_TRUE(limited.json()["error"].is_string());
    EXPECT_EQ(http_get(url("/me"), a->token).status, 200) << "reads are not limited";
    // `admin` is never limited.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(store->make_account(fmt::format("Seed {}", i), "player"));
}

// The derived suite has only the tests written for it; those of StoreService are not run a second
// time.
INSTANTIATE_TEST_SUITE_P(Backends, StoreServiceSqlite, ::testing::Values(StoreBackend::Sqlite),
                         [](const auto&) { return "Sqlite"; });

}  // namespace
}  // namespace zvk_store
