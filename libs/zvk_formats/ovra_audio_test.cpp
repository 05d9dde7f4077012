/*
 * Checks the frame count and the WAV image of Pcm by reading header fields back at their fixed
 * offsets. The last test also writes a file and has soxi describe it, so it needs that program
 * installed.
 */
#include "zvk_formats/ovra_audio.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace {

using zvk_formats::ovra_audio::Pcm;

// The top byte is widened to unsigned before its shift, since a promoted int would move a bit into
// the sign. There is no bounds check, so the vector must hold at + 4 bytes.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(Pcm, FramesCountWholeFramesAndZeroChannelsAsOne) {
    EXPECT_EQ((Pcm{{1, 2, 3, 4, 5}, 2, 8000}.frames()), 2u);
    EXPECT_EQ((Pcm{{1, 2, 3, 4, 5}, 0, 8000}.frames()), 5u);
    EXPECT_EQ((Pcm{{1, 2, 3, 4, 5}, 6, 8000}.frames()), 0u);
}

TEST(Pcm, WavKeepsATrailingPartialFrame) {
    const auto wav = Pcm{{1, -2, 3, 4, 0x7f00}, 2, 8000}.to_wav();
    // 44 header bytes and five samples of 2 bytes, the odd fifth sample included.
    ASSERT_EQ(wav.size(), 54u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(wav, 4), 46u);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(wav, 40), 10u);
    // Samples start at 44, so offset 46 is the second one, -2 in two's complement.
    EXPECT_EQ(u16_at(wav, 46), 0xfffe);
    EXPECT_EQ(u16_at(wav, 52), 0x7f00);
}

TEST(Pcm, HeaderFieldsWrapAt32Bits) {
    // A rate near the top of u32 times a block align of 8 wraps.
    const auto wav = Pcm{{}, 4, 0x80000001u}.to_wav();
    EXPECT_EQ(u32_at(wav, 24), 0x80000001u);
    EXPECT_EQ(u32_at(wav, 28), 8u);
    EXPECT_EQ(u16_at(wav, 32), 8u);
    EXPECT_EQ(u16_at(wav, 22), 4u);
    const auto wide = Pcm{{}, 0x10003, 8000}.to_wav();
    // The channel field keeps the low 16 bits, 0x10003 becoming 3, and the block align follows
    // from the cut value.
    EXPECT_EQ(u16_at(wide, 22), 3u);
    EXPECT_EQ(u16_at(wide, 32), 6u);
}

TEST(Pcm, WavOfThreeChannelsReadsBackWithSox) {
    Pcm pcm{{}, 3, 8000};
    for (int i = 0; i < 3 * 800; ++i) pcm.samples.push_back(static_cast<std::int16_t>((i * 97) % 20000 - 10000));
    const auto wav = pcm.to_wav();
    EXPECT_EQ(u32_at(wav, 28), 6u * 8000u);
    EXPECT_EQ(u16_at(wav, 32), 6u);

    const zvk_testing::TempDir dir;
    const auto path = dir.write("three.wav", wav);
    const auto r = zvk_testing::run_command("soxi '" + path.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Channels       : 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Sample Rate    : 8000"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Precision      : 16-bit"), std::string::npos) << r.output;
    // 2400 samples over 3 channels are 800 frames, which soxi calls samples.
    EXPECT_NE(r.output.find("= 800 samples"), std::string::npos) << r.output;
}

}  // namespace
