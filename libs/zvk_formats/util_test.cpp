/*
 * Exercises the cursor, the string readers, the float arrays and the line splitter on small
 * literal inputs. The cases sit mostly at boundaries, and they pin down exact error values and the
 * cursor position as well as results.
 */
#include "zvk_formats/util.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zvk_formats::util::Error;
using zvk_formats::util::Reader;
using Bytes = std::vector<std::uint8_t>;

TEST(Reader, FixedWidthReadsAreLittleEndianAndChecked) {
    const Bytes data{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3f};
    Reader r(data);
    EXPECT_EQ(*r.u8(), 0x01);
    EXPECT_EQ(*r.u16(), 0x1234);
    EXPECT_EQ(*r.u32(), 0x12345678u);
    EXPECT_EQ(r.pos, 7u);
    // Bytes 00 00 80 3f load as 0x3f800000, the IEEE 754 pattern of 1.0.
    EXPECT_EQ(*r.f32(), 1.0f);
    EXPECT_EQ(r.pos, 11u);

    // Starts at 8 of 11, so three bytes remain for a four-byte read.
    Reader tail(data, data.size() - 3);
    auto e = tail.u32();
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), Error::truncated(8, 4));
    EXPECT_EQ(e.error().text(), "read of 4 bytes at 0x8 past end of data");
    EXPECT_EQ(tail.pos, 8u);

    Reader beyond(data, 100);
    EXPECT_EQ(beyond.u8().error(), Error::truncated(100, 1));
}

TEST(Reader, Strings) {
    const Bytes data{'a', 0xE9, 0, 0, 1, 'x', 0, 'z'};
    Reader r(data);
    EXPECT_EQ(*r.cstr(), "a\xC3\xA9");
    EXPECT_EQ(r.pos, 3u);
    EXPECT_EQ(*r.cstr(), "");  // a zero byte: the empty text
    EXPECT_EQ(r.pos, 4u);
    EXPECT_EQ(*r.opt_str(), std::optional<std::string>("x"));
    EXPECT_EQ(r.pos, 7u);
    // The last byte, 'z', has no zero after it.
    EXPECT_EQ(r.cstr().error().text(), "unterminated string at 0x7");

    const Bytes absent{0, 'q'};
    Reader none(absent);
    EXPECT_EQ(*none.opt_str(), std::nullopt);
    EXPECT_EQ(none.pos, 1u);

    Reader at_end(data, data.size());
    EXPECT_EQ(at_end.cstr().error().text(), "unterminated string at 0x8");
    EXPECT_EQ(at_end.opt_str().error(), Error::truncated(8, 1));
    // One past the end is a truncated read, whereas exactly at the end is an unterminated string.
    Reader past(data, data.size() + 1);
    EXPECT_EQ(past.cstr().error(), Error::truncated(9, 1));

    EXPECT_EQ(*zvk_formats::util::cstr_at(data, 5), "x");
    EXPECT_EQ(zvk_formats::util::cstr_at(data, 9).error(), Error::truncated(9, 1));
}

TEST(F32s, ReportsTheFirstFloatThatDoesNotFit) {
    // Fifteen floats fill bytes 4 to 63, so the sixteenth would start at 64, the end of the data.
    const Bytes sixty(4 + 60, 0);
    EXPECT_EQ(zvk_formats::util::f32s<16>(sixty, 4).error(), Error::truncated(4 + 60, 4));
    // With one byte fewer, the fifteenth float, at 4 + 56 = 60, has just three bytes.
    const Bytes fifty_nine(4 + 59, 0);
    EXPECT_EQ(zvk_formats::util::f32s<16>(fifty_nine, 4).error(), Error::truncated(4 + 56, 4));
    const Bytes enough(64, 0);
    EXPECT_TRUE(zvk_formats::util::f32s<16>(enough, 0));
    // The offset itself is already past the data, so the first float fails before any address
    // wraps.
    EXPECT_EQ(zvk_formats::util::f32s<8>(enough, SIZE_MAX - 1).error(), Error::truncated(SIZE_MAX - 1, 4));
}

TEST(SplitLines, EveryTerminator) {
    using zvk_formats::util::split_lines;
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), Lines{});
    EXPECT_EQ(split_lines("a\r\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(split_lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(split_lines("\n"), (Lines{""}));
    EXPECT_EQ(split_lines("a\rb"), (Lines{"a", "b"}));
    EXPECT_EQ(split_lines("a\r\rb"), (Lines{"a", "", "b"}));
    // The literals are split because a hex escape runs on through hex digits: "\x0bb" would be
    // read as one escape.
    EXPECT_EQ(split_lines("a\x0b" "b\x0c" "c\x1c" "d\x1d" "e\x1e" "f"), (Lines{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(split_lines("a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines("\xC3\xA9\xE2\x80\xA7"), (Lines{"\xC3\xA9\xE2\x80\xA7"}));  // U+2027 is not one
}

}  // namespace
