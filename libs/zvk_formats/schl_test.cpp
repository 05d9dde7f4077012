/*
 * Tests the SCHl stream and BNKl bank decoder from a single ADPCM sample up to whole files.
 * Writers build the input in memory, and some cases then patch bytes by position, so those indices
 * depend on the writers' layout. Good input is judged by signal-to-noise ratio, because the coding
 * is lossy, while bad input is judged by the exact error text. Offsets in those texts therefore
 * pin down where the decoder reads.
 */
#include "zvk_formats/schl.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/audio_writer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace zo = zvk_formats::ovra_audio;
namespace wa = zvk_testing::audio;
namespace wo = zvk_testing::ovra;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

// Success becomes "ok", so one table can hold good and bad inputs.
std::string error_of(const auto& r) { return r ? std::string("ok") : r.error().text(); }

// Samples are interleaved by frame: channel 1 of 2 takes indices 1, 3, 5 and so on.
Samples channel_of(const zo::Pcm& p, std::size_t c) {
    Samples out;
    for (std::size_t i = c; i < p.samples.size(); i += p.channels) out.push_back(p.samples[i]);
    return out;
}

TEST(XaSample, ValuesOfTheFilter) {
    zo::History h;
    // The code is a signed nibble, and shift field 0 scales it by 4096: 0x8 is -8 and gives
    // -32768, 0x7 gives 7 * 4096 = 28672.
    EXPECT_EQ(zo::xa_sample(h, 0, 0, 0x8, 128), -32768);
    h = {};
    EXPECT_EQ(zo::xa_sample(h, 0, 0, 0x7, 128), 28672);
    // Code 0 adds nothing, so only the history counts: s1 = 1 fades to 0 without rounding and
    // stays 1 with 128. The call moves s1 into s2, hence the reset before the next one.
    h = {1, 0};
    EXPECT_EQ(zo::xa_sample(h, 1, 0, 0, 0), 0);  // type 2: no rounding term
    EXPECT_EQ(h.s2, 1);
    h = {1, 0};
    EXPECT_EQ(zo::xa_sample(h, 1, 0, 0, 128), 1);
}

TEST(Header, ChoosesTheCoding) {
    struct Case {
        wa::Pt pt;
        std::string want;
    };
    // Eight bytes in front make the header start at a nonzero offset. The text lists coding,
    // channels, rate and version, with the coding as its enum number, so reordering `Coding`
    // breaks the table.
    const auto coding = [](const Bytes& pt) -> std::string {
        Bytes b(8, 0);
        b.insert(b.end(), pt.begin(), pt.end());
        const auto h = zo::header(b, 8);
        if (!h) return h.error().text();
        return fmt::format("{} {} {} {}", static_cast<int>(h->coding), h->channels, h->rate, h->version);
    };
    // Tag 0x80 sets the version, 0x82 the channels and 0x84 the rate, while 0x83 and 0xA0 select a
    // codec. The rate keeps its low 32 bits: 0x100003E80 becomes 0x3E80, which is 16000. Version 2
    // alone switches to type 2, and the stereo block coding refuses the default single channel.
    const std::vector<std::pair<wa::Pt, std::string>> cases = {
        {wa::Pt{}, "0 1 22050 0"},
        {wa::Pt{}.tag(0x80, 1).tag(0xA0, 10), "0 1 22050 1"},
        {wa::Pt{}.tag(0x80, 2), "1 1 22050 2"},
        {wa::Pt{}.tag(0x83, 7).tag(0x82, 2).tag(0x84, 0x100003E80), "2 2 16000 0"},
        {wa::Pt{}.tag(0xA0, 4), "3 1 22050 0"},
        {wa::Pt{}.tag(0xA0, 22).tag(0x80, 3), "4 1 22050 3"},
        {wa::Pt{}.tag(0x83, 3), "codec1 0x3 not supported"},
        {wa::Pt{}.tag(0xA0, 5), "codec 0x5 not supported"},
        {wa::Pt{}.tag(0x82, 7), "7 channels"},
        {wa::Pt{}.tag(0x82, 0), "0 channels"},
        {wa::Pt{}.tag(0x83, 7), "1 channels"},
    };
    for (const auto& [pt, want] : cases) EXPECT_EQ(coding(pt.bytes()), want);
}

// Encoded with the writers and decoded again, a tone keeps its shape.
TEST(DecodeSchl, SineRoundTripsInEveryVariant) {
    const auto left = wo::sine(440, 22050, 5000), right = wo::sine(440, 22050, 5000, 9000, 1.0);
    struct Case {
        wo::Xa kind;
        std::uint64_t version;
        std::size_t channels;
        std::size_t raw_every;
        std::size_t block;
    };
    // Frames hold 28 samples, so block sizes such as 1000 (35 frames and 20 samples) and 999 end
    // inside a frame, whereas 1008 and 700 are whole frames.
    const std::vector<Case> cases = {
        {wo::Xa::Type1, 0, 1, 0, 1000}, {wo::Xa::Type1, 0, 2, 0, 1008}, {wo::Xa::Type1, 1, 2, 0, 1000},
        {wo::Xa::Type2, 2, 1, 0, 1000}, {wo::Xa::Type2, 2, 2, 5, 700},  {wo::Xa::StereoBlock, 0, 2, 0, 999},
    };
    for (const auto& c : cases) {
        wo::XaStream s;
        s.kind = c.kind;
        s.version = c.version;
        s.channels = {left};
        if (c.channels == 2) s.channels.push_back(right);
        s.raw_every = c.raw_every;
        s.block_samples = c.block;
        const auto pcm = zo::decode_schl(wo::write_xa_schl(s));
        const auto what = fmt::format("kind {} version {} channels {}", int(c.kind), c.version, c.channels);
        // The message is evaluated only on failure, so error() is not called on a good result.
        ASSERT_TRUE(pcm) << what << ": " << pcm.error().text();
        EXPECT_EQ(pcm->channels, c.channels);
        EXPECT_EQ(pcm->rate, 22050u);
        ASSERT_EQ(pcm->frames(), left.size()) << what;
        // At 25 dB the noise amplitude is about 1/18 of the signal's.
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            EXPECT_GE(wo::snr_db(s.channels[ch], channel_of(*pcm, ch)), 25.0) << what << " channel " << ch;
    }
}

TEST(DecodeSchl, WavOfADecodedToneReadsBackWithSox) {
    if (zvk_testing::run_command("sox --version").status != 0) GTEST_SKIP() << "no sox";
    wo::XaStream s;
    s.channels = {wo::sine(440, 22050, 22050), wo::sine(440, 22050, 22050, 8000, 0.5)};
    s.version = 1;
    const auto pcm = zo::decode_schl(wo::write_xa_schl(s));
    ASSERT_TRUE(pcm);
    zvk_testing::TempDir dir;
    const auto path = dir.write("tone.wav", pcm->to_wav());
    const auto info = zvk_testing::run_command("soxi '" + path.string() + "'");
    EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Sample Rate    : 22050"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("22050 samples"), std::string::npos) << info.output;
    // The stat effect reports on stderr, hence the redirection; remix 1 keeps the first channel
    // only.
    const auto stat = zvk_testing::run_command("sox '" + path.string() + "' -n remix 1 stat 2>&1");
    const auto at = stat.output.find("Rough   frequency:");
    // Must stop the test here: npos + 18 would wrap to 17 and parse unrelated text.
    ASSERT_NE(at, std::string::npos) << stat.output;
    // The label is 18 characters long, and stod skips the blanks after it.
    const double freq = std::stod(stat.output.substr(at + 18));
    EXPECT_NEAR(freq, 440.0, 440.0 * 0.02) << stat.output;
}

TEST(DecodeSchl, HeaderCountCutsButNeverPads) {
    wo::XaStream s;
    // 280 samples are ten whole frames, so the data adds no padding of its own. A count of 100
    // stops inside the fourth frame, and 1000 still gives 280.
    s.channels = {wo::sine(300, 22050, 280)};
    const auto full = *zo::decode_schl(wo::write_xa_schl(s));
    s.header_samples = 100;
    const auto cut = *zo::decode_schl(wo::write_xa_schl(s));
    EXPECT_EQ(cut.frames(), 100u);
    EXPECT_EQ(cut.samples, Samples(full.samples.begin(), full.samples.begin() + 100));
    s.header_samples = 1000;
    EXPECT_EQ(zo::decode_schl(wo::write_xa_schl(s))->samples, full.samples);
    s.header_samples.reset();
    s.no_count = true;
    EXPECT_EQ(zo::decode_schl(wo::write_xa_schl(s))->samples, full.samples);
}

TEST(DecodeSchl, ChannelsOfDifferentLengthsGiveTheShorter) {
    // The frame count decides the length: the third sample of the first channel is dropped here,
    // and the next call fills with 0 instead.
    EXPECT_EQ(zo::interleave({{1, 2, 3}, {4, 5}}, 2), (Samples{1, 4, 2, 5}));
    EXPECT_EQ(zo::interleave({{1, 2, 3}, {4}}, 3), (Samples{1, 4, 2, 0, 3, 0}));
    // Stereo blocks decoded as one channel leave the right empty: no frames.
    wo::XaStream s;
    s.kind = wo::Xa::StereoBlock;
    s.channels = {wo::sine(300, 22050, 56), wo::sine(300, 22050, 56)};
    auto bytes = wo::write_xa_schl(s);
    const auto pcm = zo::decode_schl(bytes);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->frames(), 56u);
    // A block whose count is 0 decodes nothing for any channel.
    wo::XaStream t;
    t.version = 1;
    t.block_samples = 28;
    t.channels = {wo::sine(300, 22050, 56), wo::sine(300, 22050, 56)};
    auto two = wo::write_xa_schl(t);
    // Steps back over the 8-byte closing chunk and the last data chunk: 8 bytes of chunk header, 4
    // of count, two 4-byte offsets, and 4 + 15 bytes for each channel's single frame.
    const std::size_t second = two.size() - 8 - (8 + 4 + 8 + 2 * (4 + 15));
    // The count follows the chunk header. It is 28, so clearing its low byte makes it 0, and only
    // the first block's 28 frames remain.
    two[second + 8] = 0;
    const auto shorter = zo::decode_schl(two);
    ASSERT_TRUE(shorter) << shorter.error().text();
    EXPECT_EQ(shorter->frames(), 28u);
}

TEST(DecodeSchl, RawType2FramesReloadTheHistory) {
    // 0xEE marks a raw frame. Two big-endian history values and 28 big-endian samples follow, 1 +
    // 4 + 56 = 61 bytes; sample j is j * 256 + 16.
    Bytes frame{0xEE, 0x01, 0x00, 0xFF, 0xFF};  // s1 256, s2 -1
    for (int j = 0; j < 28; ++j) {
        frame.push_back(static_cast<std::uint8_t>(j));
        frame.push_back(0x10);
    }
    zo::History h;
    Samples out;
    // Only three samples are wanted, yet the history comes from the frame's own fields and not
    // from the last sample, 0x0210.
    ASSERT_TRUE(zo::xa_v2_mono(frame, 0, 3, h, out));
    EXPECT_EQ(out, (Samples{0x0010, 0x0110, 0x0210}));
    EXPECT_EQ(h.s1, 256);
    EXPECT_EQ(h.s2, -1);
    // A frame must be present in full even when few of its samples are wanted.
    EXPECT_EQ(error_of(zo::xa_v2_mono(Bytes(frame.begin(), frame.end() - 1), 0, 3, h, out)),
              "read of 61 bytes at 0x0 past end of data");
    EXPECT_EQ(error_of(zo::xa_v2_mono(Bytes(14, 0), 0, 3, h, out)), "read of 15 bytes at 0x0 past end of data");
    // Sample 29 needs a second frame, whose marker byte is read first, at offset 15, before its
    // size is known.
    EXPECT_EQ(error_of(zo::xa_v2_mono(Bytes(15, 0), 0, 29, h, out)), "read of 1 bytes at 0xf past end of data");
}

// Without the closing chunk nothing follows a short payload; otherwise those 8 bytes could satisfy
// a read past its end.
Bytes schl_with(const Bytes& pt, const std::vector<wa::Chunk>& chunks, bool close = true) {
    return wa::write_schl(pt, chunks, close);
}

TEST(DecodeSchl, Errors) {
    const auto pt = wa::Pt{}.bytes();
    Bytes huge_count{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    auto small_block = schl_with(pt, {{"SCDl", Bytes(8, 0)}});
    // The stream header takes 13 bytes, so this is the low byte of the first data chunk's size. A
    // size of 4 is less than the chunk's own 8-byte header.
    small_block[13 + 4] = 4;
    const auto versioned = wa::Pt{}.tag(0x80, 1).tag(0x82, 2).bytes();
    const auto stereo = wa::Pt{}.tag(0x83, 7).tag(0x82, 2).bytes();
    // In the versioned cases the payload starts at 0x1b, and a channel's frames at 0x1b + 12 + its
    // offset + 4. Offset 0 gives 0x2b; offset 0xFFFFFFF0 gives 0x10000001b, which 32-bit
    // arithmetic would turn into 0x1b, inside the buffer. A stereo block with count 0 is valid,
    // and one with count 1 needs a 30-byte frame at 0x1b + 12 = 0x27.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {Bytes{'S', 'C'}, "read of 4 bytes at 0x0 past end of data"},
        {Bytes{'S', 'C', 'H', 'm', 8, 0, 0, 0}, "not an SCHl stream"},
        {schl_with(wa::Pt{}.tag(0x82, 9).bytes(), {}), "9 channels"},
        {small_block, "block of size 4 at 0xd"},
        // Four billion samples claimed over a few bytes end in the truncation error.
        {schl_with(pt, {{"SCDl", huge_count}}), "read of 15 bytes at 0x25 past end of data"},
        {schl_with(pt, {{"SCDl", Bytes{1}}}, false), "read of 4 bytes at 0x15 past end of data"},
        {schl_with(versioned, {{"SCDl", Bytes{28, 0, 0, 0, 0, 0, 0, 0}}}),
         "read of 15 bytes at 0x2b past end of data"},
        // A table entry near 2^32 does not wrap back into the buffer.
        {schl_with(versioned, {{"SCDl", Bytes{28, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}}}),
         "read of 15 bytes at 0x10000001b past end of data"},
        {schl_with(stereo, {{"SCDl", Bytes{1, 0, 0}}}, false), "read of 4 bytes at 0x1b past end of data"},
        {schl_with(stereo, {{"SCDl", Bytes{1, 0, 0, 0, 0}}}, false), "read of 8 bytes at 0x1f past end of data"},
        {schl_with(stereo, {{"SCDl", Bytes(12, 0)}}), "ok"},
        {schl_with(stereo, {{"SCDl", Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}),
         "read of 30 bytes at 0x27 past end of data"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(zo::decode_schl(bytes)), text);
}

TEST(DecodeBnk, SlotsEmptySlotsAndErrors) {
    wo::BankSound a{{wo::sine(500, 22050, 100)}, 22050, wo::Xa::Type1, {}, {}, false};
    wo::BankSound b{{wo::sine(700, 11025, 60), wo::sine(700, 11025, 60, 5000)}, 11025, wo::Xa::Type2, {}, {}, false};
    const auto bank = zo::decode_bnk(wo::write_bnk({a, std::nullopt, b}));
    ASSERT_TRUE(bank) << bank.error().text();
    ASSERT_EQ(bank->size(), 3u);
    // Both slots are dereferenced below, so an empty one has to end the test.
    ASSERT_TRUE((*bank)[0] && (*bank)[2]);
    EXPECT_FALSE((*bank)[1]);
    EXPECT_EQ((*bank)[0]->frames(), 100u);
    EXPECT_GE(wo::snr_db(a.channels[0], (*bank)[0]->samples), 25.0);
    EXPECT_EQ((*bank)[2]->channels, 2u);
    EXPECT_EQ((*bank)[2]->rate, 11025u);
    EXPECT_GE(wo::snr_db(b.channels[1], channel_of(*(*bank)[2], 1)), 25.0);

    // Each copy from here on departs from a good sound or bank in one respect. One bad sound fails
    // the whole bank, even after a good slot 0.
    auto vocelle = a;
    vocelle.extra_tags = {{0xA0, 4}};
    auto stereo = b;
    stereo.extra_tags = {{0x83, 7}};
    auto no_offset = b;
    no_offset.omit_offset = 1;
    auto no_count = a;
    no_count.no_count = true;
    auto v3 = wo::write_bnk({a}, 3);
    auto big_slot = wo::write_bnk({a});
    // The slot table starts at byte 20 and an offset counts from its own slot: 0x14 + 0xFFFFFFF8 =
    // 0x10000000C. The error names the address 8 bytes earlier, 0x100000004.
    big_slot[20] = 0xF8;  // slot offset near 2^32
    big_slot[21] = big_slot[22] = big_slot[23] = 0xFF;
    auto short_data = wo::write_bnk({a});
    // Cuts the last byte of the final 15-byte frame, so the failing read starts 15 bytes before
    // the original end.
    short_data.resize(short_data.size() - 1);
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {wo::write_bnk({a, vocelle}), "Vocelle bank sounds are not supported"},
        {wo::write_bnk({stereo}), "stereo Ovra-XA bank sounds are not supported"},
        {wo::write_bnk({a, no_offset}), "bank sound 1 has no offset for channel 1"},
        {wo::write_bnk({no_count}), "bank sound 0 has no sample count"},
        {v3, "BNKl version 3 not supported"},
        {Bytes{'B', 'N', 'K'}, "read of 4 bytes at 0x0 past end of data"},
        {Bytes{'B', 'N', 'K', 'L'}, "not a little-endian BNKl bank"},
        {Bytes{'B', 'N', 'K', 'l'}, "read of 1 bytes at 0x4 past end of data"},
        {Bytes{'B', 'N', 'K', 'l', 4, 0, 1}, "read of 2 bytes at 0x6 past end of data"},
        {Bytes{'B', 'N', 'K', 'l', 4, 0, 1, 0}, "read of 4 bytes at 0x14 past end of data"},
        {big_slot, "SCHl at 0x100000004 has no PT header"},
        {short_data, fmt::format("read of 15 bytes at {:#x} past end of data", short_data.size() + 1 - 15)},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(error_of(zo::decode_bnk(bytes)), text);
}

}  // namespace
