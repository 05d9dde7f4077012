/*
 * Checks the naming of object hashes from end to end and, on their own, the steps beneath it:
 * candidate ranges, the word test, splitting, string runs and the hash inversion with its table.
 * The end-to-end cases have named_script build a script from the names its objects should carry
 * and the texts to guess from, then look the results up through name_hash.
 */
#include "zvk_frontend/names/names.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "testing/named_script.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using namespace zvk_frontend::names;
using zvk_formats::flow::name_hash;

using zvk_testing::vso::named_script;

TEST(ObjectNames, DirectCandidatesInOrder) {
    std::vector<std::string> got;
    // The space and the `!` end a run, so `x` stands alone. Three parts give 3 + 2 + 1 ranges,
    // seven candidates in all.
    direct_candidates("x Title_Bar_Text!", [&](std::string_view c, std::uint32_t h) {
        got.emplace_back(c);
        // direct_candidates builds the hash up part by part; it has to equal the hash of the whole
        // text.
        EXPECT_EQ(h, name_hash(c)) << c;
    });
    EXPECT_EQ(got, (std::vector<std::string>{"x", "Title", "Title_Bar", "Title_Bar_Text", "Bar", "Bar_Text", "Text"}));
    got.clear();
    direct_candidates("A__B", [&](std::string_view c, std::uint32_t) { got.emplace_back(c); });
    // The doubled underscore makes an empty middle part, and that part alone is an empty
    // candidate. Callbacks must be ready for it.
    EXPECT_EQ(got, (std::vector<std::string>{"A", "A_", "A__B", "", "_B", "B"}));
}

TEST(ObjectNames, DirectRangesStopAt64Characters) {
    const std::string part(30, 'a');
    // Two parts joined take 30 + 1 + 30 = 61 characters and fit the bound of 64; all three take 92
    // and don't.
    const std::string text = part + "_" + part + "_" + part;  // 92 characters
    std::vector<std::string> got;
    direct_candidates(text, [&](std::string_view c, std::uint32_t) { got.emplace_back(c); });
    for (const std::string& c : got) EXPECT_LE(c.size(), kMaxDirect);
    EXPECT_EQ(got.size(), 5u);  // the three parts and the two pairs
}

TEST(ObjectNames, EachGuessPhaseFindsItsNames) {
    const std::vector<std::vector<std::uint8_t>> scripts = {
        named_script({"Title_Bar", "Slot_07", "MainMenu", "Main_Menu", "btn", "Exit_Game", "Quit_01", "Text"},
               {"Title_Bar_Text", "Slot", "Main", "btn"}),
        {1, 2, 3},  // not a script
    };
    // The length is given because the text starts with a zero byte, which would end it at once as
    // a C string: 1 + 9 + 1 + 4 + 1 = 16.
    const std::string exe_text = std::string("\0Exit_Game\0Quit\0", 16);
    const auto exe = std::span(reinterpret_cast<const std::uint8_t*>(exe_text.data()), exe_text.size());
    const auto names = object_names(scripts, exe);
    const auto name_of = [&](std::string_view s) {
        auto it = names.find(name_hash(s));
        return it == names.end() ? std::string("(none)") : it->second;
    };
    for (const char* found : {"Title_Bar", "Text", "Slot_07", "MainMenu", "Main_Menu", "Exit_Game"})
        EXPECT_EQ(name_of(found), found);
    // Its hash is wanted and its text is at hand, so it is the word test that keeps it out: it has
    // no vowel.
    EXPECT_EQ(name_of("btn"), "(none)");
    // The executable's texts are no pieces for numbered guesses.
    EXPECT_EQ(name_of("Quit_01"), "(none)");
    for (const auto& [hash, name] : names) EXPECT_EQ(name_hash(name), hash);
}

// With no hashes to look for, the answer is an empty map and not an error.
TEST(ObjectNames, NothingToName) {
    EXPECT_TRUE(object_names({}, std::nullopt).empty());
    const std::vector<std::vector<std::uint8_t>> broken = {{'J', 'B', 'O', 'F', 0, 0}};
    EXPECT_TRUE(object_names(broken, std::nullopt).empty());
}

TEST(ObjectNames, OneLongRunStillNamesTheRest) {
    // One run of 50,001 parts, the last one empty. Without the length bound it would give about
    // 1.25 billion ranges before the next text had its turn.
    std::string run;
    while (run.size() < 100000) run += "a_";
    const std::vector<std::vector<std::uint8_t>> scripts = {named_script({"Title_Bar"}, {run, "Title_Bar"})};
    const auto names = object_names(scripts, std::nullopt);
    ASSERT_EQ(names.count(name_hash("Title_Bar")), 1u);
    EXPECT_EQ(names.at(name_hash("Title_Bar")), "Title_Bar");
}

// 9,000 words over 1,026 open hashes: the empty separator's pass fits the
// bound, the "_" pass runs out of it before its last words.
TEST(ObjectNames, TheTwoWordSearchStopsAtItsBound) {
    std::vector<std::string> texts = {"Main", "zuzu"};
    // Writes n in base 26 as three letters after a `q`, so the words are all different: 8999 gives
    // `qnid`. In sorted order they fall between `Main` and `zuzu`, which puts `zuzu` at the end of
    // each pass.
    for (int n = 0; n < 9000; ++n)
        texts.push_back({'q', static_cast<char>('a' + n / 676), static_cast<char>('a' + n / 26 % 26),
                         static_cast<char>('a' + n % 26)});
    std::vector<std::string> wanted = {"Mainzuzu", "Main_qaaa", "Main_zuzu"};
    // Fillers that no text can produce. They stay open and make each suffix cost over a thousand
    // steps.
    for (int n = 0; n < 1023; ++n) wanted.push_back("Nope" + std::to_string(n));
    const std::vector<std::string_view> wanted_views(wanted.begin(), wanted.end());
    const std::vector<std::string_view> text_views(texts.begin(), texts.end());
    // 9,002 x 1,026 is 9,236,052 steps, below the bound of 16,777,216; twice that is above it. If
    // the bound changes, these two checks fail before the name checks can mislead.
    ASSERT_LE(std::uint64_t{texts.size()} * wanted.size(), kMaxTwoWordSteps);
    ASSERT_GT(2 * std::uint64_t{texts.size()} * wanted.size(), kMaxTwoWordSteps);
    const std::vector<std::vector<std::uint8_t>> scripts = {zvk_testing::vso::named_script(wanted_views, text_views)};
    const auto names = object_names(scripts, std::nullopt);
    EXPECT_TRUE(names.contains(name_hash("Mainzuzu")));
    EXPECT_TRUE(names.contains(name_hash("Main_qaaa")));
    EXPECT_FALSE(names.contains(name_hash("Main_zuzu")));
}

TEST(ObjectNames, IdsWalkDeepNestingWithoutRecursion) {
    using zvk_formats::vso::Layer;
    Layer node;
    node.identifier = 0;
    for (std::uint32_t depth = 1; depth < 200000; ++depth) {
        Layer parent;
        parent.identifier = depth;
        Layer chunk;
        chunk.type = Layer::Type::Chunk;
        parent.items.push_back(std::move(chunk));
        parent.items.push_back(std::move(node));
        // Moved, since copying the tree built so far at each level would take quadratic time.
        node = std::move(parent);
    }
    std::vector<Layer> top_list;
    top_list.push_back(std::move(node));
    std::unordered_set<std::uint32_t> wanted;
    ids(top_list, wanted);
    // The identifiers run from 0 to 199,999 without repeats, so the count shows that every object
    // was reached past the chunk beside it.
    EXPECT_EQ(wanted.size(), 200000u);
}

TEST(ObjectNames, WordTest) {
    for (const char* yes : {"Button", "Button_OK", "MainMenu", "Slot_01", "x", "OK", "MENUItem", "Slot12B", "Rhythm"})
        EXPECT_TRUE(wordy(yes)) << yes;
    // Rejected for different reasons: `btn` and the `Mp` of `Mp3Player` have no vowel, `aButton`
    // and `Slot_x1` have a lone small letter beside other pieces, and the underscore cases have an
    // empty segment.
    for (const char* no : {"", "btn", "aButton", "Mp3Player", "_Title", "Title__Bar", "Title_", "a-b", "Slot_x1"})
        EXPECT_FALSE(wordy(no)) << no;
}

TEST(ObjectNames, PiecesAndStrings) {
    EXPECT_EQ(pieces("MainMenu"), (std::vector<std::string>{"Main", "Menu"}));
    EXPECT_EQ(pieces("MENUItem"), (std::vector<std::string>{"MENU", "Item"}));
    EXPECT_EQ(pieces("Slot12B"), (std::vector<std::string>{"Slot", "12", "B"}));
    EXPECT_EQ(pieces("a"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(pieces(""), (std::vector<std::string>{""}));
    // `c` is too short, 0x7F spoils the run with `d`, and `efg` must be found though no zero byte
    // follows it.
    const std::uint8_t bytes[] = {'a', 'b', 0, 'c', 0, 'd', 0x7F, 0, 0, 'e', 'f', 'g'};
    std::vector<std::string> out{"kept"};
    strings(bytes, 2, out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "ab", "efg"}));
}

TEST(ObjectNames, InversionRoundTrip) {
    std::mt19937 rng(78);
    // Lengths start at 0, so empty prefixes and empty suffixes are covered too.
    std::uniform_int_distribution<int> len(0, 24), ch(0x20, 0x7E);
    const auto text = [&] {
        std::string s(static_cast<std::size_t>(len(rng)), ' ');
        for (char& c : s) c = static_cast<char>(ch(rng));
        return s;
    };
    for (int i = 0; i < 10000; ++i) {
        const std::string p = text(), s = text();
        ASSERT_EQ(unshift(name_hash(p + s) ^ name_hash(s), s.size()), name_hash(p)) << p << " | " << s;
    }
    EXPECT_EQ(unshift(0xDEADBEEF, 0), 0xDEADBEEFu);
}

TEST(ObjectNames, TableIsBuiltOnceForAllThreads) {
    const std::array<TopEntry, 256>* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &top(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &top());
    std::array<bool, 256> index_seen{};
    for (std::size_t i = 0; i < 256; ++i) {
        // Each entry sits at its own top byte, and the check below shows that all 256 byte values
        // occur. Together they mean that every step back in unshift has exactly one answer.
        EXPECT_EQ(top()[i].value >> 24, i);
        index_seen[top()[i].index] = true;
    }
    EXPECT_EQ(std::count(index_seen.begin(), index_seen.end(), true), 256);
}

}  // namespace
