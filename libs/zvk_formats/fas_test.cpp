/*
 * Builds animation sets and streamed sets in memory with the writers from `testing/`, parses the
 * bytes, and compares the decoded fields, tracks and error texts with hand-computed values. Most
 * tests go through `decoded`, which keeps the file bytes beside the set that borrows them. Faults
 * are made in three ways: by options of the writer, by patching bytes of a finished file, or by
 * editing a copy of a parsed anim before it goes to a decoder. Error texts are compared in full in
 * most places, so rewording a message or reordering two checks in the parser shows up here.
 */
#include "zvk_formats/fas.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fas_writer.hpp"
#include "testing/sfa_writer.hpp"

namespace {

namespace fas = zvk_formats::fas;
namespace w = zvk_testing::fas;
namespace ws = zvk_testing::sfa;
using zvk_formats::util::Error;
using Bytes = std::vector<std::uint8_t>;
using D3 = std::array<double, 3>;

// Gives "ok" when parsing succeeds, so a case that expects a fault fails with a readable mismatch
// instead of reading the error of a good result.
std::string error_of(const Bytes& bytes) {
    auto r = fas::Fas::parse(bytes);
    return r ? std::string("ok") : r.error().text();
}

// Fills the optional parts with distinct values, so that a part read from the wrong place shows.
// Version selection then decides which of them survive the round trip.
w::Anim full_anim() {
    w::Anim a;
    a.name = "run";
    a.first_frame = 2;
    a.end_frame = 30;
    a.fps = 12.5f;
    // 40 bits need two words: 32 in the first and the low 8 of the second, hence 0xFF. The last
    // entry is the sixth mask, and the fifth stays empty so that the two can be told apart.
    a.masks = {w::Mask{40, {0xFFFFFFFF, 0xFF}, 3}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
               w::Mask{3, {5}, 0}};
    a.aux_value = 99;
    a.codecs[0].keyed = {{4, {{100, -32768, 0}}, {0}, false}};
    a.vis = {{3, {5, 9}}};
    a.bounds = {-1, -2, -3, 1, 2, 3};
    a.aux_pair = std::pair{7u, 8u};
    a.streamed_morphs = true;
    return a;
}

// Each threshold is checked from both sides by the four versions. For example 8 and 9 differ in
// the sixth mask, and 9 and 12 differ in the auxiliary pair and the streamed-morph flag.
TEST(Fas, VersionsSelectTheOptionalParts) {
    for (std::uint32_t version : {0u, 8u, 9u, 12u}) {
        SCOPED_TRACE(version);
        w::Set set;
        set.version = version;
        set.name = "set";
        set.trailer = {1, 2, 3};
        set.header_words = {4, 5, 6};
        // The default anim after the full one also checks that the first record was consumed to
        // its exact end, as a wrong length would shift the second.
        set.anims = {full_anim(), w::Anim{}};
        const Bytes file = w::write(set);
        auto parsed = fas::Fas::parse(file);
        ASSERT_TRUE(parsed) << parsed.error().text();
        const fas::Fas& f = *parsed;
        EXPECT_EQ(f.version, version);
        EXPECT_EQ(f.name, "set");
        EXPECT_EQ(f.header_words, (std::array<std::uint32_t, 3>{4, 5, 6}));
        EXPECT_EQ(f.trailer.has_value(), version >= 8);
        ASSERT_EQ(f.anims.size(), 2u);
        const fas::Anim& a = f.anims[0];
        EXPECT_EQ(a.name, "run");
        EXPECT_EQ(a.first_frame, 2u);
        EXPECT_EQ(a.end_frame, 30u);
        EXPECT_EQ(a.fps, 12.5f);
        ASSERT_EQ(a.masks.size(), version >= 9 ? 6u : 5u);
        ASSERT_TRUE(a.masks[0]);
        EXPECT_EQ(a.masks[0]->bits, 40u);
        EXPECT_EQ(a.masks[0]->aux, 3u);
        EXPECT_EQ(a.masks[0]->words, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF}));
        // Below version 9 the last mask is the fifth, which `full_anim` leaves empty; from version
        // 9 it is the sixth, which is set.
        EXPECT_EQ(a.masks.back().has_value(), version >= 9);
        EXPECT_EQ(a.aux_value, 99u);
        EXPECT_EQ(a.codecs.size(), version >= 1 ? 3u : 0u);
        EXPECT_EQ(a.quant.size(), version >= 2 ? 3u : 0u);
        EXPECT_EQ(a.vis.has_value(), version >= 4);
        EXPECT_EQ(a.bounds.has_value(), version >= 7);
        EXPECT_EQ(a.aux_pair.has_value(), version >= 11);
        EXPECT_EQ(a.streamed_morphs, version >= 12);
        // An anim without a name gives no value, which is distinct from an empty string.
        EXPECT_EQ(f.anims[1].name, std::nullopt);

        // Version 0 has no codec arrays: every kind decodes to nothing.
        for (std::size_t kind = 0; kind < 3; ++kind) {
            auto ch = f.channels(a, kind, nullptr);
            ASSERT_TRUE(ch) << ch.error().text();
            EXPECT_EQ(ch->size(), version == 0 || kind != 0 ? 0u : 1u);
        }
    }
}

// Fixes which fault is reported first when a file has several, and the offsets named in the
// messages.
TEST(Fas, HeaderAndTableFaultsInTheirOrder) {
    const auto with = [](const std::function<void(w::Set&)>& change) {
        w::Set set;
        set.anims.resize(1);
        change(set);
        return w::write(set);
    };
    // This file has a wrong magic and is also one byte short. The size message is expected, so the
    // section sizes are checked before the magic.
    Bytes both = with([](w::Set& s) { s.magic = 0x12345678; });
    both.pop_back();
    // The header is complete but the anim table has no bytes. The expected error names offset 0,
    // so offsets inside the table count from its start and not from the start of the file.
    Bytes empty_table = w::container({w::kMagic, 0, 0, 12, 0}, {}, {});
    Bytes cut = with([](w::Set&) {});
    // With 22 bytes, the word at 20 has only two of its four bytes, so the error is a read of 4 at
    // 20.
    cut.resize(22);

    EXPECT_EQ(error_of(cut), Error::truncated(20, 4).text());
    EXPECT_EQ(error_of(both), "section sizes do not add up to file size");
    EXPECT_EQ(error_of(with([](w::Set& s) { s.magic = 0x12345678; })), "not a .fas file");
    EXPECT_EQ(error_of(empty_table), Error::truncated(0, 1).text());
    EXPECT_EQ(error_of(with([](w::Set& s) { s.extra_name_byte = 1; })), "anim-set extra name table not supported");
    EXPECT_EQ(error_of(with([](w::Set& s) { s.anims[0].event_count = 1; })), "event entries not supported");
    const Bytes tail = with([](w::Set& s) { s.table_tail = {0, 0, 0}; });
    // The table size is the little-endian word at 20; its two low bytes are enough for a table
    // this small. The three extra bytes are counted in it, so reading stops at `table - 3`.
    const std::uint32_t table = tail[20] | tail[21] << 8;
    EXPECT_EQ(error_of(tail), fmt::format("stream not fully consumed: {:#x} of {:#x}", table - 3, table));
}

// Keeps the bytes next to the set whose data block points into them. Both live on the heap behind
// one pointer, so returning the pair moves neither.
struct Decoded {
    Bytes file;
    fas::Fas set;
};

// The set is parsed over its own copy of the bytes.
std::unique_ptr<Decoded> decoded(const w::Set& set) {
    // The bytes are stored in their final place before parsing, because the set keeps a view of
    // them.
    auto d = std::make_unique<Decoded>();
    d->file = w::write(set);
    auto parsed = fas::Fas::parse(d->file);
    EXPECT_TRUE(parsed) << parsed.error().text();
    // A failed parse is recorded as a test failure and leaves `set` in its default state, without
    // anims.
    if (parsed) d->set = std::move(*parsed);
    return d;
}

// Covers signed key values, both widths of key time, a channel without keys, and the answers for
// an empty kind, an unknown kind and an unknown codec.
TEST(Fas, KeyedChannelsAreSignedAndQuantised) {
    w::Set set;
    w::Anim a;
    a.quant[0] = {0, 0.0001f};
    // The first channel has a key at frame 300, which does not fit in 8 bits, so it asks for wide
    // times; the second keeps narrow ones.
    a.codecs[0].keyed = {{7, {{-32768, 10, 0}, {32767, 0, 1}}, {0, 300}, true},
                         {2, {{1, 2, 3}}, {4}, false},
                         {9, {}, {}, false}};
    // The entry gives this array a count above zero along with the unknown tag. The error appears
    // only when kind 2 is decoded, not while parsing, so kind 0 still works.
    a.codecs[2].tag = 0x12345678;
    a.codecs[2].streamed = {{1, 0, {}}};
    set.anims = {a};
    auto d = decoded(set);
    const fas::Anim& anim = d->set.anims[0];
    auto ch = d->set.channels(anim, 0, nullptr);
    ASSERT_TRUE(ch) << ch.error().text();
    ASSERT_EQ(ch->size(), 3u);
    const fas::Channel& c0 = (*ch)[0];
    EXPECT_EQ(c0.bone, 7);
    EXPECT_EQ(c0.times, (std::vector<std::uint32_t>{0, 300}));
    EXPECT_NEAR(c0.keys[0][0], -3.2768, 1e-7);
    // 0.0001f is not exactly the decimal 0.0001. Exact equality here therefore fails if the step
    // is ever taken from a 64-bit literal, while the looser check above would still pass.
    EXPECT_EQ(c0.keys[0][0], -32768 * static_cast<double>(0.0001f));  // the step is widened from 32 bits
    EXPECT_EQ((*ch)[1].times, (std::vector<std::uint32_t>{4}));
    // No keys: the channel is kept, and sampling it reads nothing.
    EXPECT_TRUE((*ch)[2].keys.empty());
    EXPECT_EQ((*ch)[2].sample(3.0, 10), (D3{0, 0, 0}));
    EXPECT_TRUE(d->set.channels(anim, 1, nullptr)->empty());
    // A kind beyond the three arrays gives an empty list and not an error, just like a kind
    // without channels.
    EXPECT_TRUE(d->set.channels(anim, 7, nullptr)->empty());
    EXPECT_EQ(d->set.channels(anim, 2, nullptr).error().text(), "codec 0x12345678 not supported");

    // Version 1 has codec arrays but no quantisation steps: keyed channels
    // are refused rather than read without a step.
    set.version = 1;
    auto old = decoded(set);
    EXPECT_EQ(old->set.channels(old->set.anims[0], 0, nullptr).error().text(),
              "keyed channel without a quantisation step");
}

// Where a keyed codec array with one channel lies in the anim table of `file`.
std::vector<std::size_t> keyed_arrays(const Bytes& file) {
    // The keyed tag in little-endian order, then stride 8 at byte 4 and count 1 at byte 8. The
    // four bytes after the pattern are the offset of the bone table.
    const std::uint8_t pattern[] = {0x00, 0x07, 0x99, 0x86, 8, 0, 0, 0, 1, 0, 0, 0};
    // The table follows the 28-byte header and the data block, whose size is the word at 24.
    // Starting there keeps equal bytes in the data block from matching.
    const std::size_t table = 28 + zvk_formats::util::le32(file.data() + 24);
    std::vector<std::size_t> out;
    for (auto at = file.begin() + static_cast<std::ptrdiff_t>(table);;) {
        at = std::search(at, file.end(), std::begin(pattern), std::end(pattern));
        if (at == file.end()) return out;
        out.push_back(static_cast<std::size_t>(at - file.begin()));
        // Steps one byte on, so the search cannot find the same place again.
        ++at;
    }
}

TEST(Fas, ChannelsSharingOneRecordStayWithinTheBudget) {
    // A stride of 0 makes 30,000 channels re-read one record of 5,000 keys:
    // 4 GB of keys from 40 KB.
    w::Set set;
    w::Anim a;
    // Key times run from 0 to 4999, so they need the wide form set below.
    w::KeyedChannel ch{1, std::vector<std::array<std::int16_t, 3>>(5000, {1, 2, 3}), std::vector<std::uint16_t>(5000)};
    for (std::size_t i = 0; i < ch.times.size(); ++i) ch.times[i] = static_cast<std::uint16_t>(i);
    ch.wide_times = true;
    a.codecs[0].keyed = {ch};
    set.anims = {a};
    auto d = decoded(set);
    // The unpatched file decodes within its budget, which shows that the later failure comes from
    // the patch alone.
    ASSERT_TRUE(d->set.channels(d->set.anims[0], 0, nullptr));
    const auto arrays = keyed_arrays(d->file);
    ASSERT_EQ(arrays.size(), 1u);
    // Stride 0, count 30,000 (0x7530), bone table at 0.
    d->file[arrays[0] + 4] = 0;
    // Writes 0x7530 into the two low bytes of the count; the two high bytes are already zero, as
    // the search pattern requires.
    d->file[arrays[0] + 8] = 0x30;
    d->file[arrays[0] + 9] = 0x75;
    std::fill_n(d->file.begin() + static_cast<std::ptrdiff_t>(arrays[0] + 12), 4, 0);
    // The patched fields lie in the anim table, which is decoded at parse time, so the bytes must
    // be parsed again for the change to count.
    auto hostile = fas::Fas::parse(d->file);
    ASSERT_TRUE(hostile) << hostile.error().text();
    ASSERT_EQ(hostile->anims[0].codecs[0].count, 30000u);
    // Unlimited, this would be 30,000 × 5,000 = 150 million keys, each with 24 bytes of position
    // and 4 of time.
    auto r = hostile->channels(hostile->anims[0], 0, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              fmt::format("animation data expands past {} bytes", hostile->decode_budget(nullptr).limit));
}

// Checks interpolation between keys, the run back to the first key, and the cases where no
// interval is left to divide by.
TEST(Fas, ChannelSampling) {
    fas::Channel two{{{0, 0, 0}, {10, 20, 30}}, {0, 10}, 0};
    struct Case {
        double t;
        std::uint32_t end;
        D3 want;
    };
    // In the second case frame 15 is half-way through the span from the last key at 10 to the end
    // at 20, so (10, 20, 30) is halved. In the third that span has length zero and the last key
    // holds.
    const std::vector<Case> cases = {
        {5.0, 20, {5, 10, 15}},
        {15.0, 20, {5, 10, 15}},   // half-way back from the last key to the first at the end
        {15.0, 10, {10, 20, 30}},  // the last key sits at the end
        {0.0, 20, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(two.sample(c.t, c.end), c.want) << c.t;
    fas::Channel three{{{0, 0, 0}, {1, 2, 3}, {9, 9, 9}}, {0, 5, 10}, 0};
    // A time that falls exactly on an inner key gives that key unchanged.
    EXPECT_EQ(three.sample(5.0, 10), (D3{1, 2, 3}));
    fas::Channel one{{{4, 5, 6}}, {3}, 0};
    EXPECT_EQ(one.sample(100.0, 10), (D3{4, 5, 6}));
    // With a single key the result does not depend on the time, so even a NaN gives the key.
    EXPECT_EQ(one.sample(std::nan(""), 10), (D3{4, 5, 6}));
}

// A streamed entry holds a bone, a 1-based channel number and a constant. Number 0 means that the
// constant itself is the only key.
TEST(Fas, StreamedChannels) {
    ws::Sfa sfa;
    sfa.frames = 3;
    sfa.channels = {{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{0, 0, 0}, {0, 0, 0}, {7, 8, 9}}};
    const Bytes sfa_file = ws::write(sfa);
    auto streamed = fas::Sfa::parse(sfa_file);
    ASSERT_TRUE(streamed) << streamed.error().text();

    w::Set set;
    w::Anim a;
    a.codecs[0].tag = w::kStreamed3;
    a.codecs[0].streamed = {{1, 0, {0.5f, 1.5f, 2.5f}}, {2, 2, {}}};
    a.codecs[1].tag = w::kStreamed3;
    // The streamed set has two channels, so number 3 is the first one out of range.
    a.codecs[1].streamed = {{3, 3, {}}};
    set.anims = {a};
    auto d = decoded(set);
    const fas::Anim& anim = d->set.anims[0];
    // One entry that needs the streamed set fails the whole kind, although the constant entry
    // beside it could be decoded alone.
    EXPECT_EQ(d->set.channels(anim, 0, nullptr).error().text(), "Streamed3 channel needs the cutscene .sfa file");
    EXPECT_EQ(d->set.channels(anim, 1, &*streamed).error().text(), "SFA channel 3 out of range");
    auto ch = d->set.channels(anim, 0, &*streamed);
    ASSERT_TRUE(ch) << ch.error().text();
    EXPECT_EQ((*ch)[0].keys, (std::vector<D3>{{0.5, 1.5, 2.5}}));
    EXPECT_EQ((*ch)[0].sample(7.0, 10), (D3{0.5, 1.5, 2.5}));
    EXPECT_EQ((*ch)[1].bone, 2);
    // Equal neighbouring samples are kept, so there is one key per frame and the times are simply
    // the frame numbers.
    EXPECT_EQ((*ch)[1].keys, (std::vector<D3>{{0, 0, 0}, {0, 0, 0}, {7, 8, 9}}));
    EXPECT_EQ((*ch)[1].times, (std::vector<std::uint32_t>{0, 1, 2}));
}

// Keyed weights are bytes scaled as value / 128 - 0.5, so 64 gives 0, 128 gives 0.5 and 192 gives
// 1.
TEST(Fas, MorphAndVisibilityTracks) {
    w::Set set;
    w::Anim narrow;
    narrow.end_frame = 20;
    narrow.morphs = {{5, {{2, {64, 192}, {0, 10}, 0}, {3, {100}, {4}, 0}}}};
    narrow.vis = {{3, {5, 9}}, {1, {}}};
    w::Anim wide = narrow;
    wide.end_frame = 400;
    // Frames 300 and 301 do not fit in 8 bits. Three values make an odd number of bytes ahead of
    // the 16-bit times.
    wide.morphs = {{1, {{0, {64, 192, 128}, {0, 300, 301}, 0}}}};
    w::Anim streaming;
    streaming.streamed_morphs = true;
    streaming.morphs = {{2, {{6, {}, {}, 1}, {7, {}, {}, 0}}}};
    w::Anim bad_stream = streaming;
    bad_stream.morphs = {{2, {{6, {}, {}, 4}}}};
    set.anims = {narrow, wide, streaming, bad_stream};
    auto d = decoded(set);

    auto n = d->set.morph_tracks(d->set.anims[0], nullptr);
    ASSERT_TRUE(n) << n.error().text();
    ASSERT_EQ(n->size(), 2u);
    const fas::MorphTrack& t = (*n)[0];
    EXPECT_EQ(t.group, 5);
    EXPECT_EQ(t.target, 2);
    EXPECT_FALSE(t.wide);
    EXPECT_EQ(t.times, (std::vector<std::uint16_t>{0, 10}));
    EXPECT_EQ(t.sample(0.0f), 0.0f);  // byte 64
    EXPECT_EQ(t.sample(10.0f), 1.0f);  // byte 192
    EXPECT_EQ(t.sample(5.0f), 0.5f);
    EXPECT_EQ(t.sample(300.0f), 1.0f);  // 8-bit tracks compare at full width
    // The only key is at frame 4, and frame 0 before it already gives its weight: 100 / 128 - 0.5
    // = 0.28125.
    EXPECT_EQ((*n)[1].sample(0.0f), 100 * 0.0078125f - 0.5f);

    auto wd = d->set.morph_tracks(d->set.anims[1], nullptr);
    ASSERT_TRUE(wd) << wd.error().text();
    EXPECT_TRUE((*wd)[0].wide);
    EXPECT_EQ((*wd)[0].times, (std::vector<std::uint16_t>{0, 300, 301}));  // after an odd count, padded
    // Half-way between byte 192 at frame 300 and byte 128 at frame 301, so between 1.0 and 0.5.
    EXPECT_EQ((*wd)[0].sample(300.5f), 0.75f);

    // Streamed morphs: none without the streamed set, dense weights with it.
    auto none = d->set.morph_tracks(d->set.anims[2], nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    ws::Sfa sfa;
    sfa.frames = 3;
    // Only the first component of each sample becomes a weight; the nines would show up if another
    // one were used.
    sfa.channels = {{{0.25f, 9, 9}, {0.75f, 9, 9}, {1, 9, 9}}};
    const Bytes sfa_file = ws::write(sfa);
    auto streamed = *fas::Sfa::parse(sfa_file);
    auto dense = d->set.morph_tracks(d->set.anims[2], &streamed);
    ASSERT_TRUE(dense) << dense.error().text();
    ASSERT_EQ(dense->size(), 1u);  // channel 0 makes no track
    EXPECT_EQ((*dense)[0].dense, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    EXPECT_TRUE((*dense)[0].values.empty());
    EXPECT_EQ((*dense)[0].sample(0.5f), 0.5f);
    EXPECT_EQ((*dense)[0].sample(9.0f), 1.0f);
    // The slope of the first two weights is 0.5 per frame, so one frame before the start gives
    // 0.25 - 0.5. Past the end, by contrast, the last weight holds.
    EXPECT_EQ((*dense)[0].sample(-1.0f), -0.25f);  // extrapolates from the first two
    EXPECT_EQ(d->set.morph_tracks(d->set.anims[3], &streamed).error().text(), "SFA channel 4 out of range");
    EXPECT_EQ(fas::MorphTrack{}.sample(1.0f), std::nullopt);
    // A dense list that is present but empty counts as no data, the same as a track with no keys.
    fas::MorphTrack empty_dense;
    empty_dense.dense = std::vector<float>{};
    EXPECT_EQ(empty_dense.sample(1.0f), std::nullopt);

    auto vis = d->set.vis_tracks(d->set.anims[0]);
    ASSERT_TRUE(vis) << vis.error().text();
    ASSERT_EQ(vis->size(), 2u);
    EXPECT_EQ((*vis)[0].bone, 3);
    // Bone 3 starts visible, is hidden from frame 5 and shows again from frame 9. The track
    // without flips is kept as well.
    EXPECT_EQ((*vis)[0].frames, (std::vector<std::uint16_t>{5, 9}));
    EXPECT_TRUE((*vis)[1].frames.empty());
}

// Parsing does not check the offsets of an anim against the data block, so the decoders must. Each
// case edits a copy of the anim and leaves the set as it was.
TEST(Fas, DataBlockReadsAreBounded) {
    w::Set set;
    w::Anim a;
    a.codecs[0].keyed = {{1, {{1, 2, 3}}, {0}, false}};
    set.anims = {a};
    auto d = decoded(set);
    fas::Anim anim = d->set.anims[0];
    // An offset close to the 32-bit limit must be reported as it is, without wrapping round to the
    // start of the block.
    anim.codecs[0].records_offset = 0xFFFFFFF0;
    EXPECT_EQ(d->set.channels(anim, 0, nullptr).error(), Error::truncated(0xFFFFFFF0, 1));
    anim = d->set.anims[0];
    anim.codecs[0].count = 1000;
    // Only the kind of error is checked, since the offset depends on which of the 1000 entries
    // first runs out of data.
    EXPECT_EQ(d->set.channels(anim, 0, nullptr).error().kind, Error::Kind::Truncated);
    anim.morphs = fas::Table{0xFFFFFFFF, 3};
    EXPECT_EQ(d->set.morph_tracks(anim, nullptr).error(), Error::truncated(0xFFFFFFFF, 2));
    // An offset equal to the block size is the first one with nothing left to read.
    anim.vis = fas::Table{static_cast<std::uint32_t>(d->set.data.size()), 1};
    EXPECT_EQ(d->set.vis_tracks(anim).error(), Error::truncated(d->set.data.size(), 2));
}

// Covers the round trip of a streamed set, its 1-based channel numbers, and the faults found while
// parsing as opposed to those found when frames are read.
TEST(Fas, StreamedSetFile) {
    ws::Sfa sfa;
    sfa.frames = 2;
    sfa.channels = {{{1, 2, 3}, {4, 5, 6}}};
    const Bytes good = ws::write(sfa);
    auto parsed = fas::Sfa::parse(good);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->frames, 2);
    EXPECT_EQ(parsed->offsets, (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(*parsed->frames_of(1), (std::vector<D3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(parsed->frames_of(2).error().text(), "SFA channel 2 out of range");

    Bytes longer = good;
    longer.push_back(0);
    // Twelve bytes keep the magic but end just before the 2-byte field at 0xc.
    Bytes twelve(good.begin(), good.begin() + 12);
    Bytes wrong = good;
    wrong[3] = '1';
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{'S', 'F'}, Error::truncated(0, 4).text()},
        {wrong, "not an SFA0 file"},
        {twelve, "read of 2 bytes at 0xc past end of data"},
        {longer, "SFA size mismatch"},
    };
    for (const Case& c : cases) EXPECT_EQ(fas::Sfa::parse(c.bytes).error().text(), c.text);

    // Offsets that point past the frames fail when they are read.
    parsed->offsets[0] = 20;
    EXPECT_EQ(parsed->frames_of(1).error().kind, Error::Kind::Truncated);
}

}  // namespace
