#include "zvk_video/avc.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using zvk_video::avc::read_config;
using zvk_video::avc::to_annex_b;

// version, profile, compatibility, level, length size - 1 (with the reserved
// bits set), then the sets.
Bytes record(std::uint8_t length_byte, std::uint8_t sps_count, const Bytes& sets) {
    // Sized once and copied into: g++ 12 at -O3 takes an insert of no sets
    // after the header for a copy past its end.
    Bytes r(6 + sets.size());
    const std::uint8_t header[] = {1, 0x4d, 0x40, 0x1e, length_byte, static_cast<std::uint8_t>(0xe0 | sps_count)};
    std::copy(std::begin(header), std::end(header), r.begin());
    std::copy(sets.begin(), sets.end(), r.begin() + 6);
    return r;
}

TEST(Avcc, ParameterSetsBecomeStartCodedSetup) {
    const Bytes r = record(0xff, 2, {0, 2, 0x67, 0xaa, 0, 1, 0x67, 1, 0, 3, 0x68, 0xbb, 0xcc});
    const auto c = read_config(r);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->nal_length_size, 4u);
    EXPECT_EQ(c->setup, (Bytes{0, 0, 0, 1, 0x67, 0xaa, 0, 0, 0, 1, 0x67, 0, 0, 0, 1, 0x68, 0xbb, 0xcc}));
    for (std::uint8_t low = 0; low < 4; ++low) {
        const auto d = read_config(record(static_cast<std::uint8_t>(0xfc | low), 0, {0}));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->nal_length_size, low + 1u);
        EXPECT_TRUE(d->setup.empty());
    }
}

// Baseline, or any profile whose stream keeps the baseline's constraints
// (constraint_set0, the top bit of the compatibility byte).
TEST(Avcc, ProfileAndWhetherTheDecoderShowsIt) {
    struct Case {
        std::uint8_t profile, compatibility;
        bool decodable;
        const char* name;
    };
    const Case cases[] = {{66, 0xc0, true, "baseline"}, {66, 0, true, "baseline"}, {77, 0x40, false, "main"},
                          {77, 0x80, true, "main"},     {100, 0, false, "high"},  {9, 0, false, "profile 9"}};
    for (const Case& c : cases) {
        const Bytes r = {1, c.profile, c.compatibility, 0x1e, 0xff, 0xe0, 0};
        const auto d = read_config(r);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->profile, c.profile);
        EXPECT_EQ(zvk_video::avc::decodable(*d), c.decodable) << int{c.profile};
        EXPECT_EQ(zvk_video::avc::profile_name(c.profile), c.name);
    }
}

TEST(Avcc, RecordsThatRunPastTheirEndAreBad) {
    const Bytes cases[] = {
        {1, 0x4d, 0x40, 0x1e, 0xff},                 // exactly 5 bytes
        record(0xff, 1, {0, 3, 0x67, 0xaa}),        // a set longer than what is left
        record(0xff, 1, {0}),                       // a set without its whole length
        record(0xff, 1, {0, 1, 0x67}),              // no picture set count
        record(0xff, 1, {0, 1, 0x67, 2, 0, 1, 0x68}),  // a second picture set missing
        record(0xff, 0, {}),                        // no picture set count at all
    };
    for (const Bytes& r : cases) {
        const auto c = read_config(r);
        ASSERT_FALSE(c) << r.size();
        EXPECT_EQ(c.error(), "bad avcC");
    }
}

TEST(AnnexB, LengthPrefixedUnitsOfEverySize) {
    for (unsigned size = 1; size <= 4; ++size) {
        Bytes packet;
        const auto unit = [&](const Bytes& bytes, std::size_t claimed) {
            for (unsigned i = size; i-- > 0;) packet.push_back(static_cast<std::uint8_t>(claimed >> (8 * i)));
            packet.insert(packet.end(), bytes.begin(), bytes.end());
        };
        unit({0x65, 1, 2}, 3);
        unit({}, 0);
        unit({0x41}, 1);
        Bytes out(100, 9);
        const auto storage = out.data();
        to_annex_b(packet, size, out);
        EXPECT_EQ(out, (Bytes{0, 0, 0, 1, 0x65, 1, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0x41})) << size;
        EXPECT_EQ(out.data(), storage) << "the buffer is reused";
        // A unit claiming more than is left ends the packet; so do a few
        // bytes too short for a length.
        const Bytes whole = packet;
        unit({0x41, 5}, 7);
        to_annex_b(packet, size, out);
        EXPECT_EQ(out.size(), 16u) << size;
        packet = whole;
        packet.insert(packet.end(), size - 1, 0);
        to_annex_b(packet, size, out);
        EXPECT_EQ(out.size(), 16u) << size;
    }
}

}  // namespace
