/*
 * Feeds `decompress` hand-written, broken and large generated streams, and compares the output or
 * the exact error text. The decoder has two loops that must agree: a fast one that needs at least
 * 144 input bytes left, and an exact one that handles the rest and reports the errors. Short
 * streams reach only the exact loop, so the long ones are what exercise the fast loop.
 */
#include "zvk_formats/tamplex.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/tamplex_writer.hpp"

namespace {

using zvk_formats::tamplex::decompress;
using zvk_formats::util::Error;
using Bytes = std::vector<std::uint8_t>;

TEST(Tamplex, DecodesHandWrittenStreams) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    // In the first byte, 0x80 or 0x04 makes the size 4 bytes wide, and 0x01 without 0x04 skips one
    // field of that width first: for 0x91 the size is at 2 + 4 = 6, for 0x05 it stays at 2. In the
    // second case 0x05 0x03 means one literal, then 4 bytes copied from distance 4, giving 5 and
    // then 2 3 4 5.
    const std::vector<Case> cases = {
        {"header only, size 0", {0x10, 0xFB, 0, 0, 0}, {}},
        {"literal run, then a copy whose distance is shorter than its length",
         {0x10, 0xFB, 0, 0, 9, 0xE0, 1, 2, 3, 4, 0x05, 0x03, 5, 0xFC},
         {1, 2, 3, 4, 5, 2, 3, 4, 5}},
        {"distance 1 repeats one byte", {0x10, 0xFB, 0, 0, 4, 0x01, 0x00, 7}, {7, 7, 7, 7}},
        {"input after the stop command is ignored", {0x10, 0xFB, 0, 0, 2, 0xFE, 1, 2, 0xFF, 0xFF}, {1, 2}},
        {"missing stop command", {0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"flag 0x04: 4-byte size at 2", {0x04, 0xFB, 0, 0, 0, 1, 0xFD, 9}, {9}},
        {"flag 0x05: still a 4-byte size at 2", {0x05, 0xFB, 0, 0, 0, 1, 0xFD, 9}, {9}},
        {"flag 0x11: 3-byte size at 5", {0x11, 0xFB, 0xAA, 0xAA, 0xAA, 0, 0, 1, 0xFD, 9}, {9}},
        {"flag 0x90: 4-byte size at 2", {0x90, 0xFB, 0, 0, 0, 1, 0xFD, 9}, {9}},
        {"flag 0x91: 4-byte size at 6", {0x91, 0xFB, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 1, 0xFD, 9}, {9}},
        {"3-byte copy command", {0x10, 0xFB, 0, 0, 7, 0x80, 0x40, 0x00, 5, 0xFE, 6, 7}, {5, 5, 5, 5, 5, 6, 7}},
        {"4-byte copy command", {0x10, 0xFB, 0, 0, 6, 0xC1, 0x00, 0x00, 0x00, 5, 0xFC}, {5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = decompress(c.in);
        ASSERT_TRUE(out) << out.error().text();
        EXPECT_EQ(*out, c.out);
    }
}

TEST(Tamplex, RefusesBrokenStreams) {
    struct Case {
        const char* what;
        Bytes in;
        std::string text;
    };
    // A command's literals count as output before its distance is checked: 0x02 0x02 brings two
    // literals and a distance of 3, one too far. 0xE1 asks for 8 literals where only 3 are left.
    const std::vector<Case> cases = {
        {"empty", {}, "not Tamplex (header [])"},
        {"one byte", {0x10}, "not Tamplex (header [10])"},
        {"wrong second byte", {0x10, 0xFA, 0, 0, 0}, "not Tamplex (header [10, fa])"},
        {"size field cut short", {0x91, 0xFB, 0, 0, 0, 0, 0, 0}, "read of 4 bytes at 0x6 past end of data"},
        {"command bytes cut short", {0x10, 0xFB, 0, 0, 9, 0xC0, 1}, "read of 1 bytes at 0x7 past end of data"},
        {"literals cut short", {0x10, 0xFB, 0, 0, 9, 0xE1, 1, 2, 3}, "read of 8 bytes at 0x6 past end of data"},
        {"back-reference at the start", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00}, "back-reference 1 before start of output"},
        {"back-reference past the literals", {0x10, 0xFB, 0, 0, 5, 0x02, 0x02, 1, 2},
         "back-reference 3 before start of output"},
        {"too short", {0x10, 0xFB, 0, 0, 5, 0xFE, 1, 2}, "Tamplex size mismatch: got 2, header says 5"},
        {"too long", {0x10, 0xFB, 0, 0, 1, 0xFE, 1, 2}, "Tamplex size mismatch: got 2, header says 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = decompress(c.in);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().text(), c.text);
    }
}

// A few bytes that would expand to a gigabyte stop at the first command that
// passes the declared size, rather than after decoding it all.
TEST(Tamplex, StopsAtTheFirstCommandPastTheDeclaredSize) {
    // 0xE0 writes 4 bytes, so the first copy would reach 4 + 1028 = 1032 and is refused before the
    // output grows.
    Bytes in{0x10, 0xFB, 0, 0, 10, 0xE0, 1, 2, 3, 4};
    for (int k = 0; k < 1'000'000; ++k) in.insert(in.end(), {0xCC, 0x00, 0x00, 0xFF});  // copy 1028 from 1
    auto out = decompress(in);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), "Tamplex size mismatch: got 1032, header says 10");
}

// Far into a long stream, where the decoder runs without per-byte bounds
// checks, a bad command fails with the same error as at the start.
TEST(Tamplex, RefusesBadCommandsDeepInALongStream) {
    struct Case {
        const char* what;
        std::uint32_t declared;
        Bytes command;
        std::string text;
    };
    const std::uint32_t prefix = 20 * 112;
    // 0xD0 0xFF 0xFF gives a distance of 0x10000 + 0xFF00 + 0xFF + 1 = 131072; the fast loop steps
    // back to the start of that command and the exact loop decodes it again to report it. 0x1C
    // 0x00 copies 7 + 3 = 10 bytes, so 2240 becomes 2250.
    const std::vector<Case> cases = {
        {"back-reference before the start", 100000, {0xD0, 0xFF, 0xFF, 0x00},
         "back-reference 131072 before start of output"},
        {"copy past the declared size", prefix + 5, {0x1C, 0x00}, "Tamplex size mismatch: got 2250, header says 2245"},
        {"literals past the declared size", prefix + 50, {0xFB},
         "Tamplex size mismatch: got 2352, header says 2290"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes in{0x10, 0xFB, static_cast<std::uint8_t>(c.declared >> 16), static_cast<std::uint8_t>(c.declared >> 8),
                 static_cast<std::uint8_t>(c.declared)};
        for (int run = 0; run < 20; ++run) {
            in.push_back(0xFB);  // 112 literals
            for (int k = 0; k < 112; ++k) in.push_back(static_cast<std::uint8_t>(run * 7 + k));
        }
        in.insert(in.end(), c.command.begin(), c.command.end());
        // Keeps more than 144 input bytes after the command, so the fast loop does not end for
        // lack of input. It also supplies the last case's 112 literals, which would otherwise fail
        // as truncated.
        in.insert(in.end(), 300, 0x41);
        auto out = decompress(in);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().text(), c.text);
    }
}

Bytes sample(std::size_t size, unsigned seed) {
    // Words from a small vocabulary with random bytes mixed in: matches at
    // every distance and length, and stretches of incompressible data.
    std::mt19937 rng(seed);
    const std::vector<std::string> words = {"keeper ", "chaser ", "beater ", "seeker ", "hoop", "\n", "Lobbet! "};
    Bytes out;
    while (out.size() < size) {
        const unsigned pick = rng() % 10;
        if (pick < 7) {
            out.insert(out.end(), words[pick].begin(), words[pick].end());
        } else if (pick == 7) {
            for (int k = 0; k < 20; ++k) out.push_back(static_cast<std::uint8_t>(rng()));
        } else if (pick == 8 && out.size() > 100000) {
            // Reaches 99,001 to 100,000 bytes back, beyond the 16,384 of a 3-byte command. Lengths
            // run from 200 to 1,699, so a match can exceed the 1,028 bytes one command copies.
            const std::size_t from = out.size() - 100000 + rng() % 1000;
            const std::size_t n = 200 + rng() % 1500;
            for (std::size_t k = 0; k < n; ++k) out.push_back(out[from + k]);
        } else {
            // Up to 49 equal bytes, which suit copies at distance 1. An 8 drawn before 100,000
            // bytes exist lands here too.
            out.insert(out.end(), rng() % 50, static_cast<std::uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

TEST(Tamplex, RoundTripsEveryCommandKindAndHeaderForm) {
    const Bytes data = sample(400000, 7);
    for (std::uint8_t flag : {0x10, 0x11, 0x90, 0x91, 0x05}) {
        SCOPED_TRACE(flag);
        zvk_testing::TamplexStats stats;
        const Bytes packed = zvk_testing::tamplex_compress(data, flag, &stats);
        // Without these counts, a compressor that stopped emitting one kind of command would leave
        // that decoder branch untested while the round trip still passed.
        EXPECT_GT(stats.short_copies, 0u);
        EXPECT_GT(stats.medium_copies, 0u);
        EXPECT_GT(stats.long_copies, 0u);
        EXPECT_GT(stats.literal_runs, 0u);
        EXPECT_EQ(stats.stops, 1u);
        EXPECT_LT(packed.size(), data.size());
        auto out = decompress(packed);
        ASSERT_TRUE(out) << out.error().text();
        EXPECT_TRUE(*out == data);
    }
    // Short inputs end in a stop command carrying 0 to 3 literals.
    for (std::size_t n = 0; n < 12; ++n) {
        // Literal runs come in multiples of 4, so sizes 0 to 11 cover each remainder, and size 0
        // covers empty output.
        const Bytes small = sample(n, static_cast<unsigned>(n));
        EXPECT_EQ(*decompress(zvk_testing::tamplex_compress(small)), small);
    }
}

}  // namespace
