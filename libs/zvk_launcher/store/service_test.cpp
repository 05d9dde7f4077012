// The launcher's store client against the real store program, started on
// a fresh SQLite file and seeded through its own admin command.
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/store/store_fixture.hpp"
#include "testing/store_standin.hpp"
#include "zvk_core/text.hpp"
#include "zvk_launcher/account/calls.hpp"
#include "zvk_launcher/store/catalogue.hpp"

namespace {
using nlohmann::json;
using namespace zvk_launcher::store;
using zvk_launcher::account::Fail;
using zvk_launcher::account::send_json;
using zvk_testing::StoreFixture;

// All tests of the suite share one running store and its data, so a change made by one test, such
// as a new account, is still there for the next.
class SeededStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        bool skipped = false;
        // The raw static pointer takes over ownership here and `TearDownTestSuite` deletes it.
        store_ = StoreFixture::start(ZVK_STORE_PROGRAM, {}, why, skipped).release();
        // The reason is kept beyond this call because `SetUp` reports it for each test; without a
        // store no test body runs.
        if (!store_) why_ = new std::string(why);
    }
    static void TearDownTestSuite() {
        delete store_;
        delete why_;
    }
    void SetUp() override { ASSERT_TRUE(store_) << (why_ ? *why_ : ""); }
    static StoreFixture* store_;
    static std::string* why_;
};
StoreFixture* SeededStore::store_ = nullptr;
std::string* SeededStore::why_ = nullptr;

TEST_F(SeededStore, BrowseFindsTheSearchedListingsInInstallOrder) {
    std::vector<Listed> found;
    for (std::uint32_t page = 1;; ++page) {
        // The doubled slash and the padded words are deliberate: neither may change the request
        // that reaches the store.
        const auto got = browse(store_->base() + "//", {.text = "  cup hoops  ", .page = page, .sort = Sort::Installs});
        ASSERT_TRUE(got) << got.error().text();
        found.insert(found.end(), got->packs.begin(), got->packs.end());
        // Pages are read until `more` is false. The bound is tested after the page was added, so a
        // store that kept saying more would end the loop after page 11.
        if (!got->more || page > 10) break;
    }
    ASSERT_EQ(found.size(), 15u);  // every fourth of the sixty
    for (const auto& l : found) {
        EXPECT_NE(zvk_core::ascii_lower(l.name).find("cup hoops"), std::string::npos) << l.name;
        EXPECT_TRUE(Listed::fits(l, {0, 1, 4, "", ""})) << l.engine;
    }
    // The comparison is descending and lets neighbours with equal counts pass.
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                               [](const Listed& a, const Listed& b) { return a.installs > b.installs; }));
    // A list of equal counts would pass the sort check too, so the ends must differ for the order
    // to mean anything.
    EXPECT_GT(found.front().installs, found.back().installs);

    const auto gameplay = browse(store_->base(), {.kind = "Gameplay", .page = 1});
    ASSERT_TRUE(gameplay) << gameplay.error().text();
    ASSERT_FALSE(gameplay->packs.empty());
    for (const auto& l : gameplay->packs) EXPECT_EQ(l.kind, "Gameplay");
}

TEST_F(SeededStore, PackAndCollectionsReadTheirRecords) {
    // The id holds "/" and "?", which would change the path and start a query if sent raw. An
    // unknown pack is a successful call with an empty optional inside, not an error.
    const auto unknown = pack(store_->base(), "no.such/pack?x");
    ASSERT_TRUE(unknown) << unknown.error().text();
    EXPECT_FALSE(*unknown);
    const auto known = pack(store_->base(), "seed.pack-00");
    ASSERT_TRUE(known) << known.error().text();
    ASSERT_TRUE(*known);
    ASSERT_EQ((*known)->versions.size(), 1u);
    EXPECT_EQ((*known)->versions[0].listing, store_->listings.at(0));

    // Padding and page 0 must still find the one collection; `collections_url` writes such
    // arguments as "sort=new&page=1&q=starter".
    const auto page = browse_collections(store_->base(), " starter ", false, 0);
    ASSERT_TRUE(page) << page.error().text();
    ASSERT_EQ(page->collections.size(), 1u);
    EXPECT_EQ(page->collections[0].name, "Starter set");
    const auto one = collection(store_->base(), store_->collection);
    ASSERT_TRUE(one) << one.error().text();
    ASSERT_EQ(one->items.size(), 3u);
    // A disabled second item and the third seeded listing in third place show that flags and order
    // survive the decoding.
    EXPECT_FALSE(one->items[1].enabled);
    EXPECT_EQ(one->items[2].listing, store_->listings.at(2));
    EXPECT_TRUE(one->summary.complete);
}

TEST_F(SeededStore, TheStoreTakesTheTokenOfItsAdminCommand) {
    const auto account = store_->make_account("Client Test", "player");
    ASSERT_TRUE(account);
    const auto me = send_json(store_->base(), account->token, "PUT", "/me", {{"name", "Renamed"}, {"show_discord", false}});
    ASSERT_TRUE(me) << me.error().text();
    const auto read = zvk_launcher::account::read<json>(*me);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ((*read)["name"], "Renamed");
    // One added character makes the token unknown, and that must surface as signed out rather than
    // as a general failure.
    const auto refused = send_json(store_->base(), account->token + "x", "PUT", "/me", {{"name", "Other"}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Fail::Kind::SignedOut);
    // The token is good but the value has the wrong type, so the error text to show is the one
    // about the member.
    const auto problems = send_json(store_->base(), account->token, "PUT", "/me", {{"show_discord", "yes"}});
    ASSERT_FALSE(problems);
    EXPECT_EQ(problems.error().text(), "show_discord is not true or false.");

    // Sent on by a redirect to the store's port, the call arrives without
    // the token, which the store would have taken.
    std::string why;
    // Status 307 keeps the method and body, so the same PUT is repeated at the store and only the
    // missing token can explain the refusal.
    const auto relay = zvk_testing::StoreStandin::start({{"/me", {{"status", 307}, {"redirect", store_->url("/me")}}}}, why);
    ASSERT_TRUE(relay) << why;
    const auto moved = send_json(relay->base(), account->token, "PUT", "/me", {{"name", "Moved"}});
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, Fail::Kind::SignedOut);
    // The relay did get the token, so it was dropped at the redirect and not left out from the
    // start.
    ASSERT_EQ(relay->requests().size(), 1u);
    EXPECT_EQ(relay->requests()[0]["headers"]["authorization"], "Bearer " + account->token);
}

}  // namespace
