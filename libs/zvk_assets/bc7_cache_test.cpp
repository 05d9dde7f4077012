/*
 * Exercises the SipHash-1-3 hasher and the on-disk cache of BC7 textures built on it. Small
 * textures from `sample` go through `cached` with a temporary folder or with none, and the stored
 * file is compared byte for byte with `cache_file_bytes`. The fixed hash vectors and the pinned
 * key guard the file names, while planted, damaged and unwritable entries show when a lookup
 * trusts the disk and when it compresses again. The tests share no state, since those that touch
 * the disk make their own temporary folder.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "testing/temp_dir.hpp"
#include "zvk_assets/bc7_cache.hpp"
#include "zvk_assets/siphash.hpp"
#include "zvk_core/files.hpp"

namespace zvk_assets::compress {
namespace {

namespace fs = std::filesystem;

// Published SipHash-1-3 outputs for the key 00 01 .. 0f and the message
// 00 01 .. (length - 1), as little-endian bytes.
TEST(SipHash13, MatchesPublishedVectors) {
    struct Vector {
        std::size_t length;
        std::uint8_t out[8];
    };
    const Vector vectors[] = {
        {0, {0xdc, 0xc4, 0x0f, 0x05, 0x58, 0x01, 0xac, 0xab}},
        {1, {0x93, 0xca, 0x57, 0x7d, 0xf3, 0x9b, 0xf4, 0xc9}},
        {7, {0x40, 0x11, 0xb1, 0x9b, 0x98, 0x7d, 0x92, 0xd3}},
        {8, {0x8e, 0x9a, 0x29, 0x8d, 0x11, 0x95, 0x90, 0x36}},
        {15, {0x56, 0x99, 0x51, 0x2a, 0x6d, 0xd8, 0x20, 0xd3}},
        {16, {0x66, 0x8b, 0x90, 0x7d, 0x1a, 0xdd, 0x4f, 0xcc}},
        {63, {0xa8, 0xb3, 0xbb, 0xb7, 0x62, 0x90, 0x19, 0x9d}},
    };
    std::array<std::uint8_t, 16> key;
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> message(64);
    for (int i = 0; i < 64; ++i) message[i] = static_cast<std::uint8_t>(i);
    for (const Vector& v : vectors) {
        std::uint64_t expected = 0;
        // Starts from the last byte so that out[0] ends up lowest: for length 0 the bytes dc c4 ..
        // ac ab become 0xabac0158050fc4dc.
        for (int i = 7; i >= 0; --i) expected = (expected << 8) | v.out[i];
        SipHash13 whole(key);
        whole.write(std::span(message).first(v.length));
        EXPECT_EQ(whole.finish(), expected) << v.length;
        // Fed in uneven pieces, the same.
        SipHash13 pieces(key);
        // Steps of three do not line up with eight-byte words, so the hasher has to carry a
        // partial word between writes: length 8 arrives as 3, 3 and 2 bytes. Length 0 makes no
        // write at all.
        for (std::size_t at = 0; at < v.length; at += 3) {
            pieces.write(std::span(message).subspan(at, std::min<std::size_t>(3, v.length - at)));
        }
        EXPECT_EQ(pieces.finish(), expected) << v.length;
    }
}

// Builds a full mip chain down to 1 x 1, halving each side but not below 1: 8x4, 4x2, 2x1, 1x1, so
// four levels. The byte pattern wraps at 256, and another shade shifts every byte, which gives
// textures of equal shape but different content.
texture::Texture sample(std::uint8_t shade) {
    texture::Texture t;
    t.name = "sample";
    t.width = 8;
    t.height = 4;
    for (std::uint32_t w = 8, h = 4;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        std::vector<std::uint8_t> level(w * h * 4);
        for (std::size_t i = 0; i < level.size(); ++i) level[i] = static_cast<std::uint8_t>(shade + i * 7);
        t.levels.push_back(level);
        if (w == 1 && h == 1) break;
    }
    return t;
}

TEST(Bc7Cache, KeyIsSipHashOfSizeCountAndLevelZero) {
    const texture::Texture t = sample(3);
    std::vector<std::uint8_t> bytes = {8, 0, 0, 0, 4, 0, 0, 0};
    // The level count (4) and the byte size of level zero (8 * 4 * 4 = 128) enter the hash as
    // 64-bit little-endian values, after the 32-bit width and height. Changing a width or the
    // order here means a different key, and files already stored would no longer be found.
    for (std::uint64_t v : {std::uint64_t{4}, std::uint64_t{128}}) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    bytes.insert(bytes.end(), t.levels[0].begin(), t.levels[0].end());
    SipHash13 hash(std::array<std::uint8_t, 16>{});
    hash.write(bytes);
    EXPECT_EQ(cache_key(t), hash.finish());

    const std::string name = cache_file_name(t);
    EXPECT_EQ(name, fmt::format("{:016x}-8x4.bc7", hash.finish()));
    EXPECT_NE(cache_file_name(sample(4)), name);
}

// Entries written by earlier builds must still be found: the key of a known
// picture is pinned (worked out apart from this code).
TEST(Bc7Cache, KeyOfAKnownPictureStaysTheSame) {
    std::vector<std::uint8_t> level0(256 * 256 * 4);
    // One row is 1024 bytes and 1024 * 7 is a multiple of 256, so i * 7 alone would repeat in
    // every row; i >> 10 adds the row number to tell them apart.
    for (std::size_t i = 0; i < level0.size(); ++i) level0[i] = static_cast<std::uint8_t>(i * 7 + (i >> 10));
    EXPECT_EQ(cache_key(256, 256, 9, level0), 0x26c427ffa5f4b8e3u);
    texture::Texture t;
    t.width = t.height = 256;
    // Nine levels run from 256 down to 1. Those after level zero stay empty, so the expected name
    // also shows that their content does not enter the key, only their count.
    t.levels.assign(9, {});
    t.levels[0] = level0;
    EXPECT_EQ(cache_file_name(t), "26c427ffa5f4b8e3-256x256.bc7");
}

TEST(Bc7Cache, LevelZeroAloneMakesTheOtherLevelsOnlyOnAMiss) {
    const texture::Texture t = sample(40);
    int made = 0;
    // Counts its calls, so the test can tell a compression that needed the lower levels from a
    // cache hit.
    const auto make_levels = [&] {
        ++made;
        return t.levels;
    };
    const auto lazily = [&](const std::optional<fs::path>& folder) {
        return cached(t.width, t.height, t.levels[0], t.levels.size(), folder, make_levels);
    };

    // Without a folder, and on a miss, the levels are made once and give
    // what the whole texture gives; the file is the one the whole texture writes.
    const Bc7 whole = cached(t, std::nullopt);
    EXPECT_EQ(lazily(std::nullopt).levels, whole.levels);
    EXPECT_EQ(made, 1);
    zvk_testing::TempDir dir;
    EXPECT_EQ(lazily(dir.path()).levels, whole.levels);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(zvk_core::read_file(dir.path() / cache_file_name(t)).value(), cache_file_bytes(whole));

    // An entry that the whole texture stored is a hit: nothing is made.
    zvk_testing::TempDir other;
    ASSERT_EQ(cached(t, other.path()).levels, whole.levels);
    EXPECT_EQ(lazily(other.path()).levels, whole.levels);
    EXPECT_EQ(made, 2);
}

TEST(Bc7Cache, StoresOnceAndReadsBackWithoutCompressing) {
    zvk_testing::TempDir dir;
    // Neither folder exists yet, so the first call has to create both.
    const fs::path folder = dir.path() / "cache" / "bc7";
    const texture::Texture t = sample(10);
    const Bc7 first = cached(t, folder);
    ASSERT_EQ(first.levels.size(), 4u);
    // 8x4 pixels are two blocks of 16 bytes; the 1x1 level below still takes one whole block.
    EXPECT_EQ(first.levels[0].size(), 32u);
    EXPECT_EQ(first.levels[3].size(), 16u);
    const fs::path file = folder / cache_file_name(t);
    const auto stored = zvk_core::read_file(file);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, cache_file_bytes(first));
    EXPECT_EQ(std::vector<std::uint8_t>(stored->begin(), stored->begin() + 8),
              (std::vector<std::uint8_t>{'Z', 'V', 'K', 'B', 'C', '7', 0, 1}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no ".part" left

    // A planted entry of the right shape is returned as it is: nothing was
    // compressed on the second lookup.
    Bc7 planted = first;
    // Keeps the sizes of the levels, so the header and length still fit and only the content
    // differs from what compressing would give. Getting 0x40 bytes back therefore proves they came
    // from the file.
    for (auto& level : planted.levels) std::fill(level.begin(), level.end(), std::uint8_t{0x40});
    ASSERT_TRUE(zvk_core::write_atomic(file, folder / "x.part", cache_file_bytes(planted)));
    EXPECT_EQ(cached(t, folder).levels, planted.levels);
    // Bytes after the last level are not read.
    auto longer = cache_file_bytes(planted);
    longer.insert(longer.end(), 9, std::uint8_t{0xee});
    ASSERT_TRUE(zvk_core::write_atomic(file, folder / "x.part", longer));
    EXPECT_EQ(cached(t, folder).levels, planted.levels);

    // Without a folder the planted file is not consulted, so the real compression result returns.
    EXPECT_EQ(cached(t, std::nullopt).levels, first.levels);
}

// Each damaged entry must be treated as a miss: the caller gets freshly compressed levels and the
// file is replaced by the good bytes. The edits rely on the header layout, with the magic in bytes
// 0 to 7, the width from 8 and the level count from 16.
TEST(Bc7Cache, RewritesEntriesThatDoNotMatch) {
    const texture::Texture t = sample(20);
    const Bc7 fresh = cached(t, std::nullopt);
    const std::vector<std::uint8_t> good = cache_file_bytes(fresh);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside the last level", {good.begin(), good.end() - 5}});
    cases.push_back({"header only", {good.begin(), good.begin() + 20}});
    cases.push_back({"shorter than a header", {good.begin(), good.begin() + 11}});
    auto other_count = good;
    other_count[16] = 3;
    cases.push_back({"another level count", other_count});
    auto older = good;
    older[7] = 0;
    cases.push_back({"another magic", older});
    auto wider = good;
    // Turns the stored width from 8 into 16 while the file name still says 8x4.
    wider[8] = 16;
    cases.push_back({"another width", wider});

    for (const Case& c : cases) {
        // A new folder for each case keeps one case's repaired file from serving the next.
        zvk_testing::TempDir dir;
        const fs::path file = dir.write(cache_file_name(t), c.bytes);
        EXPECT_EQ(cached(t, dir.path()).levels, fresh.levels) << c.what;
        EXPECT_EQ(zvk_core::read_file(file).value_or(std::vector<std::uint8_t>{}), good) << c.what;
    }
}

TEST(Bc7Cache, UncreatableFolderPrintsOneLineAndStillCompresses) {
    zvk_testing::TempDir dir;
    // A regular file stands where a parent folder is needed, so creating "cache/bc7" must fail.
    const fs::path blocker = dir.write("cache", std::string_view("a file, not a folder"));
    const texture::Texture t = sample(30);
    testing::internal::CaptureStderr();
    const Bc7 bc7 = cached(t, blocker / "bc7");
    const std::string printed = testing::internal::GetCapturedStderr();
    // Capturing has already ended, so this second call cannot add to the text checked below.
    EXPECT_EQ(bc7.levels, cached(t, std::nullopt).levels);
    const std::string path = (blocker / "bc7" / cache_file_name(t)).string();
    // rfind from position 0 matches only at the start, so the message has to begin with the full
    // path of the entry.
    EXPECT_EQ(printed.rfind(path + ": ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

}  // namespace
}  // namespace zvk_assets::compress
