/*
 * Encodes pictures into TQI bytes and wraps them, with sound, into a chunked movie. `encode`
 * splits each 16x16 area into four luma and two chroma blocks, transforms and quantises them, and
 * hands the resulting `BlockCode` list to `picture`, which writes the codes bit by bit behind a
 * small header. Along the way it turns its own levels back into samples, so the returned planes
 * show what the stream should decode to. `picture` also takes hand-made blocks, with raw codes or
 * forced escapes. `movie` and `movie_with_sound` interleave finished pictures with the chunks of a
 * sound stream.
 */
#include "testing/tqi_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <utility>

#include "testing/byte_buffer.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "zvk_formats/tqi.hpp"

namespace zvk_testing::tqi {
namespace {

// DC size codes by size 0 to 8.
constexpr const char* kLumaDc[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
constexpr const char* kChromaDc[9] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};

// In row order, the same as the coefficients, not in scan order.
constexpr int kIntra[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// Orthonormal cosine basis, `b[k][n]` being frequency k at sample n. The smaller first row makes a
// flat block of value m transform to a single coefficient of 8m, which is why `encode` divides
// f[0] by 8.
struct Basis {
    double b[8][8];
    Basis() {
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                b[k][n] = (k == 0 ? std::sqrt(1.0 / 8) : 0.5) * std::cos((2 * n + 1) * k * std::numbers::pi / 16);
    }
};
const Basis& basis() {
    static const Basis b;
    return b;
}

// The scan order, diagonal by diagonal, odd diagonals downwards.
std::vector<int> scan_order() {
    std::vector<int> out;
    for (int d = 0; d <= 14; ++d) {
        std::vector<int> diag;
        for (int r = 0; r <= 7; ++r)
            if (d - r >= 0 && d - r <= 7) diag.push_back(r * 8 + d - r);
        // Each diagonal is collected from the top down, so the even ones are turned round; the
        // order starts 0, 1, 8, 16, 9, 2.
        if (d % 2 == 0) std::reverse(diag.begin(), diag.end());
        out.insert(out.end(), diag.begin(), diag.end());
    }
    return out;
}

// A higher quantiser means finer steps: 100 gives a scale of 75, and position 1 gets (75 * 16 + 8)
// >> 4 = 75. Keep it at 107 or below, where the scale is still positive, because `encode` divides
// by these values.
std::array<int, 64> matrix(std::uint8_t quantiser) {
    const int scale = (215 - 2 * int{quantiser}) * 5;
    std::array<int, 64> q{};
    for (int i = 0; i < 64; ++i) q[i] = (scale * kIntra[i] + 8) >> 4;
    return q;
}

// Shifts the magnitude, so both signs round towards zero: level -3 with q = 75 gives -(225 >> 3) =
// -28, where shifting -225 itself would give -29.
int dequantise(int level, int q) {
    const int m = (std::abs(level) * q) >> 3;
    return level < 0 ? -m : level > 0 ? m : 0;
}

const std::map<std::pair<int, int>, std::string>& table_codes() {
    static const auto codes = [] {
        std::map<std::pair<int, int>, std::string> m;
        for (const auto& c : zvk_formats::tqi::run_level_codes()) m[{c.run, c.level}] = c.bits;
        return m;
    }();
    return codes;
}

// Writes one run and level, by table code if there is one, else as an escape. An explicit form
// skips the table, even for pairs that have a code.
void write_coef(BitWriter& out, const Coef& c) {
    Form form = c.form;
    const auto& codes = table_codes();
    if (form == Form::Auto) {
        const auto it = codes.find({c.run, std::abs(c.level)});
        if (it != codes.end() && c.level != 0) {
            out.put_text(it->second);
            out.put(c.level < 0 ? 1 : 0, 1);
            return;
        }
        // 0 and -128 are kept out of the one-byte form because their bytes, 0 and 128, open the
        // two-byte form.
        form = (c.level != 0 && c.level > -128 && c.level < 128) ? Form::Escape8 : Form::EscapeLong;
    }
    out.put_text("000001");
    out.put(static_cast<std::uint32_t>(c.run), 6);
    if (form == Form::Escape8) {
        out.put(static_cast<std::uint32_t>(c.level & 0xFF), 8);
    } else if (c.level >= 0) {
        // Level 200 becomes 0, 200 and level -200 becomes 128, 56.
        out.put(0, 8);
        out.put(static_cast<std::uint32_t>(c.level), 8);
    } else {
        out.put(128, 8);
        out.put(static_cast<std::uint32_t>(c.level + 256), 8);
    }
}

std::uint8_t round_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// Forward transform of the 8x8 block at (x, y).
std::array<double, 64> forward(const std::vector<std::uint8_t>& plane, std::size_t stride, std::size_t x,
                               std::size_t y) {
    // Rows, then columns: an eighth of the work of the double sum, which
    // counts when a movie of hundreds of pictures is encoded.
    const auto& b = basis().b;
    double t[8][8];
    for (int py = 0; py < 8; ++py) {
        const std::uint8_t* row = plane.data() + (y + py) * stride + x;
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int px = 0; px < 8; ++px) s += b[v][px] * row[px];
            t[py][v] = s;
        }
    }
    std::array<double, 64> f{};
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int py = 0; py < 8; ++py) s += b[u][py] * t[py][v];
            f[u * 8 + v] = s;
        }
    return f;
}

// The decoder's inverse: rows by the basis, then columns; written to the plane.
void inverse(const std::array<double, 64>& f, std::vector<std::uint8_t>& plane, std::size_t stride, std::size_t x,
             std::size_t y) {
    // Rows of zero coefficients, most of them in a smooth picture, add
    // nothing and are passed over.
    const auto& b = basis().b;
    // Zeroed because empty rows above the last used one are skipped here but still summed in the
    // second pass.
    double t[8][8] = {};
    int rows = 0;
    for (int r = 0; r < 8; ++r) {
        if (std::all_of(f.begin() + r * 8, f.begin() + r * 8 + 8, [](double c) { return c == 0; })) continue;
        rows = r + 1;
        for (int n = 0; n < 8; ++n) {
            double s = 0;
            for (int k = 0; k < 8; ++k) s += f[r * 8 + k] * b[k][n];
            t[r][n] = s;
        }
    }
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) {
            double s = 0;
            for (int u = 0; u < rows; ++u) s += b[u][py] * t[u][px];
            plane[(y + py) * stride + x + px] = round_byte(s);
        }
}

}  // namespace

// Paints a ramp, bars, a step and a disc, so that smooth and hard-edged areas meet in one picture.
// The seed shifts the ramp and the disc's centre. Width and height should be even, as the chroma
// planes are half of each.
Planes test_planes(std::size_t width, std::size_t height, unsigned seed) {
    Planes p{width, height, std::vector<std::uint8_t>(width * height), {}, {}};
    const std::size_t cw = width / 2, ch = height / 2;
    p.u.resize(cw * ch);
    p.v.resize(cw * ch);
    const double cx = width * 0.62 + seed % 17, cy = height * 0.45, r = std::min(width, height) * 0.22;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            int v = static_cast<int>(16 + (x + seed) * 200 / width + y * 19 / height);
            // Hard-edged bars down the left third, a step across the bottom.
            if (x < width / 3 && (x / 12) % 2 == 0) v = 235 - v / 3;
            if (y > height * 4 / 5) v = (x / 20) % 2 ? 40 : 220;
            const double dx = x - cx, dy = y - cy;
            // Comes last, so the disc covers the ramp, the bars and the bottom step.
            if (dx * dx + dy * dy < r * r) v = 150;
            p.y[y * width + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    for (std::size_t y = 0; y < ch; ++y)
        for (std::size_t x = 0; x < cw; ++x) {
            int u = static_cast<int>(90 + x * 80 / cw), v = static_cast<int>(170 - y * 60 / ch);
            // Doubled to luma coordinates, so the coloured disc lies on the one in the luma plane.
            const double dx = 2.0 * x - cx, dy = 2.0 * y - cy;
            if (dx * dx + dy * dy < r * r) {
                u = 60;
                v = 220;
            }
            p.u[y * cw + x] = static_cast<std::uint8_t>(u);
            p.v[y * cw + x] = static_cast<std::uint8_t>(v);
        }
    return p;
}

Planes flat_blocks(std::size_t width, std::size_t height) {
    Planes p{width, height, std::vector<std::uint8_t>(width * height), {}, {}};
    const std::size_t cw = width / 2, ch = height / 2;
    p.u.resize(cw * ch);
    p.v.resize(cw * ch);
    // Steps of every size, both ways, so that all DC sizes and signs appear.
    auto value = [](std::size_t bx, std::size_t by, int salt) {
        const int steps[] = {0, 255, 0, 128, 127, 3, 4, 200, 200, 17, 90, 250, 1, 60, 64, 66};
        // The salt shifts the index and flips low bits, so the planes differ: block (1, 0) is 128
        // in luma and 127 ^ 7 = 120 in u.
        return static_cast<std::uint8_t>(steps[(bx * 3 + by * 5 + salt) % 16] ^ (salt * 7 & 0xF));
    };
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) p.y[y * width + x] = value(x / 8, y / 8, 0);
    for (std::size_t y = 0; y < ch; ++y)
        for (std::size_t x = 0; x < cw; ++x) {
            p.u[y * cw + x] = value(x / 8, y / 8, 1);
            p.v[y * cw + x] = value(x / 8, y / 8, 2);
        }
    return p;
}

// Fills 32-bit words from the most significant bit down. A word is added only when a bit needs it,
// and the unused rest of the last word stays zero.
void BitWriter::put(std::uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
        if (bits_ % 32 == 0) words_.push_back(0);
        if (value >> i & 1) words_.back() |= 1u << (31 - bits_ % 32);
        ++bits_;
    }
}

void BitWriter::put_text(std::string_view bits) {
    for (char c : bits) put(c == '1' ? 1 : 0, 1);
}

std::vector<std::uint8_t> BitWriter::bytes() const {
    ByteBuffer b;
    for (std::uint32_t w : words_) b.u32(w);
    // A member of a local is not moved implicitly; without `std::move` the vector would be copied.
    return std::move(b.bytes);
}

void write_block(BitWriter& out, const BlockCode& block, bool chroma) {
    if (!block.raw_dc.empty()) {
        out.put_text(block.raw_dc);
    } else {
        // The size is the bit count of |d|, so d has to stay within -255 to 255 for the nine-entry
        // tables.
        const int d = block.dc_diff;
        unsigned size = 0;
        while ((std::abs(d) >> size) != 0) ++size;
        out.put_text((chroma ? kChromaDc : kLumaDc)[size]);
        // Negative values are stored offset, which makes their first bit 0: 5 has size 3 and bits
        // 101, -5 becomes 2, bits 010.
        if (size > 0) out.put(static_cast<std::uint32_t>(d > 0 ? d : d + (1 << size) - 1), size);
    }
    for (const Coef& c : block.coefs) write_coef(out, c);
    out.put_text(block.raw_end.empty() ? "10" : block.raw_end);
}

std::vector<std::uint8_t> picture(std::uint16_t width, std::uint16_t height, std::uint8_t quantiser,
                                  const std::vector<BlockCode>& blocks, const PictureOptions& options) {
    BitWriter bits;
    for (std::size_t i = 0; i < blocks.size(); ++i) write_block(bits, blocks[i], i % 6 >= 4);
    ByteBuffer b;
    b.u16(width);
    b.u16(height);
    b.u8(quantiser);
    b.u8(0xA1);
    b.u8(0xB2);
    b.u8(0xC3);
    auto stream = bits.bytes();
    // Cuts whole 32-bit words off the end to give a truncated picture; the `min` keeps a large
    // `drop_words` from wrapping below zero.
    stream.resize(stream.size() - std::min(stream.size(), options.drop_words * 4));
    b.append(stream);
    for (std::size_t i = 0; i < options.tail_bytes; ++i) b.u8(0xFF);
    return std::move(b.bytes);
}

// Only whole 16x16 areas are coded; samples beyond them stay 0 in the reconstruction, so sizes
// should be multiples of 16.
Encoded encode(const Planes& source, const EncodeOptions& options) {
    const auto q = matrix(options.quantiser);
    const auto scan = scan_order();
    Encoded e;
    e.reconstruction = {source.width, source.height, std::vector<std::uint8_t>(source.y.size()),
                        std::vector<std::uint8_t>(source.u.size()), std::vector<std::uint8_t>(source.v.size())};
    const std::size_t cw = source.width / 2;
    // One predictor per plane, running through the whole picture without a reset, in the order the
    // blocks are written.
    int predictor[3] = {0, 0, 0};
    // Lives outside the block loop, so the two escape forms keep alternating from one block to the
    // next.
    bool long_form = false;
    for (std::size_t my = 0; my < source.height / 16; ++my)
        for (std::size_t mx = 0; mx < source.width / 16; ++mx)
            for (int b = 0; b < 6; ++b) {
                const bool luma = b < 4;
                const std::vector<std::uint8_t>& in = luma ? source.y : b == 4 ? source.u : source.v;
                std::vector<std::uint8_t>& out = luma ? e.reconstruction.y : b == 4 ? e.reconstruction.u
                                                                                     : e.reconstruction.v;
                const std::size_t stride = luma ? source.width : cw;
                const std::size_t x = luma ? 16 * mx + 8 * (b % 2) : 8 * mx;
                const std::size_t y = luma ? 16 * my + 8 * (b / 2) : 8 * my;
                const auto f = forward(in, stride, x, y);

                BlockCode code;
                std::array<double, 64> back{};
                const int dc = static_cast<int>(std::clamp(std::round(f[0] / 8), 0.0, 255.0));
                int& pred = predictor[luma ? 0 : b - 3];
                code.dc_diff = dc - pred;
                pred = dc;
                // Taken from the coded value and not from f[0], since a decoder knows only the
                // former.
                back[0] = dc * 8.0;
                int run = 0;
                for (int p = 1; p < 64; ++p) {
                    const int n = scan[p];
                    // The factor 8 mirrors the >> 3 in `dequantise`: f = 30 with q = 75 gives 3.2,
                    // so level 3, which comes back as 28.
                    const int level = static_cast<int>(std::clamp(std::round(f[n] * 8 / q[n]), -255.0, 255.0));
                    if (level == 0) {
                        // Zeros after the last level are not written at all; the block's end code
                        // stands for them.
                        ++run;
                        continue;
                    }
                    Form form = Form::Auto;
                    if (options.escapes) {
                        const bool fits8 = level > -128 && level < 128;
                        form = long_form || !fits8 ? Form::EscapeLong : Form::Escape8;
                        long_form = !long_form;
                    }
                    code.coefs.push_back({run, level, form});
                    back[n] = dequantise(level, q[n]);
                    run = 0;
                }
                inverse(back, out, stride, x, y);
                e.blocks.push_back(std::move(code));
            }
    e.bytes = picture(static_cast<std::uint16_t>(source.width), static_cast<std::uint16_t>(source.height),
                      options.quantiser, e.blocks, options.picture);
    return e;
}

Chunk header_chunk() { return {"SCHl", {'P', 'T', 0, 0, 0xFF, 0, 0, 0}, std::nullopt}; }
Chunk picture_chunk(std::vector<std::uint8_t> picture) { return {"pIQT", std::move(picture), std::nullopt}; }
Chunk sound_chunk() { return {"SCDl", std::vector<std::uint8_t>(12, 0), std::nullopt}; }
Chunk end_chunk() { return {"SCEl", {}, std::nullopt}; }

std::vector<std::uint8_t> write_chunks(const std::vector<Chunk>& chunks) {
    ByteBuffer b;
    for (const Chunk& c : chunks) {
        b.text(c.tag);
        // A given `size` overrides the real length, which otherwise counts the 8 bytes of tag and
        // size too, so an empty chunk says 8.
        b.u32(c.size.value_or(static_cast<std::uint32_t>(8 + c.payload.size())));
        b.append(c.payload);
    }
    return std::move(b.bytes);
}

std::vector<std::uint8_t> movie(const std::vector<std::vector<std::uint8_t>>& pictures) {
    // A quiet mono tone of exactly the pictures' length at 25 a second.
    ovra::XaStream sound;
    // 22050 / 25 is 882 samples a picture, so ten pictures get 8820.
    sound.channels = {ovra::sine(330, 22050, pictures.size() * 22050 / 25, 3000)};
    sound.block_samples = 28 * 32;
    return movie_with_sound(pictures, ovra::write_xa_schl(sound));
}

// Puts one picture after each sound chunk, starting behind the first, then any pictures left over,
// then the end chunk. Three sound chunks and five pictures give S P S P S P P P and the end.
std::vector<std::uint8_t> movie_with_sound(const std::vector<std::vector<std::uint8_t>>& pictures,
                                           const std::vector<std::uint8_t>& stream) {
    std::vector<std::span<const std::uint8_t>> chunks;
    std::span<const std::uint8_t> end;
    for (std::size_t at = 0; at + 8 <= stream.size();) {
        const std::size_t size = std::size_t{stream[at + 4]} | std::size_t{stream[at + 5]} << 8 |
                                 std::size_t{stream[at + 6]} << 16 | std::size_t{stream[at + 7]} << 24;
        // A size below 8 cannot hold the chunk's own header, and 0 would never advance; a broken
        // or cut-off rest is dropped.
        if (size < 8 || at + size > stream.size()) break;
        const auto chunk = std::span<const std::uint8_t>(stream).subspan(at, size);
        if (std::memcmp(chunk.data(), "SCEl", 4) == 0) {
            // Set aside to be written after the last picture; whatever follows it in the stream is
            // ignored.
            end = chunk;
            break;
        }
        chunks.push_back(chunk);
        at += size;
    }
    ByteBuffer b;
    std::size_t next = 0;
    const auto put_picture = [&] {
        if (next == pictures.size()) return;
        const auto bytes = write_chunks({picture_chunk(pictures[next++])});
        b.append(bytes);
    };
    for (const auto& chunk : chunks) {
        b.append(chunk);
        put_picture();
    }
    while (next < pictures.size()) put_picture();
    if (end.empty()) {
        b.append(write_chunks({end_chunk()}));
    } else {
        b.append(end);
    }
    return std::move(b.bytes);
}

}  // namespace zvk_testing::tqi
