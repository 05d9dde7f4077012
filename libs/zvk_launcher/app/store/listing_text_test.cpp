/*
 * Checks the tile's texts and the button's offer on listings built in memory. The sizes and offers
 * are tables of input and expected result, while the facts line is checked on one listing that is
 * changed step by step, so its later expectations rest on the fields set earlier.
 */
#include "zvk_launcher/app/store/listing_text.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace zvk_launcher::app::store {
namespace {

using zvk_launcher::store::Listed;
using Kind = Offer::Kind;

TEST(StoreListing, SizesInDecimalUnits) {
    // The cases lie on both sides of the edges: 0 and 999 bytes meet the floor of 1 KB, and 99'999
    // and 100'000 stand where the unit changes. The last case shows that megabytes are the largest
    // unit.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "1 KB"},           {999, "1 KB"},           {99'999, "100 KB"},        {100'000, "0.1 MB"},
        {48'000'000, "48.0 MB"}, {1'234'567'890, "1234.6 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST(StoreListing, FactsLine) {
    Listed l{.id = "a", .name = "A", .version = "1.2.0", .kind = "Visual"};
    l.size = 48'000'000;
    l.installs = 1;
    EXPECT_EQ(facts(l), "1.2.0  ·  48.0 MB  ·  not rated yet  ·  1 install");
    // 4.26 rounds to one decimal as 4.3, and no installs takes the plural.
    l.rating = {4.26f, 3};
    l.installs = 0;
    EXPECT_EQ(facts(l), "1.2.0  ·  48.0 MB  ·  ★ 4.3 (3)  ·  0 installs");
    // A count without an average still reads as not rated, and the 7 does not appear.
    l.rating = {std::nullopt, 7};
    l.installs = 12;
    EXPECT_EQ(facts(l), "1.2.0  ·  48.0 MB  ·  not rated yet  ·  12 installs");
}

TEST(StoreListing, OfferAgainstTheInstalledVersion) {
    const semver::Version engine{0, 1, 4, "", ""};
    // The rows pin the order of the rules. "1.10.0" over "1.2.0" is an update because numbers are
    // compared, not text; a release beats its beta, and build "+b" beats "+a". "abc" and "abd" do
    // not parse and fall back to comparing text. A blank requirement fits the engine 0.1.4, an
    // unreadable one does not, and ">=0.2" outranks the version already being installed.
    const struct {
        std::string listed, engine;
        std::optional<std::string> installed;
        Offer offer;
    } cases[] = {
        {"1.10.0", "", "1.2.0", {Kind::Update}},
        {"1.0.0+b", "", "1.0.0+a", {Kind::Update}},
        {"1.0.0", "", "1.0.0-beta", {Kind::Update}},
        {"1.9.0", "", "2.0.0", {Kind::Installed}},
        {"1.0.0", "", "1.0.0", {Kind::Installed}},
        {"abc", "", "abc", {Kind::Installed}},
        {"abd", "", "abc", {Kind::Update}},
        {"1.0.0", "", std::nullopt, {Kind::Install}},
        {"1.0.0", "  ", std::nullopt, {Kind::Install}},
        {"1.0.0", ">=0.2", "1.0.0", {Kind::Needs, ">=0.2"}},
        {"1.0.0", "not a requirement", std::nullopt, {Kind::Needs, "not a requirement"}},
        {"1.0.0", ">=0.1", std::nullopt, {Kind::Install}},
    };
    for (const auto& c : cases) {
        Listed l{.id = "a", .name = "A", .version = c.listed, .kind = "Visual"};
        l.engine = c.engine;
        EXPECT_EQ(offer(l, c.installed, engine), c.offer) << c.listed << " " << c.installed.value_or("-");
    }
}

}  // namespace
}  // namespace zvk_launcher::app::store
