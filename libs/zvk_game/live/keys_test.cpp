// The --keys schedule, the key names and the menu words of keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_game/live/keys.hpp"

namespace {

namespace live = zvk_game::live;
using live::ScheduledKey;

// Covers blank pieces, spaces around both halves, ties and negative times. In the tie, A and D at
// 1 second keep their written order although W at 0.5 moves in front of them.
TEST(ParseKeys, PiecesSortedByTimeInCommandLineOrder) {
    const struct {
        const char* text;
        std::vector<ScheduledKey> keys;
    } cases[] = {
        {"1:enter,2.5:down,,3:f12",
         {{1, SDL_SCANCODE_RETURN}, {2.5, SDL_SCANCODE_DOWN}, {3, SDL_SCANCODE_F12}}},
        {" 2 : UP , 1:Esc", {{1, SDL_SCANCODE_ESCAPE}, {2, SDL_SCANCODE_UP}}},
        {"1:a,0.5:w,1:d", {{0.5, SDL_SCANCODE_W}, {1, SDL_SCANCODE_A}, {1, SDL_SCANCODE_D}}},
        {"-1:tab,-0:space,0:backspace", {{-1, SDL_SCANCODE_TAB}, {-0.0, SDL_SCANCODE_SPACE}, {0, SDL_SCANCODE_BACKSPACE}}},
        {"", {}},
        {" , ,", {}},
    };
    for (const auto& c : cases) {
        const auto keys = live::parse_keys(c.text);
        // Stops the test here on an error, since the next line reads the value.
        ASSERT_TRUE(keys) << c.text << ": " << keys.error();
        // Doubles compare -0.0 and 0 as equal, so in that case it is the key codes that show which
        // press came first.
        EXPECT_EQ(*keys, c.keys) << c.text;
    }
}

// The messages quote the trimmed text, so the piece " 4 " is reported as 4. An empty time or name
// is an error too and leaves nothing after the message's last space. In the second case a valid
// first piece does not save the parse.
TEST(ParseKeys, BadPiecesAreNamed) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"3", "--keys: 3 is not SECS:KEY"},
        {"1:enter, 4 ", "--keys: 4 is not SECS:KEY"},
        {"1:f13", "--keys: unknown key f13"},
        {"1:", "--keys: unknown key "},
        {"x:up", "--keys: bad time x"},
        {" :up", "--keys: bad time "},
        {"1 s:up", "--keys: bad time 1 s"},
    };
    for (const auto& c : cases) {
        const auto keys = live::parse_keys(c.text);
        ASSERT_FALSE(keys) << c.text;
        EXPECT_EQ(keys.error(), c.error);
    }
}

// Written in reverse order, so the sort has to move each end: 1e300 comes before infinity, and
// infinity before NaN.
TEST(ParseKeys, NotANumberSortsLast) {
    const auto keys = live::parse_keys("nan:up,inf:down,1e300:left");
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 3u);
    // Only the keys are compared, because a NaN time is not equal even to itself.
    EXPECT_EQ((*keys)[0].key, SDL_SCANCODE_LEFT);
    EXPECT_EQ((*keys)[1].key, SDL_SCANCODE_DOWN);
    EXPECT_EQ((*keys)[2].key, SDL_SCANCODE_UP);
}

// Checks both lookups on the same key. A key may have a code name without a menu word, as A and
// F12 do, and the unknown scancode 0 falls back to its number.
TEST(KeyWords, TheMenuWordOfEachKey) {
    const struct {
        SDL_Scancode key;
        std::optional<std::size_t> word;
        const char* code;
    } cases[] = {
        {SDL_SCANCODE_UP, 0, "ArrowUp"},         {SDL_SCANCODE_DOWN, 1, "ArrowDown"},
        {SDL_SCANCODE_LEFT, 2, "ArrowLeft"},     {SDL_SCANCODE_RIGHT, 3, "ArrowRight"},
        {SDL_SCANCODE_RETURN, 4, "Enter"},       {SDL_SCANCODE_KP_ENTER, 4, "NumpadEnter"},
        {SDL_SCANCODE_TAB, 5, "Tab"},            {SDL_SCANCODE_SPACE, 6, "Space"},
        {SDL_SCANCODE_ESCAPE, 7, "Escape"},      {SDL_SCANCODE_BACKSPACE, 7, "Backspace"},
        {SDL_SCANCODE_P, 8, "KeyP"},             {SDL_SCANCODE_A, std::nullopt, "KeyA"},
        {SDL_SCANCODE_F12, std::nullopt, "F12"}, {SDL_SCANCODE_KP_5, std::nullopt, "Numpad5"},
        {SDL_SCANCODE_0, std::nullopt, "Digit0"}, {SDL_SCANCODE_UNKNOWN, std::nullopt, "Unidentified(0)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live::word(c.key), c.word) << c.code;
        EXPECT_EQ(live::code_name(c.key), c.code);
    }
}

TEST(KeyNames, OnlyTheListedNames) {
    for (const char* name : {"UP", "Down", "enter", "ESC", "escape", "f12", "K", "u"})
        EXPECT_TRUE(live::key_by_name(name)) << name;
    // W3C-like names such as arrowup are not accepted here, and neither is " up": trimming is the
    // job of parse_keys, not of the lookup.
    for (const char* name : {"b", "p", "f1", "return", "arrowup", " up", ""}) EXPECT_FALSE(live::key_by_name(name)) << name;
    EXPECT_EQ(live::key_by_name("Esc"), live::key_by_name("escape"));
}

}  // namespace
