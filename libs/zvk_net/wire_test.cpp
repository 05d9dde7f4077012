/*
 * Checks the datagram format from both sides: encode followed by decode must give the message
 * back, encoded sizes and byte positions are held to fixed numbers, and datagrams built or damaged
 * by hand must decode or fail with an exact DecodeError. header, with and sample_frames make the
 * inputs. Offsets such as 17 + 3 * 36 depend on the layout put_payload writes for Frames, so a
 * change there moves them.
 */
#include "zvk_net/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvk_net::wire {
namespace {

// Builds the 11 header bytes without calling encode, so that versions and kinds encode would not
// write can be tried.
Bytes header(std::uint16_t version, std::uint8_t kind, std::uint32_t value = 7) {
    Bytes b = {'Z', 'V', 'K', 'N', static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), kind};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return b;
}

Bytes with(Bytes b, std::initializer_list<std::uint8_t> more) {
    b.insert(b.end(), more);
    return b;
}

Frames sample_frames(bool checksum, bool echo) {
    Frames f;
    f.first = 70000;
    f.frame_len = 36;
    // 7 is odd, so the 108 values all differ modulo 256, and a byte dropped or moved on the way
    // breaks the comparison.
    for (int i = 0; i < 3 * 36; ++i) f.frames.push_back(static_cast<std::uint8_t>(i * 7));
    f.ack = 69998;
    f.ran = 69990;
    if (checksum) f.checksum = TickChecksum{69989, 0x0123456789abcdefull};
    f.stamp = 0xfffffff0;
    if (echo) f.echo = Echo{12345, 65535};
    return f;
}

TEST(Wire, EveryKindRoundTrips) {
    std::vector<Message> messages = {
        Hello{"0.1.4/1", 0xdeadbeef, {1, 2, 3}},
        Welcome{{0, 255, 9}},
        Loaded{0xfedcba9876543210ull},
        Ping{1},
        Pong{0xffffffff},
        Start{255},
        Bye{"the host plays version é, you ü"},
        Query{42},
        About{"0.1.4/1", {7, 8}, 99},
        Frames{},
    };
    for (bool c : {false, true})
        for (bool e : {false, true}) messages.push_back(sample_frames(c, e));
    // With a length of 0 nothing of frames is written, so they have to be cleared or the decoded
    // message would not compare equal.
    Frames empty_len = sample_frames(true, false);
    empty_len.frame_len = 0;
    empty_len.frames.clear();
    messages.push_back(empty_len);

    for (const auto& m : messages) {
        const Bytes bytes = encode(0x89abcdef, m);
        // Byte 6 follows 4 bytes of magic and 2 of version.
        ASSERT_EQ(bytes[6], kind_of(m));
        const auto back = decode(bytes);
        ASSERT_TRUE(back) << "kind " << int(kind_of(m)) << ": " << back.error().text();
        EXPECT_EQ(back->value, 0x89abcdefu);
        EXPECT_EQ(back->message, m) << "kind " << int(kind_of(m));
    }
}

TEST(Wire, SizesOfTheFixedKindsAndOfFrames) {
    EXPECT_EQ(encode(1, Loaded{5}).size(), 19u);
    EXPECT_EQ(encode(1, Ping{5}).size(), 15u);
    EXPECT_EQ(encode(1, Pong{5}).size(), 15u);
    EXPECT_EQ(encode(1, Query{5}).size(), 15u);
    EXPECT_EQ(encode(1, Start{5}).size(), 12u);
    // The header's 11, then 4 + 1 + 1 up to the frames and 4 + 4 + 1 + 4 + 1 for ack, ran,
    // checksum flag, stamp and echo flag make 31. A checksum adds 12 and an echo 6.
    EXPECT_EQ(encode(1, sample_frames(false, false)).size(), 31u + 3 * 36);
    EXPECT_EQ(encode(1, sample_frames(true, true)).size(), 49u + 3 * 36);
    EXPECT_EQ(encode(1, sample_frames(true, false)).size(), 43u + 3 * 36);
    EXPECT_EQ(encode(1, sample_frames(false, true)).size(), 37u + 3 * 36);
}

TEST(Wire, LongTextsAreCutTo65535Bytes) {
    const std::string long_text(70000, 'x');
    const Bytes bytes = encode(0, Bye{long_text});
    ASSERT_EQ(bytes.size(), 11u + 2 + 65535);
    // The count sits right after the header, low byte first.
    EXPECT_EQ(bytes[11] | bytes[12] << 8, 65535);
    const auto back = decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<Bye>(back->message).reason, long_text.substr(0, 65535));

    const Bytes welcome = encode(0, Welcome{Bytes(70000, 3)});
    EXPECT_EQ(welcome.size(), 11u + 2 + 65535);
}

TEST(Wire, DecodingCases) {
    Frames f = sample_frames(false, false);
    Bytes flag2 = encode(0, f);
    // The frames start at 17 and end before 125; ack and ran take 8 more, so the flag is byte 133.
    flag2[17 + 3 * 36 + 8] = 2;  // the checksum flag
    Bytes echo2 = encode(0, f);
    // Five bytes further on, as the checksum flag and the stamp come between.
    echo2[17 + 3 * 36 + 13] = 2;  // the echo flag
    Bytes ten = header(2, 4);
    ten.resize(10);
    Frames no_len;
    Bytes zero_len_any_count = encode(0, no_len);
    zero_len_any_count[16] = 200;  // the count
    Bytes short_frames = encode(0, f);
    // 4 frames need 144 bytes, while only 108 of frames and 14 of later fields are left, so take
    // refuses.
    short_frames[16] = 4;  // a count beyond the bytes sent

    const auto Foreign = DecodeError::foreign();
    const auto Malformed = DecodeError::malformed();
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<DecodeError> error;  // none: decodes
    };
    const std::vector<Case> cases = {
        {"3 bytes", {'Z', 'V', 'K'}, Foreign},
        {"another magic", with(Bytes{'Z', 'V', 'K', 'M'}, {2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}), Foreign},
        {"10 bytes with the magic", ten, Malformed},
        {"version 1", with(header(1, 4), {0, 0, 0, 0}), DecodeError::other_version(1)},
        {"version 3, any kind and length", with(header(3, 200), {1}), DecodeError::other_version(3)},
        {"Start of 11 bytes", header(2, 6), Malformed},
        {"Start of 12 bytes", with(header(2, 6), {3}), std::nullopt},
        {"Start of 13 bytes", with(header(2, 6), {3, 0}), Malformed},
        {"kind 0", with(header(2, 0), {0, 0, 0, 0}), Malformed},
        {"kind 11", with(header(2, 11), {0, 0, 0, 0}), Malformed},
        {"checksum flag 2", flag2, Malformed},
        {"echo flag 2", echo2, Malformed},
        {"frame length 0 with a count", zero_len_any_count, std::nullopt},
        {"frames past the end", short_frames, Malformed},
        {"Bye not UTF-8", with(header(2, 8), {2, 0, 0xc3, 0x28}), Malformed},
        {"Bye with a surrogate", with(header(2, 8), {3, 0, 0xed, 0xa0, 0x80}), Malformed},
        {"Bye count past the end", with(header(2, 8), {5, 0, 'a'}), Malformed},
        {"Hello version not UTF-8", with(header(2, 1), {1, 0, 0xff, 1, 0, 0, 0, 0, 0}), Malformed},
        {"Welcome bytes need no UTF-8", with(header(2, 2), {1, 0, 0xff}), std::nullopt},
        {"About version not UTF-8", with(header(2, 10), {1, 0, 0x80, 0, 0, 0, 0, 0, 0}), Malformed},
    };
    for (const auto& c : cases) {
        const auto got = decode(c.bytes);
        if (c.error) {
            // Has to stop the test on a surprise success, as the next line reads the error.
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error(), *c.error) << c.name;
        } else {
            EXPECT_TRUE(got) << c.name << ": " << got.error().text();
        }
    }
}

// The second string announces 3 bytes and 2 are left. By then its count has been read, up to
// position 6, so position 4 shows that the rewind happened.
TEST(Wire, ReaderStringStaysPutOnFailure) {
    const Bytes bytes = {2, 0, 'o', 'k', 3, 0, 0xe2, 0x82};
    Reader r(bytes);
    EXPECT_EQ(r.string().value(), "ok");
    EXPECT_FALSE(r.string());
    EXPECT_EQ(r.position(), 4u);
    EXPECT_EQ(r.remaining(), 4u);
}

}  // namespace
}  // namespace zvk_net::wire
