/*
 * Checks the line rule on byte strings held in a table, without a file system: which line decides,
 * how the value is cleaned and what gives none.
 */
#include "zvk_game/fematch/uber.hpp"

#include <gtest/gtest.h>

#include "zvk_core/text.hpp"

namespace {

using zvk_game::fematch::uber_line;

TEST(UberCutscene, TheFirstUberLineDecides) {
    struct Case {
        std::string_view text;
        std::optional<std::string> want;
    };
    // In the last row the replaced bytes stand before "uber", so that line no longer begins with
    // it and the second decides.
    const Case cases[] = {
        {"name = England\nuber = \"ubeng\"\n", "ubeng"},
        {"  UberMove=  \" ubeng \" \r\nuber = second\n", "ubeng"},
        {"\tuber = plain words \n", "plain words"},
        {"uber no equals\nuber = later\n", std::nullopt},
        {"uber = \"\"\nuber = later\n", std::nullopt},
        {"uber = \"\"\"x\"\"\"", "x"},
        {"x uber = no\n", std::nullopt},
        {"uber=a=b", "a=b"},
        {"", std::nullopt},
        {"\xff\xfeuber = bad\nuber = \xe9t\xe9\n", "\xef\xbf\xbdt\xef\xbf\xbd"},
    };
    for (const Case& c : cases) EXPECT_EQ(uber_line(zvk_core::as_bytes(c.text)), c.want) << c.text;
}

}  // namespace
