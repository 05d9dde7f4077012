#pragma once
// Old movies (.tgq) for tests: a picture encoder (forward transform,
// quantisation, DC differentials, run/level and escape codes) that also
// returns what a decoder must give back, and the chunk stream around the
// pictures. Every field can be set by hand to make broken files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_testing::tqi {

// Y is width x height; U and V are (width/2) x (height/2).
struct Planes {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> y, u, v;
};

// Gradients, hard-edged bars and a colour disc; the seed shifts them.
Planes test_planes(std::size_t width, std::size_t height, unsigned seed = 0);
// Every 8x8 block of every plane one flat value, changing block to block.
Planes flat_blocks(std::size_t width, std::size_t height);

// How a coefficient is coded: `Auto` takes the table's code when (run, |level|)
// has one, else the 8-bit escape, else the extended one.
enum class Form { Auto, Escape8, EscapeLong };

struct Coef {
    int run = 0;    // 0 to 63
    int level = 0;  // -256 to 255; the table's codes only for 1 to 40
    Form form = Form::Auto;
};

struct BlockCode {
    int dc_diff = 0;  // -255 to 255
    std::vector<Coef> coefs;
    // '0'/'1' text written in place of the DC size code and differential,
    // or in place of the end of block, when not empty.
    std::string raw_dc;
    std::string raw_end;
};

// Bits packed into 32-bit little-endian words, each filled from its top bit.
class BitWriter {
public:
    void put(std::uint32_t value, unsigned n);  // n from 0 to 32, top bit first
    void put_text(std::string_view bits);       // '0' and '1'
    std::size_t bits() const { return bits_; }
    // The whole words; the last one padded with 0 bits.
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<std::uint32_t> words_;
    std::size_t bits_ = 0;
};

struct PictureOptions {
    std::size_t drop_words = 0;  // whole words cut off the end of the bitstream
    std::size_t tail_bytes = 0;  // 1 to 3 stray bytes after the last word
};

// The bitstream of the blocks, six per macroblock in the decoder's order.
void write_block(BitWriter& out, const BlockCode& block, bool chroma);

// A picture: header (width, height, quantiser, 3 unread bytes) and the
// bitstream of `blocks` (any number; a decoder wants 6 per macroblock).
std::vector<std::uint8_t> picture(std::uint16_t width, std::uint16_t height, std::uint8_t quantiser,
                                  const std::vector<BlockCode>& blocks, const PictureOptions& options = {});

struct EncodeOptions {
    std::uint8_t quantiser = 60;
    // Every coefficient through an escape, alternating the 8-bit and the
    // extended forms (the extended for levels the 8-bit form cannot hold).
    bool escapes = false;
    PictureOptions picture;
};

struct Encoded {
    std::vector<std::uint8_t> bytes;  // the picture
    std::vector<BlockCode> blocks;
    Planes reconstruction;  // the planes its quantised coefficients give back
};

// `source` sides must be non-zero multiples of 16.
Encoded encode(const Planes& source, const EncodeOptions& options = {});

// A chunk as written: the size field is the whole chunk's length unless set.
struct Chunk {
    std::string tag;
    std::vector<std::uint8_t> payload;
    std::optional<std::uint32_t> size;
};

Chunk header_chunk();  // "SCHl"
Chunk picture_chunk(std::vector<std::uint8_t> picture);  // "pIQT"
Chunk sound_chunk();   // "SCDl", stepped over by the picture reader
Chunk end_chunk();     // "SCEl"

std::vector<std::uint8_t> write_chunks(const std::vector<Chunk>& chunks);
// A movie with its own sound: a quiet tone exactly as long as the pictures
// at 25 a second, laid out as `movie_with_sound` lays it.
std::vector<std::uint8_t> movie(const std::vector<std::vector<std::uint8_t>>& pictures);
// The chunks of a sound stream (an SCHl stream of the audio writers: its
// header chunk, data chunks and end chunk) with a picture chunk after the
// header and after each chunk that follows it; pictures left over go
// before the end.
std::vector<std::uint8_t> movie_with_sound(const std::vector<std::vector<std::uint8_t>>& pictures,
                                           const std::vector<std::uint8_t>& stream);

}  // namespace zvk_testing::tqi
