// Release notes reduced to blocks and their lines to plain text.
#include <gtest/gtest.h>

#include <random>

#include "zvk_launcher/updates/notes.hpp"

namespace {
using zvk_launcher::updates::Block;
using zvk_launcher::updates::inline_text;
using zvk_launcher::updates::notes;
using Kind = Block::Kind;

// Two leading spaces give level 1 and six give level 3. "more text" has no mark of its own, so it
// joins the bullet before it, and "-item" without a space is a paragraph.
TEST(Notes, BodiesGiveTheirBlocks) {
    const struct {
        std::string body;
        std::vector<Block> blocks;
    } cases[] = {
        {"## What's new\n- Faster **installs**\n  - from the `store`\nmore text\n\nThanks",
         {{Kind::Heading, "What's new"},
          {Kind::Bullet, "Faster installs", 0},
          {Kind::Bullet, "from the store more text", 1},
          {Kind::Paragraph, "Thanks"}}},
        {"# Fixes\nSaves load again", {{Kind::Heading, "Fixes"}, {Kind::Paragraph, "Saves load again"}}},
        {"> [!NOTE]\n> Back up your saves.", {{Kind::Quote, "Back up your saves."}}},
        {"> [!WARNING]\n", {}},
        {"> Quoted\nnot quoted", {{Kind::Quote, "Quoted not quoted"}}},
        {"-item", {{Kind::Paragraph, "-item"}}},
        {"#", {{Kind::Heading, ""}}},
        // A quote of only ">" ends the quote; a blank line ends a paragraph.
        {"> a\n>\n> b\none\n\ntwo", {{Kind::Quote, "a"}, {Kind::Quote, "b one"}, {Kind::Paragraph, "two"}}},
        {"      * deep [link](x)", {{Kind::Bullet, "deep link", 3}}},
        {"", {}},
        {"   \n\t\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notes(c.body), c.blocks) << c.body;
        std::string crlf;
        // Makes every "\n" a "\r\n": `notes` drops one "\r" at the end of a line, so both forms
        // must give the same blocks.
        for (const char ch : c.body) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(notes(crlf), c.blocks) << "with CR LF: " << c.body;
    }
}

// In "[[x](y)](z)" the first round leaves "[x](z)" and the second "x": a round can build the link
// that the next one reads.
TEST(Notes, LinesGiveTheirPlainText) {
    const std::pair<std::string, std::string> cases[] = {
        {"See [the guide](link) and [notes](link2).", "See the guide and notes."},
        {"a [b] c [d](e)", "a b] c [d"},
        {"**bold** and `code` and *one star*", "bold and code and *one star*"},
        {"[a](b", "[a](b"},
        {"x](y) [z", "x](y) [z"},
        {"[[x](y)](z)", "x"},
        {"[a]](b)(c)", "a](c)"},
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(inline_text(line), text) << line;
}

// The rounds exactly as written out: find, delete, again.
std::string rounds(std::string s) {
    for (;;) {
        const auto open = s.find('[');
        if (open == std::string::npos) return s;
        const auto link = s.find("](", open);
        if (link == std::string::npos) return s;
        const auto close = s.find(')', link + 2);
        if (close == std::string::npos) return s;
        // The later part goes first, as deleting the "[" would shift `link` and `close` by one. A
        // round removes at least four bytes, so the loop ends.
        s.erase(link, close - link + 1);
        s.erase(open, 1);
    }
}

TEST(Notes, LinksMatchTheRoundByRoundReading) {
    // The fixed seed gives the same strings in every run, of 0 to 15 letters. No star or backtick
    // is among them, because `inline_text` removes those and `rounds` does not.
    std::mt19937 random(7);
    const char letters[] = "[]()a";
    for (int n = 0; n < 20000; ++n) {
        std::string s(random() % 16, ' ');
        for (char& c : s) c = letters[random() % 5];
        ASSERT_EQ(inline_text(s), rounds(s)) << s;
    }
}

TEST(Notes, ALongLineOfLinksReadsInOnePass) {
    // The first "](" pairs with the first ")" after all the openings, so one round deletes 800000
    // of the million bytes. What is left holds no "](" for a second round.
    std::string line;
    for (int i = 0; i < 200000; ++i) line += "[[](";
    line += std::string(200000, ')');
    EXPECT_EQ(inline_text(line), "[" + std::string(199999, ')'));
}

}  // namespace
