// The release list: its reading and order, the update it offers, the
// display of a release, and the list fetched from the stand-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "testing/store_standin.hpp"
#include "zvk_launcher/updates/release.hpp"
#include "zvk_launcher/updates/releases.hpp"

namespace {
using nlohmann::json;
using zvk_launcher::updates::Release;
using zvk_launcher::updates::current;
using zvk_launcher::updates::newer;
using zvk_launcher::updates::parse;
using zvk_testing::StoreStandin;

std::vector<std::string> tags_of(const std::vector<Release>& releases) {
    std::vector<std::string> tags;
    for (const Release& r : releases) tags.push_back(r.tag_name);
    return tags;
}

// The tag is written last, so it wins over a "tag_name" in `more`.
json release(const std::string& tag, json more = json::object()) {
    more["tag_name"] = tag;
    return more;
}

TEST(Releases, SortedByVersionWithUnreadableTagsLastAndDraftsDropped) {
    // "vv0.3.0" reads as 0.3.0 and so stands between 0.9.1 and 0.2.0; 0.10.0 beats 0.9.1 because
    // the parts compare as numbers. The draft has the greatest version and would come first if it
    // were kept.
    const json list = {release("v0.2.0"), release("0.10.0"), release("v0.9.1"), release("nightly"),
                       release("vv0.3.0"), release("V1.0.0"), release("v9.0.0", {{"draft", true}}),
                       release("0.2.0", {{"name", "second 0.2.0"}})};
    const auto releases = parse(list.dump());
    ASSERT_TRUE(releases) << releases.error().text();
    // "V" is no version prefix; equal versions keep their order.
    EXPECT_EQ(tags_of(*releases),
              (std::vector<std::string>{"0.10.0", "v0.9.1", "vv0.3.0", "v0.2.0", "0.2.0", "nightly", "V1.0.0"}));
}

TEST(Releases, RecordsReadWithTheirDefaults) {
    // The braces give a list of one record, because nlohmann::json makes an object only of pairs
    // that begin with a string. The null name reads like a missing one, and no reader asks for
    // `uploader`.
    const json list = {{{"tag_name", "v1.0.0"},
                        {"name", nullptr},
                        {"body", "notes"},
                        {"published_at", "2025-03-01T10:00:00Z"},
                        {"prerelease", true},
                        {"uploader", {{"login", "x"}}},
                        {"assets", {{{"name", "a"}, {"browser_download_url", "https://x/a"}, {"size", 5}},
                                    {{"name", "b"}, {"browser_download_url", "https://x/b"}}}}}};
    const auto releases = parse(list.dump());
    ASSERT_TRUE(releases) << releases.error().text();
    ASSERT_EQ(releases->size(), 1u);
    const Release& r = releases->front();
    EXPECT_FALSE(r.name);
    EXPECT_EQ(r.body, "notes");
    EXPECT_TRUE(r.prerelease);
    EXPECT_FALSE(r.draft);
    ASSERT_EQ(r.assets.size(), 2u);
    EXPECT_EQ(r.assets[0].size, 5u);
    EXPECT_EQ(r.assets[1].size, 0u);
    EXPECT_EQ(r.assets[1].browser_download_url, "https://x/b");
}

TEST(Releases, ListsThatDoNotReadAreRefused) {
    std::string deep(65, '[');
    deep += std::string(65, ']');
    // In turn: broken JSON, an object in place of the list, a record without a tag, a number as
    // tag, a number as draft flag, an asset without its address, and nesting one level too deep.
    // The tag "v" is no fault, as a tag need only be text.
    for (const std::string& text : {std::string("{"), std::string("{}"), std::string("[{}]"),
                                   std::string(R"([{"tag_name": 1}])"), std::string(R"([{"tag_name": "v", "draft": 1}])"),
                                   std::string(R"([{"tag_name": "v", "assets": [{"name": "a"}]}])"), deep}) {
        const auto releases = parse(text);
        ASSERT_FALSE(releases) << text;
        EXPECT_TRUE(releases.error().text().starts_with("the releases do not read: ")) << releases.error().text();
    }
    EXPECT_NE(parse(deep).error().text().find("deeper than 64"), std::string::npos);
    // 64 levels, the list and its record among them, still read.
    const std::string at_limit = R"([{"tag_name": "v1.0.0", "x": )" + std::string(62, '[') + std::string(62, ']') + "}]";
    EXPECT_TRUE(parse(at_limit)) << parse(at_limit).error().text();
}

TEST(Releases, NewerIsTheGreatestStableReleaseAboveOurs) {
    // Goes through `parse`, so `newer` gets a sorted list without drafts. The result is taken
    // unchecked, so the records given must read.
    auto list = [](std::initializer_list<json> releases) { return *parse(json(releases).dump()); };
    const auto tag = [](const std::optional<Release>& r) { return r ? r->tag_name : std::string("none"); };
    EXPECT_EQ(current().to_string(), "0.1.4");
    EXPECT_EQ(tag(newer(list({release("0.1.5", {{"prerelease", true}}), release("0.1.4"), release("0.1.3")}), current())),
              "none");
    EXPECT_EQ(tag(newer(list({release("0.1.9"), release("0.2.0")}), current())), "0.2.0");
    // Build metadata counts in this ordering, so 0.1.4+hotfix stands above plain 0.1.4, although
    // SemVer gives it no weight in precedence.
    EXPECT_EQ(tag(newer(list({release("0.1.4+hotfix")}), current())), "0.1.4+hotfix");
    // A release candidate stands below its release, and a tag that is no version is passed over.
    EXPECT_EQ(tag(newer(list({release("nightly"), release("v0.1.4-rc.1")}), current())), "none");
    // Of equal versions the later one, also in a list that is not sorted.
    std::vector<Release> unsorted = list({release("v0.3.0", {{"name", "first"}})});
    unsorted.insert(unsorted.begin(), list({release("0.2.0")}).front());
    unsorted.push_back(list({release("0.3.0", {{"name", "second"}})}).front());
    EXPECT_EQ(newer(unsorted, current())->title(), "second");
}

TEST(Releases, TitleDateAndInstaller) {
    Release r;
    r.tag_name = "v0.2.0";
    EXPECT_EQ(r.title(), "v0.2.0");
    r.name = " \t ";
    EXPECT_EQ(r.title(), "v0.2.0");
    r.name = "  Spring  ";
    EXPECT_EQ(r.title(), "  Spring  ");

    EXPECT_EQ(r.date(), "");
    // The accented letter is two bytes. After nine bytes it fills the tenth and eleventh, so a cut
    // would split it and the text stays whole; after ten bytes it begins at the eleventh and is
    // cut off.
    for (const auto& [at, date] : std::vector<std::pair<std::string, std::string>>{
             {"2025-03-01T10:00:00Z", "2025-03-01"}, {"2025-03-01", "2025-03-01"}, {"soon", "soon"},
             {"2025-03-0\xc3\xa9T", "2025-03-0\xc3\xa9T"}, {"2025-03-01\xc3\xa9", "2025-03-01"}}) {
        r.published_at = at;
        EXPECT_EQ(r.date(), date) << at;
    }

    EXPECT_FALSE(r.installer());
    // The first name holds the ending but goes on after it, and the fourth matches too late, so
    // the third asset is the one found.
    r.assets = {{"Setup.AppImage.zsync", "https://x/1", 1}, {"SHA256SUMS", "https://x/2", 1},
                {"Launcher.AppImage", "https://x/3", 3}, {"other.appimage", "https://x/4", 4}};
    ASSERT_TRUE(r.installer());
    EXPECT_EQ(r.installer()->name, "Launcher.AppImage");
}

class ReleaseList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        const json list = {release("v0.1.3", {{"published_at", "2025-01-01T00:00:00Z"}, {"name", "Old"}}),
                           release("v0.2.0", {{"published_at", "2025-03-01T10:00:00Z"}, {"name", "Spring"}})};
        // In "/huge", three bytes taken 4 << 20 times make 12582912 bytes, more than the 10485760
        // that `fetch` allows.
        const json routes = {
            {"/releases", {{"body", list.dump()}, {"content_type", "application/json"}}},
            {"/none", {{"status", 404}, {"body", "{\"message\": \"Not Found\"}"}}},
            {"/broken", {{"status", 500}, {"body", "oops"}}},
            {"/bad", {{"body", "[{]"}}},
            {"/huge", {{"fill", {{"text", "[1,"}, {"count", 4 << 20}}}}},
        };
        host_ = StoreStandin::start(routes, why).release();
        // A failed ASSERT leaves only this function, so the tests check the pointer again before
        // they use it.
        ASSERT_TRUE(host_) << why;
    }
    // The raw pointer owns the host after `release()`; deleting null does nothing if the start
    // failed.
    static void TearDownTestSuite() { delete host_; }
    static StoreStandin* host_;
};
StoreStandin* ReleaseList::host_ = nullptr;

TEST_F(ReleaseList, FetchedReadAndOrdered) {
    ASSERT_TRUE(host_);
    const auto releases = zvk_launcher::updates::fetch(host_->url("/releases"));
    ASSERT_TRUE(releases) << releases.error().text();
    EXPECT_EQ(tags_of(*releases), (std::vector<std::string>{"v0.2.0", "v0.1.3"}));
    const auto seen = host_->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back()["headers"]["accept"], "application/vnd.github+json");
    // `fetch` itself sets only the Accept header, so this one comes from the client. The version
    // is written out here and in the check of `current()`, and both must follow a new version.
    EXPECT_EQ(seen.back()["headers"]["user-agent"], "zvk-launcher/0.1.4");
}

TEST_F(ReleaseList, FailuresGiveTheirTexts) {
    ASSERT_TRUE(host_);
    using zvk_launcher::updates::fetch;
    EXPECT_EQ(fetch(host_->url("/none")).error().text(), "No releases are published yet.");
    const auto broken = fetch(host_->url("/broken")).error().text();
    EXPECT_TRUE(broken.starts_with("Could not reach the releases: ")) << broken;
    EXPECT_NE(broken.find("500"), std::string::npos) << broken;
    EXPECT_TRUE(fetch(host_->url("/bad")).error().text().starts_with("the releases do not read: "));
    // Longer than 10 MiB: the client's text alone.
    EXPECT_EQ(fetch(host_->url("/huge")).error().text(), "the answer is longer than 10485760 bytes");
    // An empty address gives neither an answer nor a 404, so it gets the general text.
    EXPECT_TRUE(fetch("").error().text().starts_with("Could not reach the releases: "));
}

// The variable belongs to the whole process, so the last line unsets it for tests that run later.
TEST(ReleasesUrl, TheEnvironmentOrTheBuiltInList) {
    using zvk_launcher::updates::releases_url;
    ::unsetenv("ZVK_RELEASES_URL");
    EXPECT_EQ(releases_url(), "https://api.github.com/repos/dorvelle/SkyhoopWorldCupRemastered/releases?per_page=10");
    ::setenv("ZVK_RELEASES_URL", "", 1);
    EXPECT_EQ(releases_url(), "");
    ::setenv("ZVK_RELEASES_URL", "http://127.0.0.1:9/r", 1);
    EXPECT_EQ(releases_url(), "http://127.0.0.1:9/r");
    ::setenv("ZVK_RELEASES_URL", "\xff", 1);
    // A lone 0xFF byte is never valid UTF-8, so the built-in list is used.
    EXPECT_TRUE(releases_url().starts_with("https://api.github.com/"));
    ::unsetenv("ZVK_RELEASES_URL");
}

}  // namespace
