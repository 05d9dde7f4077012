#include <gtest/gtest.h>

#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/packages.hpp"

namespace {

using zvk_formats::flow::LoadSet;
using zvk_frontend::disc::Packages;

LoadSet set(std::uint32_t slot, std::string name, std::vector<std::pair<std::string, std::string>> entries,
            std::optional<std::uint32_t> hash = {}) {
    const std::uint32_t h = hash.value_or(zvk_formats::flow::name_hash(name));
    return {std::move(name), std::move(entries), slot, h};
}

TEST(Disc, PackagesJoinOneFolderWrittenTwoWays) {
    const std::vector<LoadSet> sets = {
        set(0, "A", {{"Stadium", "Stadium\\Common\\GFX"}, {"Other", "x/Y"}}),
        set(1, "B", {{"Stadium", "stadium/common/gfx"}, {"Stadium", "more"}, {"Third", "X\\y"}}),
    };
    const Packages want = {
        {"Stadium", {"stadium/common/gfx", "more"}}, {"Other", {"x/y"}}, {"Third", {"x/y"}}};
    EXPECT_EQ(zvk_frontend::disc::packages(sets), want);
    EXPECT_TRUE(zvk_frontend::disc::packages({}).empty());
    EXPECT_EQ(zvk_frontend::disc::package_folder("A\\B c/D"), "a/b c/d");
}

TEST(Disc, LoadSetByNumberBeforeHash) {
    const std::vector<LoadSet> sets = {set(7, "ByHash", {}, 3), set(3, "ByNumber", {}, 99)};
    EXPECT_EQ(zvk_frontend::disc::load_set(sets, 3)->name, "ByNumber");
    EXPECT_EQ(zvk_frontend::disc::load_set(sets, 7)->name, "ByHash");
    EXPECT_EQ(zvk_frontend::disc::load_set(sets, 99)->name, "ByNumber");
    EXPECT_FALSE(zvk_frontend::disc::load_set(sets, 5));
    EXPECT_FALSE(zvk_frontend::disc::load_set({}, 0));
}

}  // namespace
