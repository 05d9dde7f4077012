#pragma once
// Writer of synthetic .fas animation sets for the tests: anims with keyed and
// streamed channels, morph tracks and visibility tracks, laid out in the data
// block the way the anim records point into it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::fas {

inline constexpr std::uint32_t kMagic = 0xD9CE785F;
inline constexpr std::uint32_t kKeyed = 0x86990700;
inline constexpr std::uint32_t kStreamed3 = 0x37F03F00;

// The 28-byte container shared with .btf: seven header words (size words
// filled in), then the data block, then the table.
std::vector<std::uint8_t> container(std::array<std::uint32_t, 5> words, std::span<const std::uint8_t> data,
                                    std::span<const std::uint8_t> table);

struct KeyedChannel {
    std::uint8_t bone = 0;
    std::vector<std::array<std::int16_t, 3>> keys;
    std::vector<std::uint16_t> times;  // one per key
    bool wide_times = false;           // 16-bit times
};

struct StreamedChannel {
    std::uint8_t bone = 0;
    std::uint16_t channel = 0;  // 0: constant
    std::array<float, 3> constant{};
};

struct Codec {
    std::uint32_t tag = kKeyed;
    std::vector<KeyedChannel> keyed;        // written when tag is kKeyed
    std::vector<StreamedChannel> streamed;  // written for any other tag
};

struct MorphTrack {
    std::uint16_t target = 0;
    std::vector<std::uint8_t> values;
    std::vector<std::uint16_t> times;  // 8-bit when the anim ends below 256
    std::uint16_t streamed_channel = 0;  // written as the key count of streamed anims
};

struct MorphGroup {
    std::uint16_t group = 0;
    std::vector<MorphTrack> tracks;
};

struct Vis {
    std::uint16_t bone = 0;
    std::vector<std::uint16_t> frames;
};

struct Mask {
    std::uint32_t bits = 0;
    std::vector<std::uint32_t> words;
    std::uint32_t aux = 0;
};

struct Anim {
    std::optional<std::string> name;
    std::uint32_t first_frame = 0;
    std::uint32_t end_frame = 10;
    float fps = 24;
    std::vector<std::optional<Mask>> masks;  // padded with absent masks to 5 or 6
    std::uint32_t event_count = 0;
    bool streamed_morphs = false;
    std::vector<MorphGroup> morphs;
    std::optional<std::uint32_t> aux_value;
    std::array<Codec, 3> codecs;
    std::array<std::pair<float, float>, 3> quant{{{0, 0.001f}, {0, 0.01f}, {0, 0.01f}}};
    std::vector<Vis> vis;
    std::array<float, 6> bounds{};
    std::optional<std::pair<std::uint32_t, std::uint32_t>> aux_pair;
};

struct Set {
    std::uint32_t version = 12;
    std::optional<std::string> name;
    std::vector<Anim> anims;
    std::array<std::uint32_t, 3> trailer{};
    std::array<std::uint32_t, 3> header_words{};
    std::uint32_t magic = kMagic;
    std::uint8_t extra_name_byte = 0;  // version 3 on; not 0 is refused
    std::vector<std::uint8_t> table_tail;  // bytes after the trailer
};

std::vector<std::uint8_t> write(const Set& set);

}  // namespace zvk_testing::fas
