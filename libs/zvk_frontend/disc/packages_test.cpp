/*
 * Checks that packages() gathers the entries of several load sets by name, with folder paths
 * lowercased and written with forward slashes.
 */
#include <gtest/gtest.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/packages.hpp"

namespace {

using zvk_formats::flow::LoadSet;
using zvk_frontend::disc::Packages;

LoadSet set(std::uint32_t slot, std::string name, std::vector<std::pair<std::string, std::string>> entries) {
    // The hash is taken first because the return line moves `name` away.
    const std::uint32_t h = zvk_formats::flow::name_hash(name);
    return {std::move(name), std::move(entries), slot, h};
}

TEST(Packages, JoinOneFolderWrittenTwoWays) {
    const std::vector<LoadSet> sets = {
        set(0, "A", {{"Stadium", "Stadium\\Common\\GFX"}, {"Other", "x/Y"}}),
        set(1, "B", {{"Stadium", "stadium/common/gfx"}, {"Stadium", "more"}, {"Third", "X\\y"}}),
    };
    // Stadium's two spellings become one folder, while Other and Third both keep x/y: folders are
    // joined within a name, not across names.
    const Packages want = {
        {"Stadium", {"stadium/common/gfx", "more"}}, {"Other", {"x/y"}}, {"Third", {"x/y"}}};
    EXPECT_EQ(zvk_frontend::disc::packages(sets), want);
    EXPECT_TRUE(zvk_frontend::disc::packages({}).empty());
}

}  // namespace
