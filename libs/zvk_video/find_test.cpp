/*
 * Checks the lookup against real files in a temporary folder and the fitting against a table of
 * numbers. Each table row is one call, and a failing row names its input.
 */
#include "zvk_video/find.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace {

TEST(Find, MatchesTheStemInAnyCaseWithAnMp4Extension) {
    zvk_testing::TempDir dir;
    // The near misses each break one condition: "intro.MP4.bak" and "intro.tgq" have the wrong
    // extension, "Intro" has none.
    for (const char* name : {"intro.MP4.bak", "other.mp4", "Intro.mp4", "intro.tgq", "Intro"}) dir.write(name, "x");
    const struct {
        const char* movie;
        const char* found;  // nullptr: no match
    } cases[] = {
        {"movies\\INTRO.tgq", "Intro.mp4"},
        {"movies/intro.tgq", "Intro.mp4"},
        {"INTRO", "Intro.mp4"},
        {"a/b\\Other.TGQ", "other.mp4"},
        {"movies\\intro.mp4.tgq", nullptr},
        {"movies\\outro.tgq", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = zvk_video::find(dir.path(), c.movie);
        if (c.found)
            EXPECT_EQ(found, dir.path() / c.found) << c.movie;
        else
            EXPECT_FALSE(found) << c.movie << " found " << found->string();
    }
}

TEST(Find, AFolderThatCannotBeListedHasNone) {
    zvk_testing::TempDir dir;
    // A regular file makes the directory iterator fail just as a missing path does.
    const auto file = dir.write("movies", "not a folder");
    EXPECT_FALSE(zvk_video::find(file, "movies\\intro.tgq"));
    EXPECT_FALSE(zvk_video::find(dir.path() / "missing", "movies\\intro.tgq"));
}

TEST(Fitted, EvenSidesThatNeverEnlarge) {
    // For 1920x1080 into 1920x400 the height decides: 1920 x 400 / 1080 is 711.1, half of it
    // rounds to 356, and the width becomes 712.
    const struct {
        std::uint32_t w, h, max_w, max_h, fw, fh;
    } cases[] = {
        {1920, 1080, 1280, 720, 1280, 720}, {1920, 1080, 640, 360, 640, 360}, {1, 1, 1000, 1000, 2, 2},
        {1920, 1080, 1920, 400, 712, 400},  {320, 180, 0, 0, 2, 2},           {0, 0, 0, 0, 2, 2},
        {0, 100, 640, 360, 2, 100},         {0, 100, 0, 50, 2, 50},         {321, 181, 4000, 4000, 322, 182},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zvk_video::fitted(c.w, c.h, c.max_w, c.max_h), std::pair(c.fw, c.fh))
            << c.w << "x" << c.h << " into " << c.max_w << "x" << c.max_h;
}

}  // namespace
