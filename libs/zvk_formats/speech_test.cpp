/*
 * Tests the bank and event readers against tables built by the writers in
 * `testing/speech_writer.hpp`. A test typically fills in a writer struct, turns it into bytes,
 * damages them or not, and compares the parsed values or the exact error text. The shared fixtures
 * three_clips and full_file return fresh values, so a test may change its own copy freely. Parsed
 * results own their data, which lets the tests parse temporary byte vectors.
 */
#include "zvk_formats/speech.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/speech_writer.hpp"

namespace {

namespace zs = zvk_formats::speech;
namespace ws = zvk_testing::speech;
using Bytes = std::vector<std::uint8_t>;

// Takes a Result of whatever type and gives "ok" on success, so a table of cases can expect
// success and failure through the same string comparison.
std::string error_of(const auto& r) { return r ? std::string("ok") : r.error().text(); }

// Three clips of two tag slots (records end at 12 + 3 × 4 = 24, aligned).
ws::Bank three_clips() {
    ws::Bank b;
    b.key = 7;
    b.slots = 2;
    b.end = 40;
    // The writer's clips list the offset first and the tags second, the reverse of the reader's
    // BankClip. The offsets 0, 5, 9 start at 0 and rise, as parse_bank demands.
    b.clips = {{0, {0, 3}}, {5, {1, 3}}, {9, {2, 40}}};
    return b;
}

// With every optional block present the layout is 12 header bytes, 12 for the clips, 8 for the
// masks, 2 for the partition and 6 for the history: 40 in all, a multiple of 4, so no padding is
// needed.
TEST(SpeechBank, ReadsBackTheWritersValues) {
    ws::Bank b = three_clips();
    b.subject = 12;
    b.partition = 3;
    b.history = 5;
    const auto bank = zs::parse_bank(ws::write_bank(b));
    ASSERT_TRUE(bank) << error_of(bank);
    EXPECT_EQ(bank->key, 7);
    EXPECT_EQ(bank->subject, std::optional<std::uint16_t>(12));
    EXPECT_EQ(bank->partition, std::optional<std::uint8_t>(3));
    EXPECT_EQ(bank->slots, 2);
    EXPECT_EQ(bank->history, 5);
    EXPECT_EQ(bank->end, 40);
    ASSERT_EQ(bank->clips.size(), 3u);
    EXPECT_EQ(bank->clips[1].offset, 5);
    EXPECT_EQ(bank->clips[2].tags, (std::vector<std::uint8_t>{2, 40}));
    // A tag of 32 or more gives no mask bit.
    EXPECT_EQ(bank->masks, (std::vector<std::uint32_t>{0x7, 0x8}));

    // Left unset, the two optional fields must come back empty rather than as 0.
    const auto plain = zs::parse_bank(ws::write_bank(three_clips()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->subject, std::nullopt);
    EXPECT_EQ(plain->partition, std::nullopt);
}

// Zero clips and zero slots leave nothing after the header, and 12 is already aligned, so the
// table ends where it should. The subject is present with value 0, since only 0xFFFF means none.
TEST(SpeechBank, TwelveZeroBytesAreABankWithoutClips) {
    const auto bank = zs::parse_bank(Bytes(12, 0));
    ASSERT_TRUE(bank) << error_of(bank);
    EXPECT_TRUE(bank->clips.empty());
    EXPECT_EQ(bank->subject, std::optional<std::uint16_t>(0));
    EXPECT_EQ(error_of(zs::parse_bank(Bytes(7, 0))), "truncated");
    // Ten bytes pass the first size check and hold `end` at 8, but the reserved word at 10 is cut
    // off.
    EXPECT_EQ(error_of(zs::parse_bank(Bytes(10, 0))), "truncated");
}

TEST(SpeechBank, EveryBrokenRuleHasItsMessage) {
    ws::Bank odd;  // one clip of no tags: records end at 14
    odd.clips = {{0, {}}};
    ws::Bank tail = three_clips();  // history of 2 ends the table at +27
    // Header and clips take 24 bytes and the masks 8, so the history block runs from 32: a lead
    // byte and two entries end at 35. That is one short of a multiple of 4, so the reader wants a
    // pad byte, and without it reports a truncated table.
    tail.history = 2;
    ws::Bank parted = three_clips();
    parted.partition = 2;
    struct Case {
        ws::Bank bank;
        ws::BankFault fault;
        std::string want;
    };
    const Case cases[] = {
        {three_clips(), ws::BankFault::HeaderByte, "unexpected header bytes"},
        {odd, ws::BankFault::PadByte, "pad byte 0x00 at +14"},
        {tail, ws::BankFault::MissingPad, "truncated"},
        {three_clips(), ws::BankFault::FirstOffset, "clip offsets do not start at 0 and rise"},
        {three_clips(), ws::BankFault::EqualOffsets, "clip offsets do not start at 0 and rise"},
        {three_clips(), ws::BankFault::Mask, "key 0 mask 0x5, clips give 0x7"},
        {parted, ws::BankFault::PartitionBit, "partition bitset is not clear"},
        {tail, ws::BankFault::HistoryLead, "history is not clear"},
        {tail, ws::BankFault::HistoryByte, "history is not clear"},
        {three_clips(), ws::BankFault::LeftOver, "2 bytes left over"},
    };
    // The undamaged bank must parse first; otherwise a fixture that was already broken could give
    // the expected message for the wrong reason. The plain three-clip table ends at 32, aligned,
    // so two bytes added there reach the size check and not pad().
    for (const Case& c : cases) {
        ASSERT_TRUE(zs::parse_bank(ws::write_bank(c.bank))) << c.want;
        EXPECT_EQ(error_of(zs::parse_bank(ws::break_bank(c.bank, c.fault))), c.want);
    }
    // The masks' padding of the odd table holds two 'p' bytes.
    const Bytes good = ws::write_bank(odd);
    EXPECT_EQ(good[14], 0x70);
    EXPECT_EQ(good[15], 0x70);
}

// The table has 38 bytes of content, 32 up to the masks, 2 for the partition and 4 for the
// history, and then 2 of padding. Even the cuts at 38 and 39, which lose nothing but padding, must
// fail.
TEST(SpeechBank, CutsAnywhereAreErrorsNotCrashes) {
    ws::Bank b = three_clips();
    b.partition = 1;
    b.history = 3;
    const Bytes whole = ws::write_bank(b);
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(zs::parse_bank(std::span(whole).first(n))) << n;
}

TEST(SpeechBank, PickTakesTheFirstClipWhoseTagsTheSelectorsName) {
    // This bank is built by hand and skips parse_bank, so its masks stay empty; pick looks at the
    // clips alone.
    zs::Bank bank;
    EXPECT_EQ(zs::pick(bank, {}), std::nullopt);
    bank.clips = {{{1, 5}, 0}, {{2, 40}, 1}, {{2, 6}, 2}, {{}, 3}};
    const std::uint32_t none[] = {0};
    // Without selectors no slot is compared, so the first clip wins whatever its tags are.
    EXPECT_EQ(zs::pick(bank, {}), std::optional<std::size_t>(0));
    const std::uint32_t second[] = {1u << 2};
    // Clip 0 fails on tag 1. Clip 1 matches on tag 2, and its tag 40 is not looked at because
    // there is no second selector.
    EXPECT_EQ(zs::pick(bank, second), std::optional<std::size_t>(1));
    const std::uint32_t third[] = {1u << 2, 1u << 6};
    EXPECT_EQ(zs::pick(bank, third), std::optional<std::size_t>(2));  // tag 40 never matches
    EXPECT_EQ(zs::pick(bank, none), std::optional<std::size_t>(3));   // no tags: a match at once
}

// Covers the edges of the checked reads: a value running one byte over the end, an offset equal to
// the size, and the largest 64-bit offset, where adding the length would wrap round to 0.
TEST(SpeechReaders, SmallReadersAndPadding) {
    const Bytes b = {1, 2, 3, 0x70, 0x70};
    EXPECT_EQ(zs::u16le(b, 1).value(), 0x0302);
    EXPECT_EQ(error_of(zs::u32le(b, 2)), "truncated");
    EXPECT_EQ(error_of(zs::byte(b, 5)), "truncated");
    EXPECT_EQ(error_of(zs::byte(b, ~std::uint64_t{0})), "truncated");
    // Offset 4 is aligned and comes back as it is; offset 3 first has to pass over the 0x70 at 3.
    EXPECT_EQ(zs::pad(b, 4).value(), 4u);
    EXPECT_EQ(zs::pad(b, 3).value(), 4u);
    EXPECT_EQ(error_of(zs::pad(b, 5)), "truncated");
    EXPECT_EQ(error_of(zs::pad(b, 1)), "pad byte 0x02 at +1");
}

// Two events with every optional block between them.
ws::EventFile full_file() {
    ws::Event goal;
    goal.name = "GOAL_SCORED";
    goal.id = 4;
    goal.kept = 0x1234;
    goal.priority = 9;
    goal.max_repeats = 2;
    goal.chance = 75;
    // Only the two flags without a block of their own are set here. The reading test expects 0x08
    // and 0x10 as well, which go with the group and follow-up blocks filled in below.
    goal.flags = 0x04 | 0x20;
    goal.arguments = 3;
    goal.mentions = {{1, 2, 9}, {2, 1, 0}};
    goal.conditions = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    goal.group_rule = 0x5;
    goal.groups = {3, 1};
    goal.follow_ups = std::vector<std::uint16_t>{5, 15};
    ws::Variant v0;
    // The upper three bits give the shift and the lower five the base: 0x21 is 1 << 2 = 4, and
    // 0xE3 further down is 3 << 14.
    v0.weight_code = 0x21;
    v0.chance = 60;
    v0.mention_mask = 0xC0;
    v0.mention_bits = 0x80;
    v0.context = 2;
    v0.q = 1;
    v0.masks = {0x10, 0, 0x3};
    v0.parts = {{3, 1, 1, {{0xFF, 2, {7, 8, 9}}}}, {5, 0, 0, {}}};
    ws::Variant v1;
    v1.weight_code = 0xE3;
    v1.parts = {{6, 0, 2, {{1, 0, {}}, {2, 254, {}}}}};
    goal.variants = {v0, v1};
    ws::Event pass;
    pass.name = "PASS_LONG";
    pass.id = 3;
    pass.priority = 1;
    // A default variant, with no masks and no parts, is the smallest one the reader accepts.
    pass.variants = {ws::Variant{}};
    ws::EventFile f;
    f.events = {goal, pass};
    f.kept_at_8 = 0x0102;
    f.kept_at_12 = 0xA0B0C0D0;
    // Read as two u16s, 6 at byte 20 and 5 at byte 22, so swapping the halves would show.
    f.kept_at_20 = 0x00050006;
    f.extra = 6;
    return f;
}

// The second event has no optional blocks. Its empty optionals show that a missing block is told
// apart from an empty list and that nothing carries over from the first event.
TEST(SpeechEvents, ReadsBackTheWritersValues) {
    const auto w = ws::write_evt(full_file());
    const auto file = zs::parse_evt(w.bytes);
    ASSERT_TRUE(file) << error_of(file);
    EXPECT_EQ(file->kept_at_8, 0x0102);
    EXPECT_EQ(file->kept_at_12, 0xA0B0C0D0u);
    EXPECT_EQ(file->kept_at_20, 0x00050006u);
    ASSERT_EQ(file->events.size(), 2u);
    const zs::Event& e = file->events[0];
    EXPECT_EQ(e.name, "GOAL_SCORED");
    EXPECT_EQ(e.id, 4);
    EXPECT_EQ(e.kept, 0x1234);
    EXPECT_EQ(e.priority, 9);
    EXPECT_EQ(e.max_repeats, 2);
    EXPECT_EQ(e.chance, 75);
    EXPECT_EQ(e.flags, 0x04 | 0x20 | 0x08 | 0x10);
    EXPECT_EQ(e.arguments, 3);
    EXPECT_EQ(e.mentions, (std::vector<zs::Entry>{{1, 2, 9}, {2, 1, 0}}));
    EXPECT_EQ(e.conditions, (std::vector<zs::Entry>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(e.group_rule, std::optional<std::uint32_t>(5));
    EXPECT_EQ(e.groups, (std::optional<std::vector<std::uint16_t>>{{3, 1}}));
    EXPECT_EQ(e.follow_ups, (std::optional<std::vector<std::uint16_t>>{{5, 15}}));
    ASSERT_EQ(e.variants.size(), 2u);
    const zs::Variant& v = e.variants[0];
    EXPECT_EQ(v.weight, 1u << 2);
    EXPECT_EQ(v.chance, 60);
    EXPECT_EQ(v.mention_mask, 0xC0);
    EXPECT_EQ(v.mention_bits, 0x80);
    EXPECT_EQ(v.context, 2);
    EXPECT_EQ(v.q, 1);
    EXPECT_EQ(v.masks, (std::vector<std::uint32_t>{0x10, 0, 0x3}));
    ASSERT_EQ(v.parts.size(), 2u);
    EXPECT_EQ(v.parts[0].bank, 3);
    EXPECT_EQ(v.parts[0].argument, 1);
    EXPECT_EQ(v.parts[0].kind, 1);
    ASSERT_EQ(v.parts[0].keys.size(), 1u);
    EXPECT_EQ(v.parts[0].keys[0].mask, 0xFFu);
    EXPECT_EQ(v.parts[0].keys[0].argument, 2);
    EXPECT_EQ(v.parts[0].keys[0].kept, (std::array<std::uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(e.variants[1].weight, 3u << 14);
    EXPECT_EQ(e.variants[1].parts[0].keys[1].argument, 254);
    const zs::Event& p = file->events[1];
    EXPECT_EQ(p.name, "PASS_LONG");
    EXPECT_EQ(p.groups, std::nullopt);
    EXPECT_EQ(p.follow_ups, std::nullopt);
    EXPECT_EQ(p.group_rule, std::nullopt);
    EXPECT_EQ(p.variants.size(), 1u);
}

TEST(SpeechEvents, EveryBrokenRuleHasItsMessage) {
    ws::EventFile gapped = full_file();
    // An unbroken file with this gap must still parse, which shows that zero bytes between records
    // are allowed.
    gapped.gap = 8;
    // Address of the first event in the file without a gap, used to build the expected messages.
    // In the gapped file the byte at first + 7 must belong to no record.
    const auto first = ws::write_evt(full_file()).events[0];
    struct Case {
        ws::EventFile file;
        ws::EvtFault fault;
        std::string want;
    };
    const Case cases[] = {
        {full_file(), ws::EvtFault::Magic, "not an Events.evt file"},
        {full_file(), ws::EvtFault::TablePastEnd, "not an Events.evt file"},
        {full_file(), ws::EvtFault::SharedRecord, fmt::format("bytes at 0x{:x} are claimed twice", first)},
        {gapped, ws::EvtFault::StrayByte, fmt::format("unclaimed non-zero bytes at 0x{:x}", first + 7)},
        {full_file(), ws::EvtFault::StrayAfterT, "ok"},
        {full_file(), ws::EvtFault::NamePadding, "name record 1 has non-zero padding"},
        {full_file(), ws::EvtFault::NameOffset, "unterminated name"},
    };
    // The StrayAfterT case expects "ok": the search for unclaimed bytes ends at the name table, so
    // a stray byte behind it goes unreported.
    for (const Case& c : cases) {
        ASSERT_TRUE(zs::parse_evt(ws::write_evt(c.file).bytes)) << c.want;
        EXPECT_EQ(error_of(zs::parse_evt(ws::break_evt(c.file, c.fault).bytes)), c.want);
    }
}

TEST(SpeechEvents, ShortAndCutFiles) {
    EXPECT_EQ(error_of(zs::parse_evt(Bytes(7, 0))), "truncated");
    // The magic in little-endian order, then a table offset of 12. That equals the file size,
    // which is still allowed, so the failure comes from the later 16-byte check; 13 is past the
    // end and fails earlier.
    Bytes head = {0x03, 0x0F, 0x3C, 0x07, 12, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(error_of(zs::parse_evt(head)), "truncated");  // magic and T fine, shorter than 16
    head[4] = 13;
    EXPECT_EQ(error_of(zs::parse_evt(head)), "not an Events.evt file");
    const Bytes whole = ws::write_evt(full_file()).bytes;
    // Cuts near the end leave the records whole but take the closing zero byte of a name, which
    // read_name reports as an error.
    for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(zs::parse_evt(std::span(whole).first(n))) << n;
}

TEST(SpeechEvents, EventsMayNotShareAVariant) {
    // The first event's second variant offset is turned to the second
    // event's variant, which that event then claims again.
    auto w = ws::write_evt(full_file());
    // The writer numbers variants across the file: 0 and 1 belong to the first event, 2 to the
    // second.
    const std::uint64_t e0 = w.events[0], shared = w.variants[2];
    const auto words = static_cast<std::uint16_t>((shared - e0) / 4);
    // The offset table starts 12 bytes into the event with two bytes per entry, so the second
    // entry is at +14, low byte first.
    w.bytes[e0 + 14] = static_cast<std::uint8_t>(words);
    w.bytes[e0 + 15] = static_cast<std::uint8_t>(words >> 8);
    // The first event's own second variant is now unclaimed, yet the double claim is what gets
    // reported, because the scan for stray bytes runs after all events are read.
    EXPECT_EQ(error_of(zs::parse_evt(w.bytes)), fmt::format("bytes at 0x{:x} are claimed twice", shared));
}

TEST(SpeechEvents, ConditionsAreReadOneByteIntoTheirBlock) {
    ws::Event e;
    e.name = "C4";
    e.id = 1;
    // The fourth entry's last byte is the group rule's first byte (0x44).
    e.conditions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 0x44}};
    e.group_rule = 0x44;
    ws::EventFile f;
    f.events = {e};
    const auto w = ws::write_evt(f);
    const auto file = zs::parse_evt(w.bytes);
    ASSERT_TRUE(file) << error_of(file);
    // The condition block is 12 bytes long, but the four entries are read from bytes 1 to 12.
    // Entry 3 starts at 1 + 3 × 3 = 10 and so ends on byte 12, the low byte of the group rule.
    // Byte 0 is part of no entry.
    const std::uint64_t block = w.events[0] + 12;  // no variants, no mentions
    EXPECT_EQ(w.bytes[block], 0);
    EXPECT_EQ(w.bytes[block + 10], 10);
    EXPECT_EQ(w.bytes[block + 12], 0x44);  // the group block starts here
    EXPECT_EQ(file->events[0].conditions[3], (zs::Entry{10, 11, 0x44}));
    EXPECT_EQ(file->events[0].conditions[0], (zs::Entry{1, 2, 3}));
    EXPECT_EQ(file->events[0].group_rule, std::optional<std::uint32_t>(0x44));
}

TEST(SpeechEvents, ANameOffsetNeverWrapsIntoTheFile) {
    // 0xFFFFFFF0 added in 32 bits would land inside this file, on a text.
    ws::EventFile f;
    ws::Event e;
    e.name = std::string(40, 'x');
    f.events = {e};
    auto w = ws::break_evt(f, ws::EvtFault::NameOffset);
    // 0xFFFFFFF0 is -16 in 32 bits, so a wrapped sum would give table + 32 - 16. The test proves
    // something only if that address lies inside the file.
    ASSERT_LT(w.table + 32 - 16, w.bytes.size());
    EXPECT_EQ(error_of(zs::parse_evt(w.bytes)), "unterminated name");
    // An offset just past the last byte fails the same way.
    w = ws::write_evt(f);
    // This offset makes the text start exactly at the file size, so the search for a zero byte has
    // nothing to look at.
    const auto past = static_cast<std::uint32_t>(w.bytes.size() - (w.table + 32));
    for (int k = 0; k < 4; ++k) w.bytes[w.table + k] = static_cast<std::uint8_t>(past >> (8 * k));
    EXPECT_EQ(error_of(zs::parse_evt(w.bytes)), "unterminated name");
}

TEST(SpeechEvents, SharedNamesMayNotOutgrowTheFile) {
    // Every event's name offset names the same text: each copy is read, and
    // together they may be at most as long as the file.
    ws::EventFile f;
    for (std::uint16_t id = 0; id < 8; ++id) {
        ws::Event e;
        e.id = id;
        // Only the first name has text. The others add no length until share_first points them at
        // it.
        e.name = id == 0 ? std::string(100, 'n') : "";
        f.events.push_back(e);
    }
    auto w = ws::write_evt(f);
    // Works on a copy, so calls do not affect each other. Setting the offsets of records 1 to
    // events - 1 to zero points them at the start of the text area, where the first name lies, and
    // gives `events` copies of 100 characters.
    const auto share_first = [&](std::size_t events) {
        auto b = w.bytes;
        for (std::size_t i = 1; i < events; ++i)
            for (int k = 0; k < 4; ++k) b[w.table + 32 * i + k] = 0;
        return zs::parse_evt(b);
    };
    // The largest number of copies that still fits: fit × 100 is at most the file size, and one
    // more copy exceeds it. The bounds make sure that at least one name is really shared and that
    // fit + 1 events exist.
    const std::size_t fit = w.bytes.size() / 100;
    ASSERT_GE(fit, 2u);
    ASSERT_LT(fit, 8u);
    const auto shared = share_first(fit);
    ASSERT_TRUE(shared) << error_of(shared);
    EXPECT_EQ(shared->events[fit - 1].name, std::string(100, 'n'));
    EXPECT_EQ(error_of(share_first(fit + 1)), "names are longer than the file");
}

}  // namespace
