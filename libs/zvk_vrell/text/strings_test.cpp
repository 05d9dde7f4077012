/*
 * Checks how texts are built, limited, shared and carried across a language switch, using tables
 * that are written and parsed back in memory. MapValues plays the data store, make turns a written
 * table into Strings, and shown acquires a text, copies it and releases it again, so that later
 * checks see the current values. The test of holders calls acquire, hold and release itself,
 * because there the counts that stay behind matter.
 */
#include "zvk_vrell/text/strings.hpp"

#include <bit>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/sts_writer.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

namespace text = zvk_vrell::text;
namespace writer = zvk_testing::sts;
using text::Failure;
using text::Strings;
using text::Value;
using zvk_formats::sts::Sdx;
using zvk_formats::sts::Sts;

struct MapValues : text::Values {
    std::map<std::uint32_t, Value> entries;
    std::optional<Value> value(std::uint32_t hash) const override {
        const auto it = entries.find(hash);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void set(std::uint32_t hash, std::uint32_t type, std::vector<std::uint8_t> bytes, std::uint16_t count = 1,
             std::uint16_t size = 4) {
        entries[hash] = Value{std::move(bytes), type, count, size};
    }
    void set_f32(std::uint32_t hash, float f) {
        const auto w = std::bit_cast<std::uint32_t>(f);
        set(hash, 8, {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)});
    }
};

// Tabs become '|' so that expected strings can show them; a unit above 0xFF would lose its upper
// byte.
std::string ascii(const text::Units& u) {
    std::string s;
    for (auto c : u) s += c == 9 ? '|' : static_cast<char>(c);
    return s;
}

// Strings read back through the real readers, as the session makes them.
Strings make(const writer::Table& t, std::uint16_t flags = text::kFillInserts) {
    writer::Index x = writer::index_of(t);
    for (auto& e : x.entries) e.flags = flags;
    auto sts = Sts::parse(writer::write(t));
    auto sdx = Sdx::parse(writer::write(x));
    EXPECT_TRUE(sts && sdx);
    return Strings::create(sdx->entries, std::move(*sts));
}

writer::String with_insert(std::uint32_t id, std::string_view before, std::uint32_t key, std::string_view after,
                           std::uint16_t flags = 0, std::uint32_t format = 0) {
    writer::String s{.id = id, .text = writer::units(before)};
    const auto tail = writer::units(after);
    // The position is taken while the text holds just the part before: "T=" and "!" put the insert
    // at 2, between them.
    s.inserts = {{static_cast<std::uint16_t>(s.text.size()), flags, key, format}};
    s.text.insert(s.text.end(), tail.begin(), tail.end());
    return s;
}

// The slot number, or -1 for no text or a failure.
long slot_of(const text::Held& held) { return held && *held ? static_cast<long>(**held) : -1; }

// The text of the id, released again.
std::string shown(Strings& s, std::uint32_t id, const MapValues& v) {
    auto held = s.acquire(id, 0, v);
    if (!held) return "error: " + held.error().text();
    if (!*held) return "(no text)";
    const std::string out = ascii(*s.slots()[**held].text);
    // With no other holder this empties the slot, so the next call builds the text anew from the
    // values of that moment.
    s.release(**held);
    return out;
}

// Some values have more bytes than their type reads, and one has none. String id k + 1 shows
// want[k] between brackets and has slot k.
TEST(Strings, ShowsValuesByType) {
    MapValues v;
    v.set(0xA0, 0, {0xFF, 0x01});
    // Type 1 reads two bytes: 34 12 is 0x1234, or 4660, and the 05 is ignored.
    v.set(0xA1, 1, {0x34, 0x12, 0x05});
    v.set(0xA2, 2, {0xFF, 0xFF, 0xFF, 0xFF});
    v.set(0xA4, 4, {0xFF});
    v.set(0xA5, 5, {0xFE, 0xFF, 0x07});
    v.set(0xA6, 6, {0xFE, 0xFF, 0xFF, 0xFF});
    v.set(0xA7, 0, {});
    v.set(0xA9, 9, {0x01, 0xAB, 0xFF}, 3, 1);
    v.set(0xAA, 10, {1});
    writer::Table t;
    const std::vector<std::pair<std::uint32_t, std::string>> want = {
        {0xA0, "[255]"}, {0xA1, "[4660]"}, {0xA2, "[4294967295]"}, {0xA4, "[-1]"},
        {0xA5, "[-2]"},  {0xA6, "[-2]"},   {0xA7, "[0]"},          {0xA9, "[(01,ab,ff)]"},
    };
    for (std::size_t k = 0; k < want.size(); ++k)
        t.strings.push_back(with_insert(static_cast<std::uint32_t>(k + 1), "[", want[k].first, "]"));
    t.strings.push_back(with_insert(100, "", 0xAA, ""));
    t.strings.push_back(with_insert(101, "x", 0xDEAD, "y"));
    Strings s = make(t);
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(shown(s, static_cast<std::uint32_t>(k + 1), v), want[k].second) << k;
    EXPECT_EQ(shown(s, 100, v), "error: unknown value type 10");
    // A missing value leaves no text and the slot empty.
    EXPECT_EQ(shown(s, 101, v), "(no text)");
    // String 100 has the slot after the listed ones and 101 the next, hence the + 1.
    EXPECT_FALSE(s.slots()[want.size() + 1].text);
    EXPECT_EQ(shown(s, 999, v), "error: unknown string id 0x000003e7");
}

TEST(Strings, TimesFollowTheLanguage) {
    MapValues v;
    // -0.5 floors to minute -1, which leaves 59.5 seconds; 3599.99 keeps tenth 9 instead of
    // rounding up to 60 minutes; NaN comes out of the saturating casts as zeros.
    const std::vector<std::tuple<float, std::optional<std::uint32_t>, std::string>> cases = {
        {75.25f, zvk_formats::flow::name_hash("Swedish"), "1:15,2"},
        {75.25f, zvk_formats::flow::name_hash("French"), "1'15\"2"},
        {75.25f, zvk_formats::flow::name_hash("English"), "1:15.2"},
        {75.25f, std::nullopt, "1:15.2"},
        {-0.5f, std::nullopt, "-1:59.5"},
        {3599.99f, std::nullopt, "59:59.9"},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt, "0:00.0"},
    };
    for (const auto& [seconds, language, want] : cases) {
        // Cleared for each case, so that one without a language does not inherit the last one's.
        v.entries.erase(text::kLanguageKey);
        if (language)
            v.set(text::kLanguageKey, 2,
                  {std::uint8_t(*language), std::uint8_t(*language >> 8), std::uint8_t(*language >> 16),
                   std::uint8_t(*language >> 24)});
        EXPECT_EQ(text::time(seconds, v), want) << seconds;
    }
    v.set_f32(0xB0, 75.25f);
    writer::Table t;
    t.strings = {with_insert(1, "T=", 0xB0, "!")};
    Strings s = make(t);
    v.entries.erase(text::kLanguageKey);
    EXPECT_EQ(shown(s, 1, v), "T=1:15.2!");
}

// Fifty bytes overrun the budget of 124: 41 bytes with commas leave 1, so the 42nd still goes out
// with its comma and the dump ends there. The two shorter dumps get their closing parenthesis.
TEST(Strings, ByteDumpsStopAtTheirBudget) {
    MapValues v;
    std::vector<std::uint8_t> fifty(50);
    for (std::size_t k = 0; k < fifty.size(); ++k) fifty[k] = static_cast<std::uint8_t>(k);
    v.set(0xC0, 9, fifty, 50, 1);
    v.set(0xC1, 9, {}, 0, 4);
    v.set(0xC2, 9, {0x7F}, 2, 2);  // bytes past the value count as 0
    writer::Table t;
    t.strings = {with_insert(1, "", 0xC0, ""), with_insert(2, "", 0xC1, ""), with_insert(3, "", 0xC2, "")};
    Strings s = make(t);
    std::string want = "(";
    for (int k = 0; k < 42; ++k) want += fmt::format("{:02x},", k);
    EXPECT_EQ(shown(s, 1, v), want);
    EXPECT_EQ(shown(s, 2, v), "()");
    EXPECT_EQ(shown(s, 3, v), "(7f,00,00,00)");
}

// Runs the formats over values made of 32-bit words. Ids 11 and 12 name Home and Away, and the
// table also supplies a text for the fixed id that the score formats put between them.
TEST(Strings, FormattedInsertsAppendStringsAndScores) {
    MapValues v;
    auto words = [](std::vector<std::uint32_t> ws) {
        std::vector<std::uint8_t> b;
        for (auto w : ws)
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
        return b;
    };
    v.set(0xD0, 2, words({11}));
    v.set(0xD1, 2, words({11, 1, 2, 0xFFFFFFFF, 4}));  // the fifth number is past the value: 0
    // Id, score, id, score: Home has 3, and Away has none, marked by the all-ones word.
    v.set(0xD2, 2, words({11, 3, 12, 0xFFFFFFFF}));
    v.set(0xD3, 2, words({11, 12, 0xFFFFFFFF, 5}));
    v.set(0xD4, 2, words({99}));
    writer::Table t;
    t.strings = {
        {.id = 11, .text = writer::units("Home")},
        {.id = 12, .text = writer::units("Away")},
        {.id = 0x1E83FA9C, .text = writer::units("v")},
        with_insert(1, "<", 0xD0, ">", 1, 0xA9CD9885),
        with_insert(2, "<", 0xD1, ">", 1, 0x8D6F92D2),
        with_insert(3, "<", 0xD2, ">", 1, 0x29691E0A),
        with_insert(4, "<", 0xD3, ">", 1, 0xE0B0BFC2),
        with_insert(5, "<", 0xD0, ">", 1, 0x12345678),
        with_insert(6, "<", 0xD4, ">", 1, 0xA9CD9885),
    };
    Strings s = make(t);
    EXPECT_EQ(shown(s, 1, v), "<Home>");
    EXPECT_EQ(shown(s, 2, v), "<Home|1|2|-1|4|0>");
    EXPECT_EQ(shown(s, 3, v), "<Home|3|v|Away|>");
    EXPECT_EQ(shown(s, 4, v), "<Home||v|Away|5>");
    // A format that is not known adds nothing and is no error.
    EXPECT_EQ(shown(s, 5, v), "<>");
    EXPECT_EQ(shown(s, 6, v), "error: unknown string id 0x00000063");
    // The nested strings were released at once.
    EXPECT_FALSE(s.slots()[0].text);
}

TEST(Strings, InsertsInsideAndOutOfOrder) {
    MapValues v;
    v.set(0xE0, 2, {7});
    writer::Table t;
    writer::String s{.id = 1, .text = writer::units("abcdef")};
    // The second insert lies before the first: it goes where the first ended.
    s.inserts = {{4, 0, 0xE0, 0}, {1, 0, 0xE0, 0}, {6, 0, 0xE0, 0}};
    t.strings = {s};
    Strings strings = make(t);
    // The pieces are abcd, 7, nothing, 7, ef, 7: an insert at the very end of the text is still
    // filled in.
    EXPECT_EQ(shown(strings, 1, v), "abcd77ef7");
    // Without the fill flag the text is copied as it stands.
    Strings plain = make(t, 0);
    EXPECT_EQ(shown(plain, 1, v), "abcdef");
    // With both flags set kNoInserts wins, and the text stays unfilled.
    Strings refused = make(t, text::kFillInserts | text::kNoInserts);
    EXPECT_EQ(shown(refused, 1, v), "abcdef");
}

// Strings 1 to 10 each add a dash and insert the next, so string k is built at depth k less the
// number asked for. The chain ends at 11, which has an insert, or at 12, which is plain.
TEST(Strings, NestingIsLimited) {
    MapValues v;
    v.set(0xF0, 2, {1});
    // String k inserts string k + 1 (by the value under key 0xF100 + k); the
    // last holds a number.
    writer::Table t;
    constexpr std::uint32_t n = 10;
    for (std::uint32_t k = 0; k < n; ++k) {
        v.set(0xF100 + k, 2, {static_cast<std::uint8_t>(k + 2)});
        t.strings.push_back(with_insert(k + 1, "-", 0xF100 + k, "", 1, 0xA9CD9885));
    }
    t.strings.push_back(with_insert(n + 1, "", 0xF0, ""));
    t.strings.push_back({.id = n + 2, .text = writer::units("end")});
    Strings s = make(t);
    // From string 3, eight nested inserts reach the numbered string: it is
    // built at depth 8.
    EXPECT_EQ(shown(s, 3, v), "--------1");
    // From string 2 that takes nine.
    EXPECT_EQ(shown(s, 2, v), "error: string inserts nested too deeply");
    // A string without inserts is never refused for depth.
    v.set(0xF100 + n - 1, 2, {static_cast<std::uint8_t>(n + 2)});
    // Strings 2 to 10 give nine dashes, and the plain string is held at depth 9, past kMaxDepth;
    // string 10, the last with inserts, is at depth 8 and still allowed.
    EXPECT_EQ(shown(s, 2, v), "---------end");
}

// String 2 inserts 20 + 400 strings, within the limit of 1024; string 1 would need 20 + 400 + 8000
// and fails although its chain is just 3 deep.
TEST(Strings, ATextInsertsABoundedNumberOfStrings) {
    MapValues v;
    // String k inserts string k + 1 twenty times: 20^k strings for string 3 - k.
    writer::Table t;
    for (std::uint32_t k = 0; k < 3; ++k) {
        v.set(0xF200 + k, 2, {static_cast<std::uint8_t>(k + 2)});
        writer::String s{.id = k + 1};
        for (int n = 0; n < 20; ++n) s.inserts.push_back({0, 1, 0xF200 + k, 0xA9CD9885});
        t.strings.push_back(s);
    }
    t.strings.push_back({.id = 4, .text = writer::units("x")});
    Strings s = make(t);
    EXPECT_EQ(shown(s, 2, v), std::string(400, 'x'));
    EXPECT_EQ(shown(s, 1, v), "error: string inserts nested too deeply");
    // The count starts over with each outermost text, so the failure before does not count against
    // this one.
    EXPECT_EQ(shown(s, 3, v), std::string(20, 'x'));
}

// Follows the slots of a three-string table through shared holds, a switch to a longer table,
// releases and a forced rebuild.
TEST(Strings, HoldersShareSlotsAndKeepThemAcrossLanguages) {
    MapValues v;
    v.set(0x10, 2, {5});
    writer::Table us{.table = 1};
    us.strings = {{.id = 1, .text = writer::units("one")}, with_insert(2, "n=", 0x10, ""),
                  {.id = 3, .text = writer::units("three")}};
    // Copied so that fr has table number 1 too, the number that create compares with the index
    // entries.
    writer::Table fr = us;
    fr.strings = {{.id = 1, .text = writer::units("un")}, with_insert(2, "n:", 0x10, ""),
                  {.id = 3, .text = writer::units("trois")}, {.id = 4, .text = writer::units("quatre")}};
    // The index of the US table names a fourth string too (string 3 of its
    // table), as an index shared by all languages does.
    writer::Index x = writer::index_of(fr);
    for (auto& e : x.entries) e.flags = text::kFillInserts;
    auto sdx = Sdx::parse(writer::write(x));
    auto sts = Sts::parse(writer::write(us));
    ASSERT_TRUE(sdx && sts);
    Strings s = Strings::create(sdx->entries, std::move(*sts));
    ASSERT_EQ(s.slots().size(), 3u);

    EXPECT_EQ(slot_of(s.acquire(1, 0, v)), 0);
    EXPECT_EQ(slot_of(s.acquire(1, 0, v)), 0);
    EXPECT_EQ(slot_of(s.acquire(1, 1, v)), 1);
    EXPECT_EQ(s.slots()[0].holders, 2);
    // Id 3 plus 1 gives string 3, which the index names but which has no slot.
    EXPECT_EQ(s.acquire(3, 1, v).error(), (Failure{Failure::Kind::BadEntry, 3, 1}));

    auto fr_sts = Sts::parse(writer::write(fr));
    ASSERT_TRUE(fr_sts);
    s.switch_table(std::move(*fr_sts), v);
    EXPECT_EQ(ascii(*s.slots()[0].text), "un");
    EXPECT_EQ(s.slots()[0].holders, 2);
    EXPECT_EQ(ascii(*s.slots()[1].text), "n:5");
    EXPECT_EQ(s.slots()[1].holders, 1);
    // Nobody held this string, so the switch does not build it.
    EXPECT_FALSE(s.slots()[2].text);
    // The new table's fourth string has no slot.
    EXPECT_EQ(s.acquire(4, 0, v).error(), (Failure{Failure::Kind::BadEntry, 4, 0}));
    EXPECT_EQ(s.hold(3, 0, v, 0).error().kind, Failure::Kind::BadEntry);
    EXPECT_EQ(s.hold(0xFFFFFFFF, 0, v, 0).error().kind, Failure::Kind::BadEntry);

    s.release(0);
    EXPECT_TRUE(s.slots()[0].text);
    s.release(0);
    EXPECT_FALSE(s.slots()[0].text);
    // An empty slot and a number past the slots are both ignored, so the count stays 0 and does
    // not wrap.
    s.release(0);
    s.release(77);
    EXPECT_EQ(s.slots()[0].holders, 0);

    // Flag 4 builds again on every acquire, counting every holder.
    v.set(0x10, 2, {6});
    // The flags given here are used in place of the index's, which lack kRebuild. Without it the
    // held n:5 would be kept, though the value is now 6.
    EXPECT_EQ(slot_of(s.hold(1, text::kFillInserts | text::kRebuild, v, 0)), 1);
    EXPECT_EQ(ascii(*s.slots()[1].text), "n:6");
    EXPECT_EQ(s.slots()[1].holders, 2);
}

}  // namespace
