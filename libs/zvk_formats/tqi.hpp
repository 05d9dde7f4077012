#pragma once
// Old movies (.tgq): a chain of chunks whose "pIQT" chunks each hold one
// intra-coded picture of 8x8 DCT blocks, and the decoder of those pictures
// into Y, U and V planes (4:2:0) with their conversion to RGBA.
//
// Threads: `decode`, `Frame::to_rgba` and every read of a `Movie` may run on
// any thread at once. The decoder's code and transform tables are built once,
// on the first decode of the process, and only read afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::tqi {

using util::Result;

struct Frame {
    std::vector<std::uint8_t> y;  // width x height
    std::vector<std::uint8_t> u;  // blue difference, (width/2) x (height/2)
    std::vector<std::uint8_t> v;  // red difference, (width/2) x (height/2)
    std::size_t width = 0;
    std::size_t height = 0;

    // width x height x 4 bytes, rows from the top; each chroma sample serves
    // its 2x2 pixels.
    std::vector<std::uint8_t> to_rgba() const;
};

// A decoded picture and the number of bitstream bits read for it.
using FrameAndBits = std::pair<Frame, std::size_t>;

// Decodes one picture (its 8 header bytes, then the bitstream). The planes
// grow a macroblock row at a time as the rows decode, so a header that
// announces a huge picture over a few bytes fails before it takes the memory.
Result<FrameAndBits> decode(std::span<const std::uint8_t> picture);

// Where one picture's payload lies in the movie file.
struct PictureRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const PictureRange&) const = default;
};

struct Movie {
    using Buffer = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Set when the movie keeps the file's shared buffer; empty when it
    // borrows bytes the caller keeps alive.
    Buffer kept;
    std::span<const std::uint8_t> data;  // the whole file
    std::vector<PictureRange> pictures;   // file order
    std::uint16_t width = 0;              // of the first picture
    std::uint16_t height = 0;

    // Keeps `buffer` (bytes start..end of it are the file) for the movie's
    // lifetime; copies of the movie share it.
    static Result<Movie> parse(Buffer buffer, std::size_t start, std::size_t end);
    // Borrows `file`, which must outlive the movie.
    static Result<Movie> parse(std::span<const std::uint8_t> file);

    // Picture n (from 0, file order).
    Result<FrameAndBits> frame_and_bits(std::size_t n) const;
};

// The bit reader: whole 32-bit little-endian words, each from its top bit;
// every bit at or past the end of the last whole word reads as 0.
struct Bits {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;  // bytes, a multiple of 4
    std::size_t pos = 0;    // in bits from the first bit of the stream

    // The next n bits (1 to 32), first bit highest; the position stays.
    std::uint32_t peek(unsigned n) const {
        const std::size_t w = pos / 32;
        const std::uint64_t window = (static_cast<std::uint64_t>(word(w)) << 32 | word(w + 1)) << (pos % 32);
        return static_cast<std::uint32_t>(window >> (64 - n));
    }

private:
    std::uint32_t word(std::size_t i) const {
        return i < count / 4 ? util::le32(bytes + 4 * i) : 0;
    }
};

// One entry of the AC lookup table, indexed by the next 16 bits.
struct Ac {
    enum Kind : std::uint8_t { Invalid = 0, EndOfBlock = 1, Escape = 2, RunLevel = 3 };
    std::uint8_t kind = Invalid;
    std::uint8_t run = 0;     // RunLevel
    std::uint8_t level = 0;   // RunLevel
    std::uint8_t length = 0;  // of the code, every kind but Invalid
};

// A run/level code of the MPEG-1 dct_coeff_next table, as '0'/'1' text.
struct RunLevelCode {
    const char* bits;
    std::uint8_t run;
    std::uint8_t level;
};

// The shared, read-only tables (built on first use).
std::span<const RunLevelCode> run_level_codes();  // the 111 codes
std::span<const Ac> ac_table();                   // 65536 entries
std::span<const std::uint8_t> zigzag();           // 64 raster indices
const double (&basis())[8][8];                    // basis[frequency][sample]
std::span<const std::uint8_t> default_intra_matrix();  // 64, row-major

// The dequantisation matrix of a quantiser.
std::array<std::int32_t, 64> quant_matrix(std::uint8_t quantiser);

}  // namespace zvk_formats::tqi
