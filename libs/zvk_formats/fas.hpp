#pragma once
// Reader of the old animation sets (.fas) and their streamed sets (.sfa).
// `Fas::parse` reads the header and anim table and keeps a view of the data
// block; channels, morph tracks and visibility tracks of one anim are decoded
// on demand. Both `Fas` and `Sfa` borrow the file bytes, which must outlive
// them; decoded tracks own their data.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zvk_formats/budget.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::fas {

using util::Result;

inline constexpr std::uint32_t kMagic = 0xD9CE785F;
inline constexpr std::uint32_t kCodecKeyed = 0x86990700;
inline constexpr std::uint32_t kCodecStreamed3 = 0x37F03F00;

struct BitSet {
    std::uint32_t bits = 0;  // meaningful bits, one per bone index
    std::uint32_t aux = 0;
    std::vector<std::uint32_t> words;  // bit i is bit i % 32 of word i / 32
};

struct CodecArray {
    std::uint32_t tag = 0;
    std::uint16_t stride = 0;
    std::uint32_t count = 0;
    std::uint32_t bones_offset = 0;    // present when count != 0
    std::uint32_t records_offset = 0;  // present when count != 0
};

// (offset into the data block, number of entries)
using Table = std::pair<std::uint32_t, std::uint32_t>;

struct Anim {
    std::optional<std::string> name;
    std::uint32_t first_frame = 0;
    std::uint32_t end_frame = 0;
    float fps = 0;
    std::vector<std::optional<BitSet>> masks;  // five, or six from version 9
    bool streamed_morphs = false;
    std::optional<Table> morphs;
    std::optional<std::uint32_t> aux_value;
    std::vector<CodecArray> codecs;                // kinds 0, 1, 2; none in version 0
    std::vector<std::pair<float, float>> quant;    // .second is the step of a kind
    std::optional<Table> vis;
    std::optional<std::array<float, 6>> bounds;    // minimum x, y, z, maximum x, y, z
    std::optional<std::pair<std::uint32_t, std::uint32_t>> aux_pair;
};

struct Channel {
    std::vector<std::array<double, 3>> keys;
    std::vector<std::uint32_t> times;  // one frame per key, ascending
    std::uint8_t bone = 0;

    // Linear between keys; past the last key it runs back to the first key at
    // `end_frame`. A channel without keys gives zeros (callers skip those).
    std::array<double, 3> sample(double t, std::uint32_t end_frame) const;
};

struct MorphTrack {
    std::vector<std::uint8_t> values;
    std::vector<std::uint16_t> times;
    std::optional<std::vector<float>> dense;  // one weight per frame, streamed tracks only
    std::uint16_t group = 0;   // the skeleton bone that carries the targets
    std::uint16_t target = 0;
    bool wide = false;  // 16-bit key times

    std::optional<float> sample(float t) const;
};

struct VisTrack {
    std::uint16_t bone = 0;
    std::vector<std::uint16_t> frames;  // where visibility flips, starting visible
};

struct Sfa {
    std::vector<std::uint16_t> offsets;  // streamed channel k is entry k - 1
    std::span<const std::uint8_t> data;
    std::uint16_t frames = 0;
    std::uint16_t data_start = 0;
    std::uint16_t stride = 0;

    static Result<Sfa> parse(std::span<const std::uint8_t> bytes);
    // The `frames` samples of streamed channel k (1-based).
    Result<std::vector<std::array<double, 3>>> frames_of(std::uint16_t k) const;
};

struct Fas {
    std::vector<Anim> anims;
    std::optional<std::string> name;
    std::optional<std::array<std::uint32_t, 3>> trailer;
    std::span<const std::uint8_t> data;  // the data block
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t table_size = 0;
    std::uint32_t data_size = 0;
    std::array<std::uint32_t, 3> header_words{};  // the words at 4, 8 and 16

    static Result<Fas> parse(std::span<const std::uint8_t> bytes);
    // One anim record at the reader's cursor.
    static Result<Anim> read_anim(util::Reader& table, std::uint32_t version);

    // Every channel of kind 0 (rotation), 1 (translation) or 2 (scale).
    Result<std::vector<Channel>> channels(const Anim& anim, std::size_t kind, const Sfa* streamed) const;
    Result<std::vector<MorphTrack>> morph_tracks(const Anim& anim, const Sfa* streamed) const;
    Result<std::vector<VisTrack>> vis_tracks(const Anim& anim) const;

    // What decoding may read from this set's data block and `streamed`. The
    // three decoders above take a fresh one per call; the overloads below
    // spend from the caller's, so that anims and channels sharing one record
    // or key array cannot expand a set without bound.
    util::Budget decode_budget(const Sfa* streamed) const;
    Result<std::vector<Channel>> channels(const Anim& anim, std::size_t kind, const Sfa* streamed,
                                          util::Budget& budget) const;
    Result<std::vector<MorphTrack>> morph_tracks(const Anim& anim, const Sfa* streamed, util::Budget& budget) const;
    Result<std::vector<VisTrack>> vis_tracks(const Anim& anim, util::Budget& budget) const;
};

// The largest `bits` of any present mask of any anim; 0 without masks.
std::uint32_t widest_mask(const Fas& set);

}  // namespace zvk_formats::fas
