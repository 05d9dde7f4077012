/*
 * Drives the commentary engine with events and banks built in memory and checks what it drops,
 * keeps and speaks. Most tests follow one path: small builders describe events and banks, these
 * are written to bytes and read back, `post` files an event with a test host and `next` turns a
 * waiting one into a line. Others call `candidates`, `build`, `mention_bits` or `group_of`
 * directly, to pin one rule without a random choice in the way. Bank numbers in the results are
 * positions in the list given to `engine_of`, not bank keys. Generator state, slots and clip rings
 * live on in an engine between calls, so the order of posts within a test matters.
 */
#include "zvk_game/commentary/engine.hpp"

#include <algorithm>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/commentary_host.hpp"
#include "testing/run_command.hpp"
#include "testing/speech_writer.hpp"

namespace {

namespace zc = zvk_game::commentary;
namespace zs = zvk_formats::speech;
namespace ws = zvk_testing::speech;
using zvk_testing::commentary::TestHost;
using Values = std::vector<std::uint32_t>;

// Events and banks go through the writers and the strict readers, as the
// game's own files do.
std::vector<zs::Event> events_of(std::vector<ws::Event> events) {
    // A file the strict reader refuses fails the test with the reader's message but doesn't stop
    // it: the caller gets an empty event list. The message is only formed on failure, so `error()`
    // isn't touched on success.
    ws::EventFile f;
    f.events = std::move(events);
    auto file = zs::parse_evt(ws::write_evt(f).bytes);
    EXPECT_TRUE(file) << file.error().text();
    return file ? file->events : std::vector<zs::Event>{};
}

// A bank that can't be read is reported and replaced by an empty one, so later banks keep their
// positions and the indices that tests compare still fit.
zc::Loaded loaded(const ws::Bank& bank) {
    auto parsed = zs::parse_bank(ws::write_bank(bank));
    EXPECT_TRUE(parsed) << parsed.error().text();
    return zc::Loaded::create(parsed ? *parsed : zs::Bank{}, "dat", fmt::format("bank{}", bank.key));
}

// A bank of `n` clips with one tag slot holding the clip's index.
ws::Bank counted(std::uint16_t key, std::size_t n, std::uint8_t history = 0) {
    // Clip starts lie three apart and `end` closes the last one: four clips start at 0, 3, 6 and 9
    // and end at 12. The tag wraps at 32 so that it stays a bit number of a 32-bit key mask; clip
    // 33 gets tag 1.
    ws::Bank b;
    b.key = key;
    b.slots = 1;
    b.history = history;
    for (std::size_t i = 0; i < n; ++i) b.clips.push_back({static_cast<std::uint16_t>(3 * i), {static_cast<std::uint8_t>(i % 32)}});
    b.end = static_cast<std::uint16_t>(3 * n);
    return b;
}

// With the default mask each tag from 0 to 31 passes, so such a part accepts all clips of a
// `counted` bank. The two zeros are argument 0 and kind 0, which picks the bank without a subject.
ws::Part part_of(std::uint16_t bank, std::uint32_t mask = 0xFFFFFFFF) { return {bank, 0, 0, {{mask, 0, {}}}}; }

ws::Variant variant_of(std::vector<ws::Part> parts) {
    ws::Variant v;
    v.parts = std::move(parts);
    return v;
}

// Sets just what nearly all tests need; chance, repeats, flags, arguments and conditions keep the
// writer's defaults until a test changes them before `engine_of`.
ws::Event event_of(std::uint16_t id, std::uint16_t priority, std::vector<ws::Variant> variants) {
    ws::Event e;
    e.name = fmt::format("EVENT_{}", id);
    e.id = id;
    e.priority = priority;
    e.variants = std::move(variants);
    return e;
}

// The order of `banks` fixes the bank index seen in `Line::clips`. The default seed makes each run
// draw the same numbers.
zc::Engine engine_of(std::vector<ws::Event> events, std::vector<ws::Bank> banks, std::uint32_t seed = 1) {
    std::vector<zc::Loaded> l;
    for (const auto& b : banks) l.push_back(loaded(b));
    return zc::Engine::create(events_of(std::move(events)), std::move(l), seed);
}

// Each filled slot adds one, as `has_value` converts to 0 or 1.
std::size_t occupied(const zc::Engine& e) {
    std::size_t n = 0;
    for (const auto& s : e.slots) n += s.has_value();
    return n;
}

// The model is a copy taken before the first post, so both generators start equal. It makes one
// step per post, whether the post is taken or not; if the engine drew more or fewer numbers in
// `post`, the two would drift apart and the comparison would fail. A changed `sequence` marks a
// taken post, which works even when all slots are full and a post only replaces another.
TEST(CommentaryEngine, ChanceZeroTakesExactlyThePostsWhoseRollIsZero) {
    ws::Event rare = event_of(1, 1, {variant_of({part_of(1)})});
    rare.chance = 0;
    ws::Event sure = event_of(2, 1, {variant_of({part_of(1)})});
    sure.chance = 99;
    zc::Engine engine = engine_of({rare, sure}, {counted(1, 4)});
    zc::Engine model = engine;
    TestHost host;
    std::vector<int> taken;
    for (int i = 0; i < 10000; ++i) {
        model.rng.step();
        const bool rolls_zero = model.rng.percent() == 0;
        const auto before = engine.sequence;
        engine.post(1, host, {});
        EXPECT_EQ(engine.sequence != before, rolls_zero) << i;
        if (rolls_zero) taken.push_back(i);
    }
    // About one in a hundred, and for seed 1 the posts the Python model's
    // "p" lines list.
    EXPECT_GT(taken.size(), 50u);
    // The expected count is 10000 / 100 = 100, so the bounds leave a wide margin on both sides.
    EXPECT_LT(taken.size(), 200u);
    // The comparison needs a Python interpreter; where a trivial command can't run, it is left out
    // and the rest of the test still counts.
    if (zvk_testing::run_command("python3 -c 0").status == 0) {
        // The 1 is the seed and must equal the default of `engine_of`, or the lists would come
        // from different number streams.
        const auto r = zvk_testing::run_command(fmt::format("python3 '{}' 1", ZVK_COMMENTARY_RNG_MODEL));
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<int> model_taken;
        std::istringstream lines(r.output);
        // The index follows the two characters "p ", so "p 37" gives 37; lines with another start
        // are passed over.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("p ")) model_taken.push_back(std::stoi(line.substr(2)));
        EXPECT_EQ(taken, model_taken);
    }
    for (int i = 0; i < 1000; ++i) {
        const auto before = engine.sequence;
        engine.post(2, host, {});
        // `before + 1` is computed as an int, so the cast is needed for the wrap: after 65535 the
        // 16-bit counter is 0, not 65536.
        ASSERT_EQ(engine.sequence, static_cast<std::uint16_t>(before + 1));
    }
}

// Sixteen posts of priority 5 fill the slots. Priority 4 then finds no place, while another event
// of priority 5 takes slot 0, the first of its equals, and leaves the other fifteen alone.
TEST(CommentaryEngine, FullSlotsDropLowerPriorityAndReplaceTheFirstEqual) {
    ws::Event five = event_of(5, 5, {variant_of({part_of(1)})});
    ws::Event four = event_of(4, 4, {variant_of({part_of(1)})});
    ws::Event late = event_of(6, 5, {variant_of({part_of(1)})});
    zc::Engine engine = engine_of({five, four, late}, {counted(1, 4)});
    TestHost host;
    for (std::uint32_t i = 0; i < 16; ++i) engine.post(5, host, Values{i});
    ASSERT_EQ(occupied(engine), 16u);
    EXPECT_EQ(engine.free_slot(4), std::nullopt);
    engine.post(4, host, {});
    for (const auto& s : engine.slots) EXPECT_EQ(s->values[0], 5u);
    // A dropped post doesn't advance the counter. It stands at 16 after the sixteen accepted
    // posts, so the next accepted one carries 17.
    EXPECT_EQ(engine.sequence, 16);
    engine.post(6, host, {});
    EXPECT_EQ(engine.slots[0]->values[0], 6u);
    EXPECT_EQ(engine.slots[0]->sequence, 17);
    for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(engine.slots[i]->values[0], 5u);
}

// With equal priority the higher sequence number wins, so event 2 speaks first. Event 1 is then
// removed in the same `next` unless it carries `kKeep`, in which case the second `next` speaks it.
TEST(CommentaryEngine, TheLaterOfEqualPostsSpeaksAndTheEarlierIsPurgedUnlessKept) {
    for (const bool keep : {false, true}) {
        ws::Event first = event_of(1, 3, {variant_of({part_of(1)})});
        if (keep) first.flags = zs::kKeep;
        ws::Event second = event_of(2, 3, {variant_of({part_of(1)})});
        zc::Engine engine = engine_of({first, second}, {counted(1, 8)});
        TestHost host;
        engine.post(1, host, {});
        engine.post(2, host, {});
        const auto line = engine.next(host);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->id, 2);
        EXPECT_EQ(occupied(engine), keep ? 1u : 0u);
        const auto after = engine.next(host);
        EXPECT_EQ(after.has_value(), keep);
        if (after) {
            EXPECT_EQ(after->id, 1);
        }
    }
}

// The count goes 1, 2, then two refusals; event 2 speaks and breaks the run, so event 1 starts
// again at 1. The bank has no history, so a refusal can't come from clips heard lately.
TEST(CommentaryEngine, MaxRepeatsStopsAnEventUntilAnotherSpeaks) {
    ws::Event twice = event_of(1, 3, {variant_of({part_of(1)})});
    twice.max_repeats = 2;
    ws::Event other = event_of(2, 3, {variant_of({part_of(1)})});
    zc::Engine engine = engine_of({twice, other}, {counted(1, 30)});
    TestHost host;
    // Joins both steps, so false means no line came out, whether the event was turned away at the
    // post or at `next`.
    const auto say = [&](std::uint16_t id) {
        engine.post(id, host, {});
        return engine.next(host).has_value();
    };
    EXPECT_TRUE(say(1));
    EXPECT_TRUE(say(1));
    EXPECT_EQ(engine.repeats, 2u);
    EXPECT_FALSE(say(1));
    EXPECT_FALSE(say(1));
    EXPECT_TRUE(say(2));
    EXPECT_TRUE(say(1));
    EXPECT_EQ(engine.repeats, 1u);
    EXPECT_EQ(engine.last, std::optional<std::uint16_t>(1));
}

// Chance 0 shuts a variant out whatever its weight code, so each of the 200 lines must come from
// bank index 1, the bank with key 2. A variant with more than `kMaxParts` parts isn't cut down to
// twelve: it gives no line at all, while exactly twelve still speaks.
TEST(CommentaryEngine, VariantsOfChanceZeroOrTooManyPartsNeverSpeak) {
    ws::Variant never = variant_of({part_of(1)});
    never.chance = 0;
    never.weight_code = 0x1F;
    ws::Variant other = variant_of({part_of(2)});
    other.weight_code = 0x01;
    std::vector<ws::Part> thirteen(13, part_of(2)), twelve(12, part_of(2));
    zc::Engine engine = engine_of({event_of(1, 1, {never, other}), event_of(2, 1, {variant_of(thirteen)}),
                                   event_of(3, 1, {variant_of(twelve)})},
                                  {counted(1, 4), counted(2, 40)});
    TestHost host;
    for (int i = 0; i < 200; ++i) {
        engine.post(1, host, {});
        const auto line = engine.next(host);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->clips.size(), 1u);
        EXPECT_EQ(line->clips[0].first, 1u);
    }
    engine.post(2, host, {});
    EXPECT_FALSE(engine.next(host));
    engine.post(3, host, {});
    const auto line = engine.next(host);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->clips.size(), 12u);
}

// History and clip count are both 3, so after three lines each clip is in the ring and nothing
// fresh is left. From then on the choice is forced: if the first lines use 2, 0, 1, the fourth
// must use 2 again.
TEST(CommentaryEngine, ARingOfRecentClipsFallsBackToTheOneHeardLongestAgo) {
    zc::Engine engine = engine_of({event_of(1, 1, {variant_of({part_of(1)})})}, {counted(1, 3, 3)});
    TestHost host;
    std::vector<std::size_t> heard;
    for (int i = 0; i < 12; ++i) {
        engine.post(1, host, {});
        const auto line = engine.next(host);
        ASSERT_TRUE(line);
        heard.push_back(line->clips[0].second);
    }
    // The first three are the three clips; then every line repeats the
    // clip of three lines before, the oldest in the ring.
    std::vector<std::size_t> first(heard.begin(), heard.begin() + 3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::size_t>{0, 1, 2}));
    for (std::size_t i = 3; i < heard.size(); ++i) EXPECT_EQ(heard[i], heard[i - 3]) << i;

    // Directly: a full ring, the oldest entry at the write position.
    zc::Loaded& bank = engine.banks[0];
    // The write position is 1, so `ring[1]`, clip 0, is the next to be overwritten and thus the
    // oldest. Index 0 was written last, and index 2 before it, since writing wraps round. With all
    // three clips in the ring, only clip 0 comes back.
    bank.ring = {2, 0, 1};
    bank.ring_pos = 1;  // newest 2, then 1, then 0
    EXPECT_EQ(engine.candidates(0, engine.events[0].variants[0].parts[0], {}), (std::vector<std::size_t>{0}));
}

// With history 0 a clip just spoken stays a candidate, so all three are offered after each line.
TEST(CommentaryEngine, ABankWithoutHistoryKeepsNoRing) {
    zc::Engine engine = engine_of({event_of(1, 1, {variant_of({part_of(1)})})}, {counted(1, 3, 0)});
    TestHost host;
    for (int i = 0; i < 20; ++i) {
        engine.post(1, host, {});
        ASSERT_TRUE(engine.next(host));
        EXPECT_TRUE(engine.banks[0].ring.empty());
        EXPECT_EQ(engine.candidates(0, engine.events[0].variants[0].parts[0], {}),
                  (std::vector<std::size_t>{0, 1, 2}));
    }
}

TEST(CommentaryEngine, CandidatesFollowKeysArgumentsAvailabilityAndTheCap) {
    ws::Bank names;
    names.key = 1;
    names.slots = 2;
    // Clip i: slot 0 the team (i % 3), slot 1 the player (i % 7), one of 40.
    for (std::size_t i = 0; i < 6; ++i)
        names.clips.push_back({static_cast<std::uint16_t>(i), {static_cast<std::uint8_t>(i % 3),
                                                               static_cast<std::uint8_t>(i == 5 ? 40 : i % 7)}});
    zc::Engine engine = engine_of({event_of(1, 1, {variant_of({part_of(1)})})}, {names, counted(2, 255)});
    // Mask 0x2 has only bit 1 set, so it takes team 1. Teams run 0, 1, 2, 0, 1, 2 over the six
    // clips, which leaves clips 1 and 4.
    zs::Part part{{{0x2, 0, {}}}, 1, 0, 0};
    EXPECT_EQ(engine.candidates(0, part, {}), (std::vector<std::size_t>{1, 4}));
    // A key's argument names a value whose bits must hold the tag too.
    part.keys = {{0xFFFFFFFF, 0, {}}, {0xFFFFFFFF, 2, {}}};
    // `values[2]` is 0x18, bits 3 and 4, so only players 3 and 4 pass. The first key names
    // argument 0 and adds no such test: were the event id 1 used as a mask, clip 4 with team 1
    // would drop out.
    EXPECT_EQ(engine.candidates(0, part, Values{1, 0, 0x18}), (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(engine.candidates(0, part, Values{1, 0}), std::vector<std::size_t>{});  // argument out of range
    part.keys[1].argument = 254;  // beyond 253: not an argument
    // Clip 5 is missing even with a mask of all ones, because its player tag 40 lies beyond the 32
    // bits of a mask.
    EXPECT_EQ(engine.candidates(0, part, Values{1}), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // More keys than the clip has tags: no clip.
    part.keys.push_back({0xFFFFFFFF, 0, {}});
    EXPECT_TRUE(engine.candidates(0, part, {}).empty());
    // Clips 1 and 4 are marked absent, the very two that mask 0x2 selects, so nothing remains.
    engine.banks[0].available = std::vector<bool>{true, false, true, true, false, true};
    EXPECT_EQ(engine.candidates(0, zs::Part{{{0x2, 0, {}}}, 1, 0, 0}, {}), std::vector<std::size_t>{});
    // A part without keys accepts all 255 clips, and the list stops at 200.
    EXPECT_EQ(engine.candidates(1, zs::Part{{}, 2, 0, 0}, {}).size(), zc::kMaxCandidates);
}

// All three banks share key 4 and differ only in subject: index 0 has 9, index 1 has 8, index 2
// has none. That way the part's kind alone decides which one `build` takes.
TEST(CommentaryEngine, BuildChoosesBanksBySubjectAndChecksContextAndMentions) {
    ws::Bank plain = counted(4, 2);
    ws::Bank scorer = counted(4, 3);
    scorer.subject = 9;
    ws::Bank other = counted(4, 5);
    other.subject = 8;
    zc::Engine engine = engine_of({}, {scorer, other, plain});
    zs::Variant v;
    v.parts = {zs::Part{{}, 4, 1, 1}};
    // A failed `build` shows up as an empty list, the same as no banks.
    const auto banks_of = [&](const Values& values) {
        std::vector<std::size_t> out;
        if (const auto c = engine.build(v, values, 0, 0))
            for (const auto& [bank, clips] : *c) out.push_back(bank);
        return out;
    };
    EXPECT_EQ(banks_of({0, 8}), std::vector<std::size_t>{1});  // kind 1: the subject of argument 1
    EXPECT_EQ(banks_of({0, 7}), std::vector<std::size_t>{});
    v.parts[0].kind = 0;
    EXPECT_EQ(banks_of({0, 8}), std::vector<std::size_t>{2});  // the bank without a subject
    v.parts[0].kind = 3;
    EXPECT_EQ(banks_of({}), std::vector<std::size_t>{});
    zc::Engine subjects = engine_of({}, {scorer, other});
    zs::Variant w;
    w.parts = {zs::Part{{}, 4, 0, 2}};
    ASSERT_TRUE(subjects.build(w, {}, 0, 0));
    EXPECT_EQ(subjects.build(w, {}, 0, 0)->front().first, 0u);  // no plain bank: the first with the key

    // Back to kind 0, which finds the plain bank, so from here only the context or the mention
    // bits can make `build` fail.
    v.parts[0].kind = 0;
    struct Rule {
        std::uint8_t rule, context;
        bool speaks;
    };
    // Rule 0 passes with context 5 and so asks for nothing. Rule 1 passes with context 2 but not
    // 0, rule 2 passes with 1 but not 2, and rule 3 fails even with 2.
    for (const Rule r : {Rule{0, 5, true}, Rule{1, 2, true}, Rule{1, 0, false}, Rule{2, 2, false}, Rule{2, 1, true},
                         Rule{3, 2, false}}) {
        v.context = r.rule;
        engine.context = r.context;
        EXPECT_EQ(engine.build(v, {}, 0, 0).has_value(), r.speaks) << int(r.rule) << " " << int(r.context);
    }
    v.context = 0;
    // Only bits inside the mask count, and an ignored bit is taken out of the comparison. Wanted
    // is 0x80 under mask 0xC0: 0xC0 differs in 0x40 and fails, but passes once 0x40 is ignored.
    // 0x00 still fails then, because the 0x80 bit differs too.
    v.mention_mask = 0xC0;
    v.mention_bits = 0x80;
    EXPECT_TRUE(engine.build(v, {}, 0x80, 0));
    EXPECT_TRUE(engine.build(v, {}, 0x81, 0));   // outside the mask
    EXPECT_FALSE(engine.build(v, {}, 0xC0, 0));  // 0x40 differs
    EXPECT_TRUE(engine.build(v, {}, 0xC0, 0x40));  // ignored
    EXPECT_FALSE(engine.build(v, {}, 0x00, 0x40));
}

TEST(CommentaryEngine, MentionBitsAskEntriesWithArgumentsFirst) {
    ws::Event e = event_of(1, 1, {variant_of({part_of(1)})});
    e.arguments = 3;
    // The second field is the argument index. Entry 0 points at the event id, entry 1 at value 20
    // and entry 2 at value 30, giving the bits 0x80, 0x40 and 0x20.
    e.mentions = {{1, 0, 0}, {1, 2, 0}, {2, 3, 0}, {1, 1, 0}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}, {1, 1, 0}};
    zc::Engine engine = engine_of({e}, {counted(1, 2)});
    TestHost host;
    host.answers[{1, 20}] = zc::Mention::Set;
    host.answers[{2, 30}] = zc::Mention::Ignored;
    host.answers[{1, 1}] = zc::Mention::Set;  // the id, for the entry of argument 0
    const Values values{1, 10, 20, 30};
    const zc::MentionBits bits = zc::mention_bits(engine.events[0], values, host);
    EXPECT_EQ(bits.set, 0x80 | 0x40);
    EXPECT_EQ(bits.ignored, 0x20);
    ASSERT_EQ(host.mentioned.size(), 8u);  // the ninth entry is never asked
    // Entry 1 is the first with a non-zero argument, so value 20 is asked first. Entry 0 waits
    // until the other seven are done, though its bit is still the highest: bits follow the place
    // in the file, not the order of asking.
    EXPECT_EQ(host.mentioned[0].second, 20u);
    EXPECT_EQ(host.mentioned[7].first, (zs::Entry{1, 0, 0}));
    EXPECT_EQ(host.mentioned[7].second, 1u);
}

// Mask i of a variant is tested against the argument named by condition i, and a zero mask asks
// nothing. Values {1, 0} fit only the first variant, {0, 4} only the second, and {0, 0} neither,
// so no line comes. The rounds are repeated because the choice among fitting variants is random.
TEST(CommentaryEngine, ConditionsAndGroupsChooseVariants) {
    ws::Event e = event_of(1, 1, {});
    e.arguments = 2;
    e.conditions = {{1, 0, 0}, {2, 0, 0}};
    ws::Variant a = variant_of({part_of(1)});
    a.masks = {0x1, 0};  // argument 1 must hold bit 0
    ws::Variant b = variant_of({part_of(2)});
    b.masks = {0, 0x4};  // argument 2 must hold bit 2
    e.variants = {a, b};
    zc::Engine engine = engine_of({e}, {counted(1, 3), counted(2, 3)});
    TestHost host;
    const auto bank_for = [&](const Values& values) -> std::optional<std::size_t> {
        engine.post(1, host, values);
        const auto line = engine.next(host);
        if (!line) return std::nullopt;
        return line->clips[0].first;
    };
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(bank_for({1, 0}), std::optional<std::size_t>(0));
        EXPECT_EQ(bank_for({0, 4}), std::optional<std::size_t>(1));
        EXPECT_EQ(bank_for({0, 0}), std::nullopt);
    }

    EXPECT_EQ(zc::group_of(std::nullopt, Values{0, 1, 2}), 0);
    // Field 0 code 1 (argument 1 non-zero), field 1 code 2 (argument 2 not
    // all ones), field 2 code 3 (never).
    EXPECT_EQ(zc::group_of(0x39, Values{0, 5, 7, 1}), 0x3);
    EXPECT_EQ(zc::group_of(0x39, Values{0, 0, 0xFFFFFFFF, 1}), 0x0);
    EXPECT_EQ(zc::group_of(0x2, Values{0}), 0x1);  // a missing value counts 0

    ws::Event g = event_of(2, 1, {variant_of({part_of(1)}), variant_of({part_of(2)})});
    g.arguments = 1;
    // One field of code 1: argument 0 gives group 0 and the first variant, argument 3 gives group
    // 1 and the second.
    g.group_rule = 0x1;
    g.groups = {0, 1};
    zc::Engine grouped = engine_of({g}, {counted(1, 3), counted(2, 3)});
    for (int i = 0; i < 20; ++i) {
        grouped.post(2, host, Values{0});
        EXPECT_EQ(grouped.next(host)->clips[0].first, 0u);
        grouped.post(2, host, Values{3});
        EXPECT_EQ(grouped.next(host)->clips[0].first, 1u);
    }
}

// Event 3 has priority 1 against 9 but is named as a follow-up of event 1, which spoke last, so it
// goes first. `kKeep` holds event 2 in its slot meanwhile, so the next call can still speak it.
TEST(CommentaryEngine, AFollowUpIsPreferredOverAHigherPriorityPost) {
    ws::Event goal = event_of(1, 2, {variant_of({part_of(1)})});
    goal.follow_ups = std::vector<std::uint16_t>{3};
    ws::Event loud = event_of(2, 9, {variant_of({part_of(1)})});
    loud.flags = zs::kKeep;
    ws::Event reply = event_of(3, 1, {variant_of({part_of(1)})});
    zc::Engine engine = engine_of({goal, loud, reply}, {counted(1, 10)});
    TestHost host;
    engine.post(1, host, {});
    ASSERT_EQ(engine.next(host)->id, 1);
    engine.post(2, host, {});
    engine.post(3, host, {});
    EXPECT_EQ(engine.next(host)->id, 3);
    EXPECT_EQ(engine.next(host)->id, 2);
}

// The host refuses both events. The at-once one still speaks, straight from `post`, without taking
// a slot or asking the filter. The other is filed first and refused only at `next`, which asks
// once and empties its slot.
TEST(CommentaryEngine, RefusedPostsAreDroppedAndAtOncePostsSkipTheFilter) {
    ws::Event now = event_of(1, 1, {variant_of({part_of(1)})});
    now.flags = zs::kAtOnce;
    ws::Event later = event_of(2, 1, {variant_of({part_of(1)})});
    zc::Engine engine = engine_of({now, later}, {counted(1, 4)});
    TestHost host;
    host.refused = {1, 2};
    const auto line = engine.post(1, host, {});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->id, 1);
    EXPECT_EQ(occupied(engine), 0u);
    EXPECT_TRUE(host.filtered.empty());
    EXPECT_FALSE(engine.post(2, host, {}));
    EXPECT_FALSE(engine.next(host));
    EXPECT_EQ(host.filtered, std::vector<std::uint16_t>{2});
    EXPECT_EQ(occupied(engine), 0u);
    EXPECT_FALSE(engine.post(77, host, {}));  // no such event
}

TEST(CommentaryEngine, PostsKeepTheirArgumentsAndTakeContextFromTheFilter) {
    ws::Event e = event_of(1, 1, {variant_of({part_of(1)})});
    e.arguments = 3;
    e.variants[0].context = 1;
    zc::Engine engine = engine_of({e}, {counted(1, 4)});
    TestHost host;
    // The event declares three arguments, so the fourth value is cut off; the shorter post below
    // is filled up with zeros. Slots therefore hold the id plus exactly three values.
    engine.post(1, host, Values{7, 8, 9, 10});
    EXPECT_EQ(engine.slots[0]->values, (Values{1, 7, 8, 9}));
    engine.post(1, host, Values{7});
    EXPECT_EQ(engine.slots[1]->values, (Values{1, 7, 0, 0}));
    // The filter's answer becomes the engine's context before variants are checked, so it is the
    // host's state at `next`, not at `post`, that counts.
    host.context = 2;
    EXPECT_TRUE(engine.next(host));
    EXPECT_EQ(engine.context, 2);
    host.context = 0;
    engine.post(1, host, {});
    EXPECT_FALSE(engine.next(host));  // the variant wants context 2
}

// Checks no particular choice, only that each line is well formed: one to twelve clips, each in an
// existing bank and within its clip list. Both seeds are fixed so that a failure can be repeated.
TEST(CommentaryEngine, RandomPostsToAWrittenFileGiveValidLines) {
    std::mt19937 gen(11);
    std::vector<ws::Bank> banks;
    for (std::uint16_t key = 1; key <= 5; ++key) {
        ws::Bank b;
        b.key = key;
        b.slots = 2;
        // History runs from 0 to 5 and a bank may have a single clip, so rings can be absent,
        // shorter than the clip list or longer than it.
        b.history = static_cast<std::uint8_t>(gen() % 6);
        if (key == 3) b.subject = 2;
        const std::size_t n = 1 + gen() % 60;
        for (std::size_t i = 0; i < n; ++i)
            b.clips.push_back({static_cast<std::uint16_t>(2 * i),
                               {static_cast<std::uint8_t>(gen() % 8), static_cast<std::uint8_t>(gen() % 40)}});
        b.end = static_cast<std::uint16_t>(2 * n);
        banks.push_back(b);
    }
    std::vector<ws::Event> events;
    for (std::uint16_t id = 0; id < 12; ++id) {
        ws::Event e = event_of(id, static_cast<std::uint16_t>(gen() % 5), {});
        e.arguments = static_cast<std::uint8_t>(gen() % 4);
        e.chance = static_cast<std::uint8_t>(gen() % 101);
        e.max_repeats = static_cast<std::uint8_t>(gen() % 3);
        e.flags = static_cast<std::uint8_t>((gen() % 4 == 0 ? zs::kKeep : 0) | (gen() % 6 == 0 ? zs::kAtOnce : 0));
        e.mentions = {{1, static_cast<std::uint8_t>(gen() % 3), 0}};
        e.conditions = {{1, 0, 0}};
        if (gen() % 3 == 0) e.follow_ups = std::vector<std::uint16_t>{static_cast<std::uint16_t>(gen() % 12)};
        const std::size_t variants = 1 + gen() % 4;
        for (std::size_t v = 0; v < variants; ++v) {
            ws::Variant var;
            var.weight_code = static_cast<std::uint8_t>(gen() % 256);
            var.chance = static_cast<std::uint8_t>(gen() % 101);
            var.mention_mask = static_cast<std::uint8_t>(gen() % 2 ? 0x80 : 0);
            var.context = static_cast<std::uint8_t>(gen() % 3);
            var.masks = {gen() % 2 ? 0u : 0x3u};
            // Mostly parts that can be filled; now and then a 13th part, a
            // missing bank key or a kind that finds no bank.
            const std::size_t parts = 1 + gen() % 13;
            for (std::size_t p = 0; p < parts; ++p) {
                const std::uint32_t roll = gen() % 20;
                // Of twenty rolls, 0 gives kind 3, 1 and 2 give kind 1, 3 and 4 give kind 2, and
                // the other fifteen give kind 0. Key 6 below belongs to no bank.
                const auto kind = static_cast<std::uint8_t>(roll == 0 ? 3 : roll < 3 ? 1 : roll < 5 ? 2 : 0);
                const auto key = static_cast<std::uint16_t>(gen() % 30 == 0 ? 6 : 1 + gen() % 5);
                // The low four bits are forced on so that tags 0 to 3 pass the mask whatever the
                // random bits are; otherwise too many parts would find no clip.
                var.parts.push_back({key, static_cast<std::uint8_t>(gen() % 3), kind,
                                     {{static_cast<std::uint32_t>(gen()) | 0x0F, static_cast<std::uint8_t>(gen() % 3), {}}}});
            }
            e.variants.push_back(var);
        }
        events.push_back(e);
    }
    zc::Engine engine = engine_of(events, banks, 7);
    TestHost host;
    host.answers[{1, 0}] = zc::Mention::Set;
    std::size_t lines = 0;
    // An ASSERT here leaves only the lambda, not the test, so the loop goes on after a failure.
    // The bank index is checked before it is used to look up the clip count.
    const auto check = [&](const std::optional<zc::Line>& line) {
        if (!line) return;
        ++lines;
        ASSERT_LE(line->clips.size(), zc::kMaxParts);
        ASSERT_FALSE(line->clips.empty());
        for (const auto& [bank, clip] : line->clips) {
            ASSERT_LT(bank, engine.banks.size());
            ASSERT_LT(clip, engine.banks[bank].bank.clips.size());
        }
    };
    for (int i = 0; i < 10000; ++i) {
        host.context = static_cast<std::uint8_t>(gen() % 3);
        // The first argument runs from 0 to 3 and so sometimes equals 2, the subject of the bank
        // with key 3. Ids go up to 12, one past the last event, to include posts of an unknown
        // event.
        const Values values{static_cast<std::uint32_t>(gen() % 4), static_cast<std::uint32_t>(gen()), 2};
        check(engine.post(static_cast<std::uint16_t>(gen() % 13), host, values));
        // `next` is called for only about half of the posts, so several events can wait at once
        // and compete.
        if (gen() % 2) check(engine.next(host));
    }
    EXPECT_GT(lines, 200u);  // enough lines that the checks above saw real ones
}

}  // namespace
