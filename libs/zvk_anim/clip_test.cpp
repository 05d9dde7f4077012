/*
 * Checks decoding from file bytes to finished clips. Each test describes a set with the writer,
 * turns it into bytes, parses those and decodes one anim or all of them. Together they cover the
 * defaults for absent parts, differences between set versions, streamed morphs, which error is
 * reported, and the limit on how far shared data may expand.
 */
#include "zvk_anim/clip.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fas_writer.hpp"
#include "testing/sfa_writer.hpp"

namespace {

using zvk_anim::Clip;
namespace fas = zvk_formats::fas;
namespace wf = zvk_testing::fas;

// Keeps the file bytes alive beside the set parsed from them. Members are destroyed in reverse
// order, so the set goes before its bytes.
struct Parsed {
    std::vector<std::uint8_t> bytes;
    fas::Fas set;
};

// A failed parse is recorded as a test failure but does not stop the test, which then goes on with
// an empty set.
std::unique_ptr<Parsed> parsed(const wf::Set& set) {
    auto p = std::make_unique<Parsed>();
    p->bytes = wf::write(set);
    auto r = fas::Fas::parse(p->bytes);
    EXPECT_TRUE(r) << r.error().text();
    if (r) p->set = std::move(*r);
    return p;
}

TEST(Clip, DecodesEveryPartOfAnAnim) {
    wf::Set set;
    set.version = 12;
    wf::Anim a;
    a.name = "dive";
    a.end_frame = 40;
    a.fps = 30;
    // The first mask spans two 32-bit words, so the check below would notice a mask cut to one
    // word. The gaps between the first and last masks show that absent masks keep their places.
    a.masks = {wf::Mask{33, {1, 2}, 0}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, wf::Mask{1, {1}, 0}};
    a.codecs[0].keyed = {{3, {{100, 0, 0}}, {0}, false}};
    a.codecs[2].keyed = {{4, {{10, 10, 10}}, {0}, false}};
    a.morphs = {{2, {{1, {64}, {0}, 0}}}};
    a.vis = {{3, {4}}};
    a.bounds = {-1, -1, -1, 1, 1, 1};
    // The empty anim comes first, so the default name must be built from position 0 and the full
    // anim is found at position 1.
    set.anims = {wf::Anim{}, a};
    auto p = parsed(set);

    auto clips = Clip::decode_all(p->set, nullptr);
    ASSERT_TRUE(clips) << clips.error().text();
    ASSERT_EQ(clips->size(), 2u);
    const Clip& unnamed = (*clips)[0];
    EXPECT_EQ(unnamed.name, "anim0");
    EXPECT_EQ(unnamed.bounds, (std::array<float, 6>{}));
    const Clip& c = (*clips)[1];
    EXPECT_EQ(c.name, "dive");
    EXPECT_EQ(c.end_frame, 40u);
    EXPECT_EQ(c.fps, 30.0f);
    EXPECT_EQ(c.masks[0], (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(c.masks[1].empty());
    EXPECT_EQ(c.masks[5], (std::vector<std::uint32_t>{1}));
    ASSERT_EQ(c.rotations.size(), 1u);
    EXPECT_EQ(c.rotations[0].bone, 3);
    EXPECT_TRUE(c.translations.empty());
    EXPECT_EQ(c.scales.size(), 1u);
    EXPECT_EQ(c.morph_tracks.size(), 1u);
    EXPECT_EQ(c.vis_tracks.size(), 1u);
    EXPECT_EQ(c.bounds, (std::array<float, 6>{-1, -1, -1, 1, 1, 1}));

    // Clips own their data: the set and its bytes may go.
    p.reset();
    // c refers into clips, not into the parsed set, so it is still valid here.
    const Clip copy = c;
    // The stored 100 is scaled by the float 0.001 widened to double. An exact comparison with 100
    // times the double 0.001 would differ in the last digits.
    EXPECT_EQ(copy.rotations[0].keys[0][0], 100 * static_cast<double>(0.001f));
    EXPECT_EQ(copy.morph_tracks[0].values, (std::vector<std::uint8_t>{64}));
}

TEST(Clip, OldSetsAndStreamedMorphs) {
    wf::Set set;
    set.version = 8;
    wf::Anim a;
    a.masks = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, wf::Mask{2, {3}, 0}};
    a.bounds = {5, 5, 5, 6, 6, 6};
    set.anims = {a};
    auto p = parsed(set);
    auto clip = Clip::decode(p->set, 0, nullptr);
    ASSERT_TRUE(clip) << clip.error().text();
    EXPECT_EQ(clip->masks[4], (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(clip->masks[5].empty());  // five masks below version 9

    // The set still has the bounds 5 to 6 from above, yet at version 6 the clip gets zeros.
    set.version = 6;
    auto no_extent = parsed(set);
    EXPECT_EQ(Clip::decode(no_extent->set, 0, nullptr)->bounds, (std::array<float, 6>{}));

    // Streamed morph tracks without the streamed set: no tracks, no error.
    wf::Set streaming;
    wf::Anim s;
    s.streamed_morphs = true;
    s.morphs = {{0, {{0, {}, {}, 1}}}};
    streaming.anims = {s};
    auto ps = parsed(streaming);
    auto without = Clip::decode(ps->set, 0, nullptr);
    ASSERT_TRUE(without) << without.error().text();
    EXPECT_TRUE(without->morph_tracks.empty());
    zvk_testing::sfa::Sfa sfa{2, {{{0.5f, 0, 0}, {1, 0, 0}}}};
    const auto sfa_bytes = zvk_testing::sfa::write(sfa);
    const auto streamed = *fas::Sfa::parse(sfa_bytes);
    // The same anim now yields its track, so the empty result above came from the absent streamed
    // set alone.
    EXPECT_EQ(Clip::decode(ps->set, 0, &streamed)->morph_tracks.size(), 1u);
}

TEST(Clip, TheFirstErrorEndsDecoding) {
    wf::Set set;
    set.anims.resize(4);
    // Anims 2 and 3 are broken in different ways. Decoding the whole set must stop at anim 2 and
    // report its codec, while the error of anim 3 shows when that one is decoded alone.
    set.anims[2].codecs[1].tag = 0xABCD;
    set.anims[2].codecs[1].streamed = {{0, 0, {}}};
    set.anims[3].codecs[0].tag = wf::kStreamed3;
    set.anims[3].codecs[0].streamed = {{0, 2, {}}};
    auto p = parsed(set);
    auto all = Clip::decode_all(p->set, nullptr);
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().text(), "codec 0xabcd not supported");
    EXPECT_EQ(Clip::decode(p->set, 3, nullptr).error().text(), "Streamed3 channel needs the cutscene .sfa file");
    // Anim 1 still decodes despite its broken neighbours, and position 4 is one past the last of
    // four anims.
    EXPECT_TRUE(Clip::decode(p->set, 1, nullptr));
    EXPECT_FALSE(Clip::decode(p->set, 4, nullptr));
}

TEST(Clip, AnimsSharingOneKeyArrayStayWithinTheBudget) {
    // Every anim's rotation channel points at anim 0's record of 8,000 keys:
    // 4,000 clips of them would be 900 MB from 700 KB. Each anim alone fits.
    wf::Set set;
    set.anims.resize(4000);
    // Each anim gets a rotation channel with no keys of its own; the loop over the bytes below
    // redirects them to the keys of anim 0.
    for (auto& a : set.anims) a.codecs[0].keyed = {{1, {}, {}, false}};
    auto& first = set.anims[0].codecs[0].keyed[0];
    first.keys.assign(8000, {1, 2, 3});
    first.times.assign(8000, 0);
    auto bytes = wf::write(set);
    const std::uint8_t array[] = {0x00, 0x07, 0x99, 0x86, 8, 0, 0, 0, 1, 0, 0, 0};
    const auto table = bytes.begin() + 28 + zvk_formats::util::le32(bytes.data() + 24);
    auto at = std::search(table, bytes.end(), std::begin(array), std::end(array));
    ASSERT_NE(at, bytes.end());
    // The four bytes found 16 past the first match belong to anim 0. Writing them at the same
    // distance from each later match makes the channels share one record, and the file keeps its
    // length, so its other offsets still hold.
    const std::vector<std::uint8_t> records(at + 16, at + 20);
    // The search resumes one byte further on, or it would find the same match forever. The first
    // pass writes the bytes onto themselves.
    for (; at != bytes.end(); at = std::search(at + 1, bytes.end(), std::begin(array), std::end(array))) {
        std::copy(records.begin(), records.end(), at + 16);
    }
    auto p = std::make_unique<Parsed>();
    p->bytes = std::move(bytes);
    auto r = fas::Fas::parse(p->bytes);
    ASSERT_TRUE(r) << r.error().text();
    p->set = std::move(*r);
    auto last = Clip::decode(p->set, 3999, nullptr);
    ASSERT_TRUE(last) << last.error().text();
    // The 8,000 keys in the last anim prove that the redirection worked and that a single decode
    // stays within the limit.
    EXPECT_EQ(last->rotations.at(0).keys.size(), 8000u);
    auto all = Clip::decode_all(p->set, nullptr);
    ASSERT_FALSE(all);
    // The expected limit is taken from the set itself, so the test does not depend on its exact
    // size.
    EXPECT_EQ(all.error().text(),
              fmt::format("animation data expands past {} bytes", p->set.decode_budget(nullptr).limit));
}

}  // namespace
