/*
 * Checks when fonts_from gives a list and what it logs, writing real list files to a temporary
 * directory and catching the messages in a string stream.
 */
#include "zvk_game/fe/fonts.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/font_fixtures.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FontLists, MissingAndBadListsGiveNoneAndSaySoWhenAsked) {
    zvk_testing::TempDir dir;
    const fs::path good = dir.write("a/fonts.txt", zvk_testing::font_list_text({{"Menu", zvk_testing::dejavu_sans()}}));
    const fs::path bad = dir.write("b/fonts.txt", "this is no font line\n");
    const fs::path missing = dir.path() / "c" / "fonts.txt";

    std::ostringstream log;
    // No lists at all is a normal case, so nothing is logged even with warn on.
    EXPECT_FALSE(zvk_game::fe::fonts_from({}, true, log));
    EXPECT_EQ(log.str(), "");
    // The good list comes first, which shows that one missing list is enough to refuse them all.
    const fs::path lists_missing[] = {good, missing};
    EXPECT_FALSE(zvk_game::fe::fonts_from(lists_missing, false, log));
    EXPECT_EQ(log.str(), "");
    EXPECT_FALSE(zvk_game::fe::fonts_from(lists_missing, true, log));
    EXPECT_EQ(log.str(), missing.string() + ": no such list; the disc's fonts are drawn\n");

    log.str("");
    const fs::path lists_bad[] = {good, bad};
    // An unreadable list is logged although warn is off.
    EXPECT_FALSE(zvk_game::fe::fonts_from(lists_bad, false, log));
    EXPECT_TRUE(log.str().ends_with("; the disc's fonts are drawn\n")) << log.str();

    log.str("");
    const fs::path lists_good[] = {good};
    EXPECT_TRUE(zvk_game::fe::fonts_from(lists_good, true, log));
    EXPECT_EQ(log.str(), "");
}

}  // namespace
