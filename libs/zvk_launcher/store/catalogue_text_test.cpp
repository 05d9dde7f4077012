// The catalogue's URL texts, its records read from JSON and the engine
// rule, without a network.
#include <gtest/gtest.h>

#include "zvk_launcher/account/calls.hpp"
#include "zvk_launcher/store/records.hpp"
#include "zvk_launcher/store/url.hpp"

namespace {
using namespace zvk_launcher::store;
using zvk_launcher::account::read;

TEST(CatalogueUrl, PageUrlsTrimEscapeAndNumberPages) {
    // Escaping works on bytes, so the two bytes C3 A9 become %C3%A9, while ".", "_", "~" and "-"
    // stay as they are. The third text is only white space, including the em space E2 80 83, so it
    // trims to nothing and the `q` parameter is left out.
    const struct {
        Query query;
        std::string url;
    } cases[] = {
        {{.text = "  cup hoops  ", .page = 0, .sort = Sort::Installs}, "https://s.test/packs?sort=installs&page=1&q=cup%20hoops"},
        {{.text = "\xC3\xA9&x", .page = 2}, "https://s.test/packs?sort=new&page=2&q=%C3%A9%26x"},
        {{.text = " \t \xE2\x80\x83", .page = 1, .sort = Sort::Rating}, "https://s.test/packs?sort=rating&page=1"},
        {{.text = "", .kind = "Gameplay", .page = 1, .sort = Sort::Name}, "https://s.test/packs?sort=name&page=1&kind=Gameplay"},
        {{.text = "a/b?c#d+e~f.g_h-i", .page = 7}, "https://s.test/packs?sort=new&page=7&q=a%2Fb%3Fc%23d%2Be~f.g_h-i"},
    };
    // The base ends in two slashes, yet each expected URL has one before "packs".
    for (const auto& c : cases) EXPECT_EQ(page_url("https://s.test//", c.query), c.url);
    EXPECT_EQ(collections_url("https://s.test/", " x ", false, 3), "https://s.test/collections?sort=new&page=3&q=x");
    EXPECT_EQ(collections_url("https://s.test", "", true, 0), "https://s.test/collections?sort=name&page=1");
}

TEST(CatalogueUrl, StoreUrlComesFromTheEnvironmentWhenItIsText) {
    const char* old = std::getenv("ZVK_STORE_URL");
    // Copied into a string, because the pointer from getenv may go stale once the variable is
    // changed. The environment belongs to the whole process, so the old value is put back at the
    // end.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::unsetenv("ZVK_STORE_URL");
    const std::string built_in = store_url();
    EXPECT_TRUE(built_in.starts_with("https://"));
    // Pins down the built-in address by its scheme and length alone, without repeating it.
    EXPECT_EQ(built_in.size(), 30u);
    ::setenv("ZVK_STORE_URL", " http://127.0.0.1:9/// ", 1);
    // Returned untouched, spaces and slashes included; tidying the base is left to the functions
    // that build URLs.
    EXPECT_EQ(store_url(), " http://127.0.0.1:9/// ");
    ::setenv("ZVK_STORE_URL", "", 1);
    EXPECT_EQ(store_url(), "");
    ::setenv("ZVK_STORE_URL", "http://\xff", 1);
    // The byte 0xFF never occurs in UTF-8, so the value is not text and the built-in address is
    // used.
    EXPECT_EQ(store_url(), built_in);
    if (saved)
        ::setenv("ZVK_STORE_URL", saved->c_str(), 1);
    else
        ::unsetenv("ZVK_STORE_URL");
}

// Left open on purpose, inside `rating` and the outer object. A test closes both with "}}", adds
// rating fields after a comma, or closes `rating` with "}" and adds outer fields.
const char* const kListed =
    R"({"id":"p","name":"P","version":"1.0.0","kind":"Visual","author":{"id":"a1","name":"Ann"},"listing":7,)"
    R"("url":"https://x/p","sha256":"ab","size":10,"rating":{"count":2)";

TEST(CatalogueRecords, ListedReadsByItsRules) {
    // Closes the text with nothing added, so the optional fields must come out as empty text, zero
    // or no average.
    const auto bare = read<Listed>(std::string(kListed) + "}}");
    ASSERT_TRUE(bare) << bare.error().text();
    EXPECT_EQ(bare->description, "");
    EXPECT_EQ(bare->engine, "");
    EXPECT_EQ(bare->installs, 0u);
    EXPECT_EQ(bare->updated, "");
    EXPECT_EQ(bare->author.name, "Ann");
    EXPECT_EQ(bare->listing, 7u);
    EXPECT_FALSE(bare->rating.average);

    // An average of null has to read the same as one left out.
    const auto null_average = read<Listed>(std::string(kListed) + R"(,"average":null},"installs":4})");
    ASSERT_TRUE(null_average) << null_average.error().text();
    EXPECT_FALSE(null_average->rating.average);
    EXPECT_EQ(null_average->installs, 4u);
    const auto average = read<Listed>(std::string(kListed) + R"(,"average":4.5}})");
    ASSERT_TRUE(average);
    // 4.5 is exact in binary floating point, so comparing for equality is sound.
    EXPECT_EQ(average->rating.average, 4.5f);

    // Most cases repeat a key that `kListed` already holds; the later one wins in parsing, so the
    // bad value is the one read. 4294967296 is 2^32, one more than 32 bits can hold, and 7.0 is
    // refused because it is written as a floating-point number, though its value is whole.
    const struct {
        std::string json, fault;
    } refused[] = {
        {R"({"id":"p","name":"P","version":"1","kind":"Visual","author":{"id":"a","name":"A"},"listing":7,"url":"u","sha256":"s","size":1})",
         "rating: missing"},
        {std::string(kListed) + R"(}, "size":-1})", "size: not an unsigned 64-bit integer"},
        {std::string(kListed) + R"(,"count":4294967296}})", "rating.count: not an unsigned 32-bit integer"},
        {std::string(kListed) + R"(}, "listing":7.0})", "listing: not an unsigned 64-bit integer"},
        {std::string(kListed) + R"(}, "engine":3})", "engine: not text"},
        {std::string(kListed) + R"(}, "author":{"id":"a"}})", "author.name: missing"},
        {"[1]", "the answer: not an object"},
    };
    for (const auto& c : refused) {
        const auto r = read<Listed>(c.json);
        ASSERT_FALSE(r) << c.json;
        EXPECT_EQ(r.error().text(), "The store's answer does not read: " + c.fault) << c.json;
    }
}

TEST(CatalogueRecords, ACollectionsSummaryStandsBesideItsItems) {
    // Kept without outer braces, so the same fields can be laid flat, nested or put in a list
    // below.
    const std::string summary =
        R"("id":"c1","name":"Set","author":{"id":"a","name":"A"},"revision":2,"packs":1,"complete":true,"updated":"t")";
    const std::string items =
        R"("items":[{"enabled":false,"listing":3,"id":"p","name":"P","version":"1.0.0","kind":"Visual",)"
        R"("url":"https://x","sha256":"s","size":5,"listed":true}])";
    const auto flat = read<Collection>("{" + summary + "," + items + "}");
    ASSERT_TRUE(flat) << flat.error().text();
    EXPECT_EQ(flat->summary.name, "Set");
    EXPECT_EQ(flat->summary.revision, 2u);
    ASSERT_EQ(flat->items.size(), 1u);
    EXPECT_FALSE(flat->items[0].enabled);
    EXPECT_EQ(flat->items[0].engine, "");
    // The fields are looked for at the top level, so wrapping them in "summary" makes the first,
    // `id`, missing.
    const auto nested = read<Collection>("{\"summary\":{" + summary + "}," + items + "}");
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().text(), "The store's answer does not read: id: missing");
    const auto page = read<CollectionPage>("{\"collections\":[{" + summary + "}],\"more\":false}");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->collections.at(0).id, "c1");
    // A fault inside a list names its index. The number 1 is not taken for true.
    const auto bad_item = read<Collection>("{" + summary + R"(,"items":[{"enabled":1}]})");
    ASSERT_FALSE(bad_item);
    EXPECT_EQ(bad_item.error().text(), "The store's answer does not read: items[0].enabled: not true or false");
}

TEST(CatalogueRecords, FitsJudgesTheEngineRequirement) {
    const semver::Version current{0, 1, 4, "", ""};
    // Judged against 0.1.4. A blank requirement fits, and "0.1" covers 0.1.4 instead of meaning
    // exactly 0.1.0. "^0.1.5" asks for a later patch, and "latest" is no version requirement, so
    // it does not fit.
    const struct {
        const char* engine;
        bool fits;
    } cases[] = {{"", true}, {" \t", true}, {">=0.1.4", true}, {">=0.2", false}, {"0.1", true},
                 {"^0.1.5", false}, {"latest", false}, {">=0.1, <0.2", true}};
    // Both types go through the same table, so their rules cannot drift apart unnoticed.
    for (const auto& c : cases) {
        Listed listed;
        listed.engine = c.engine;
        CollectionItem item;
        item.engine = c.engine;
        EXPECT_EQ(Listed::fits(listed, current), c.fits) << c.engine;
        EXPECT_EQ(CollectionItem::fits(item, current), c.fits) << c.engine;
    }
}

}  // namespace
