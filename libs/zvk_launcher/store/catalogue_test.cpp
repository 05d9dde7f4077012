// The catalogue's calls against the scripted stand-in: what they ask and
// how they judge what comes back.
#include <gtest/gtest.h>

#include "testing/store_standin.hpp"
#include "zvk_launcher/store/catalogue.hpp"

namespace {
using nlohmann::json;
using namespace zvk_launcher::store;
using zvk_testing::StoreStandin;

// A null average stands for a pack without ratings.
const json kListed = {{"id", "p"}, {"name", "Cup Hoops"}, {"version", "1.0.0"}, {"kind", "Visual"},
                      {"author", {{"id", "a"}, {"name", "A"}}}, {"listing", 4}, {"url", "https://x/p"},
                      {"sha256", "ab"}, {"size", 9}, {"rating", {{"average", nullptr}, {"count", 0}}}};
const json kSummary = {{"id", "c"}, {"name", "Set"}, {"author", {{"id", "a"}, {"name", "A"}}}, {"revision", 1},
                       {"packs", 0}, {"complete", true}, {"updated", "t"}};

// The body is dumped to text, so a route carries it as a string inside the JSON that describes the
// answer.
json answer(int status, const json& body) { return {{"status", status}, {"body", body.dump()}, {"content_type", "application/json"}}; }

// EXPECT does not end the test, so a failed start still returns an empty pointer; callers assert
// on it before using it.
std::unique_ptr<StoreStandin> standin(const json& routes) {
    std::string why;
    auto s = StoreStandin::start(routes, why);
    EXPECT_TRUE(s) << why;
    return s;
}

TEST(Catalogue, CallsAskTheirPathsAndReadTheirRecords) {
    // A collection's summary fields stand beside its items in one flat object, so the items are
    // added to a copy of the summary.
    json whole = kSummary;
    whole["items"] = json::array();
    // Routes are keyed by the escaped path. The id "a/b?c" has to arrive as "a%2Fb%3Fc", or its
    // slash would split the path and its question mark would start a query.
    const auto s = standin({
        {"/packs", answer(200, {{"packs", {kListed}}, {"more", true}})},
        {"/packs/a%2Fb%3Fc", answer(200, {{"id", "a/b?c"}, {"versions", {{{"listing", 4}, {"version", "1.0.0"}}}}})},
        {"/collections", answer(200, {{"collections", {kSummary}}, {"more", false}})},
        {"/collections/c%23", answer(200, whole)},
    });
    ASSERT_TRUE(s);
    // Three clean-ups at once: the base's extra slashes go, the text loses its outer spaces, and
    // page 0 is asked for as page 1.
    const auto page = browse(s->base() + "//", {.text = "  cup hoops  ", .page = 0, .sort = Sort::Installs});
    ASSERT_TRUE(page) << page.error().text();
    ASSERT_EQ(page->packs.size(), 1u);
    EXPECT_EQ(page->packs[0].name, "Cup Hoops");
    EXPECT_TRUE(page->more);
    const auto versions = pack(s->base(), "a/b?c");
    ASSERT_TRUE(versions) << versions.error().text();
    ASSERT_TRUE(*versions);
    EXPECT_EQ((*versions)->versions.at(0).listing, 4u);
    const auto collections = browse_collections(s->base(), "x", false, 3);
    ASSERT_TRUE(collections) << collections.error().text();
    EXPECT_EQ(collections->collections.at(0).name, "Set");
    const auto one = collection(s->base(), "c#");
    ASSERT_TRUE(one) << one.error().text();
    EXPECT_EQ(one->summary.id, "c");

    // Requests are listed in the order the calls were made, so index 0 is `browse` and index 3 is
    // `collection`.
    const auto seen = s->requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0]["path"], "/packs");
    EXPECT_EQ(seen[0]["query"], "sort=installs&page=1&q=cup%20hoops");
    EXPECT_EQ(seen[0]["headers"]["accept"], "application/json");
    EXPECT_EQ(seen[0]["headers"]["user-agent"], "zvk-launcher/0.1.4");
    EXPECT_FALSE(seen[0]["headers"].contains("authorization"));
    EXPECT_EQ(seen[1]["path"], "/packs/a%2Fb%3Fc");
    EXPECT_EQ(seen[2]["query"], "sort=new&page=3&q=x");
    EXPECT_EQ(seen[3]["path"], "/collections/c%23");
}

TEST(Catalogue, FailuresHaveTheirTexts) {
    // One route for each way to fail. The filled body is (10 << 20) + 1 = 10485761 bytes, a single
    // byte over the cap.
    const auto s = standin({
        {"/packs", answer(503, {{"error", "busy"}})},
        {"/packs/gone", answer(404, {{"error", "no such pack"}})},
        {"/packs/broken", answer(500, {{"error", "oops"}})},
        {"/collections", {{"fill", {{"text", " "}, {"count", (10 << 20) + 1}}}}},
        {"/collections/odd", answer(200, {{"id", "c"}})},
    });
    ASSERT_TRUE(s);
    // `browse` lets the client fail on error statuses, so the text names the 503 and not the
    // body's "busy".
    const auto busy = browse(s->base(), {});
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().text(), "Could not reach the store: The requested URL returned error: 503");
    // A 404 is a successful call with an empty optional, hence the two different checks.
    const auto gone = pack(s->base(), "gone");
    ASSERT_TRUE(gone) << gone.error().text();
    EXPECT_FALSE(*gone);
    // `pack` takes error statuses as answers, so this 500 is read as a record and fails on its
    // first missing field.
    const auto broken = pack(s->base(), "broken");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text(), "The store's answer does not read: id: missing");
    // The store did answer, so the text comes without the "Could not reach" prefix.
    const auto big = browse_collections(s->base(), "", true, 1);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), "the answer is longer than 10485760 bytes");
    const auto odd = collection(s->base(), "odd");
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error().text(), "The store's answer does not read: name: missing");
    // Nothing is expected to listen on port 1. Only the prefix is compared, since the rest is the
    // network layer's wording.
    const auto unreachable = browse("http://127.0.0.1:1", {});
    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(unreachable.error().text().starts_with("Could not reach the store: ")) << unreachable.error().text();
}

}  // namespace
