/*
 * Checks the skeleton reader by building files with a test writer, parsing them and comparing
 * fields, world matrices or exact error texts. Faults are made either through the writer's raw
 * fields or by editing and cutting the finished bytes. Further tests cover very long parent
 * chains, the budget for shared names, the clamping of morph bases and the matrix product. The
 * last of these, and part of the clamping test, call the code without a file.
 */
#include "zvk_formats/skl.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "testing/skl_writer.hpp"
#include "zvk_formats/budget.hpp"

namespace {

namespace skl = zvk_formats::skl;
namespace w = zvk_testing::skl;
using zvk_formats::util::Error;
using Bytes = std::vector<std::uint8_t>;

// Gives "ok" for a file that parses, so an unexpected success shows up as a plain text mismatch.
std::string error_of(const Bytes& bytes) {
    auto r = skl::Skeleton::parse(bytes);
    return r ? std::string("ok") : r.error().text();
}

TEST(Skl, ParsesBonesAndComputesWorldsWhateverTheOrder) {
    // Bone 0's parent comes later in the table.
    std::vector<w::Bone> bones(3);
    bones[0].parent = 1;
    bones[0].local = w::translation(1, 0, 0);
    bones[0].name = "hand";
    bones[0].morph_count = 2;
    bones[0].word0 = 9;
    bones[1].parent = 2;
    // Index 0 is a real bone, so it must come back as 0 and not as an empty link.
    bones[1].third_link = 0;
    bones[1].local = w::translation(0, 2, 0);
    bones[1].name = "arm";
    bones[2].local = w::translation(0, 0, 3);
    bones[2].local[0] = 2.0f;  // the root scales x
    // A single Latin-1 byte, expected back below as the two bytes of its UTF-8 form.
    bones[2].name = "r\xE9";
    auto s = skl::Skeleton::parse(w::write(bones));
    ASSERT_TRUE(s) << s.error().text();
    ASSERT_EQ(s->bones.size(), 3u);
    EXPECT_EQ(s->bones[0].parent, 1u);
    EXPECT_EQ(s->bones[0].word0, 9u);
    EXPECT_EQ(s->bones[0].morph_count, 2u);
    EXPECT_EQ(s->bones[1].third_link, 0u);
    EXPECT_EQ(s->bones[1].second_link, std::nullopt);
    EXPECT_EQ(s->bones[2].parent, std::nullopt);
    EXPECT_EQ(s->bones[2].name, "r\xC3\xA9");
    // world = local × parent world: hand's (1,0,0) is scaled by the root.
    const skl::Matrix& hand = s->worlds[0];
    // The arm's world has the translation (0, 2, 3) and an x scale of 2, so the hand's (1, 0, 0)
    // lands at (2, 2, 3). Multiplying in the other order would leave x at 1.
    EXPECT_EQ(hand[12], 2.0);
    EXPECT_EQ(hand[13], 2.0);
    EXPECT_EQ(hand[14], 3.0);
    EXPECT_EQ(s->worlds[2][0], 2.0);
}

TEST(Skl, Faults) {
    std::vector<w::Bone> one(1);
    Bytes wrong = w::write(one);
    wrong[0] = 'S';
    std::vector<w::Bone> sixteen(16);
    // Index 16 is the first one past the table: 16 + 16 × 88 = 1424, the 0x590 in the expected
    // text.
    sixteen[3].parent = 16;  // 88 bytes past the last record
    std::vector<w::Bone> mutual(2);
    mutual[0].parent = 1;
    mutual[1].parent = 0;
    std::vector<w::Bone> self(1);
    self[0].parent = 0;
    std::vector<w::Bone> misaligned(2);
    misaligned[1].raw_parent = 16 + 4;
    std::vector<w::Bone> below(2);
    // Below the table start at 16, where an unsigned subtraction made before the range test would
    // wrap.
    below[1].raw_parent = 8;
    Bytes unnamed = w::write(one);
    // The name offset now equals the file size, which take lets through, so the error is about the
    // missing terminator.
    unnamed.pop_back();  // the name's NUL

    EXPECT_EQ(error_of({'s', 'k'}), Error::truncated(0, 4).text());
    EXPECT_EQ(error_of(wrong), "not skl1");
    EXPECT_EQ(error_of({'s', 'k', 'l', '1', 0, 0, 0, 0, 1}), Error::truncated(8, 4).text());
    EXPECT_EQ(error_of(w::write(sixteen, 0x10)), "bad bone link 0x590");
    EXPECT_EQ(error_of(w::write(misaligned)), "bad bone link 0x14");
    EXPECT_EQ(error_of(w::write(below)), "bad bone link 0x8");
    EXPECT_EQ(error_of(w::write(mutual)), "cycle in bone hierarchy");
    EXPECT_EQ(error_of(w::write(self)), "cycle in bone hierarchy");
    EXPECT_EQ(error_of(unnamed), "unterminated string at 0x68");
    Bytes cut = w::write(one);
    // The matrix starts at 32 and six floats fit before the cut at 56, so the seventh is the one
    // reported.
    cut.resize(16 + 40);
    EXPECT_EQ(error_of(cut), Error::truncated(16 + 16 + 24, 4).text());

    // No bones: whatever the table offset says.
    Bytes empty{'s', 'k', 'l', '1', 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    auto s = skl::Skeleton::parse(empty);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->bones.empty());
    EXPECT_TRUE(s->worlds.empty());
}

TEST(Skl, LongChainsParseWithoutRecursion) {
    constexpr std::uint32_t n = 200000;
    for (bool children_first : {false, true}) {
        std::vector<w::Bone> bones(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            bones[i].local = w::translation(1, 0, 0);
            // With children first, the very first call climbs the whole chain; with parents first,
            // each call climbs a single step.
            if (children_first && i + 1 < n) bones[i].parent = i + 1;
            if (!children_first && i > 0) bones[i].parent = i - 1;
        }
        auto s = skl::Skeleton::parse(w::write(bones));
        ASSERT_TRUE(s) << s.error().text();
        const std::size_t leaf = children_first ? 0 : n - 1;
        // Each of the n bones, root included, adds 1 to x, and a double holds the sum exactly.
        EXPECT_EQ(s->worlds[leaf][12], double(n));
    }
    // A long chain that closes into a loop is still a cycle.
    std::vector<w::Bone> ring(n);
    for (std::uint32_t i = 0; i < n; ++i) ring[i].parent = (i + 1) % n;
    EXPECT_EQ(error_of(w::write(ring)), "cycle in bone hierarchy");
}

TEST(Skl, BonesSharingOneNameStayWithinTheBudget) {
    const auto shared = [](std::size_t count, std::size_t length) {
        std::vector<w::Bone> bones(count);
        bones[0].name = std::string(length, 'n');
        // The other bones point at bone 0's name, so the file holds the long string once.
        for (std::size_t i = 1; i < count; ++i) bones[i].name_of = 0;
        return w::write(bones);
    };
    auto s = skl::Skeleton::parse(shared(3, 5));
    ASSERT_TRUE(s) << s.error().text();
    for (const auto& bone : s->bones) EXPECT_EQ(bone.name, "nnnnn");

    // 10,000 copies of a 50,000-byte name.
    const Bytes hostile = shared(10000, 50000);
    const std::uint64_t limit = zvk_formats::util::Budget::for_size(hostile.size()).limit;
    // Each copy costs 50,001 with its terminator, about 500 million in all, from a file of under a
    // million bytes.
    EXPECT_EQ(error_of(hostile), "bone names expand past " + std::to_string(limit) + " bytes");
}

TEST(Skl, MorphBasesClampPerBoneAndInTotal) {
    std::vector<w::Bone> bones(4);
    bones[0].morph_count = 300;
    bones[1].morph_count = 3;
    auto s = *skl::Skeleton::parse(w::write(bones));
    // The 300 counts as 255, then 3 more makes 258, and the bones without morphs leave the base
    // where it is.
    EXPECT_EQ(s.morph_bases(), (std::vector<std::uint16_t>{0, 255, 258, 258}));

    skl::Skeleton big;
    big.bones.resize(300);
    for (auto& b : big.bones) b.morph_count = 255;
    const auto bases = big.morph_bases();
    // 257 × 255 is exactly 65535, so the total reaches the cap here and later bones share it.
    EXPECT_EQ(bases[257], 65535);
    EXPECT_EQ(bases[299], 65535);
    EXPECT_EQ(bases[256], 65280);
}

TEST(Skl, MatmulIsRowTimesColumn) {
    skl::Matrix a{}, b{};
    for (int i = 0; i < 16; ++i) {
        a[i] = i + 1;
        // Whole numbers keep the sums exact, so comparing doubles for equality is sound.
        b[i] = (i % 5) - 2;
    }
    const skl::Matrix c = skl::matmul(a, b);
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + col];
            EXPECT_EQ(c[4 * r + col], sum);
        }
    }
}

}  // namespace
