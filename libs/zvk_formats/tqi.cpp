/*
 * Finds the picture payloads in a movie's chunk chain, decodes a payload into Y, U and V planes
 * and converts those to RGBA. Movie::parse records ranges only; frame_and_bits hands one range to
 * decode, which reads codes through Bits, looks them up in the shared Tables, scales coefficients
 * by quant_matrix and gives each 8x8 block to inverse_transform. No state passes from one picture
 * to the next, so they can be decoded in any order. The SSE2 and scalar branches have to give the
 * same bytes, so a change to the arithmetic of one belongs in the other too.
 */
#include "zvk_formats/tqi.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zvk_formats::tqi {
namespace {

using util::Error;
using util::fail;

// ISO/IEC 11172-2 Table B.5c (dct_coeff_next) without its end of block and
// escape; the sign bit that follows each code is not part of it.
constexpr RunLevelCode kRunLevelCodes[] = {
    {"11", 0, 1},
    {"011", 1, 1},
    {"0100", 0, 2},
    {"0101", 2, 1},
    {"00101", 0, 3},
    {"00111", 3, 1},
    {"00110", 4, 1},
    {"000110", 1, 2},
    {"000111", 5, 1},
    {"000101", 6, 1},
    {"000100", 7, 1},
    {"0000110", 0, 4},
    {"0000100", 2, 2},
    {"0000111", 8, 1},
    {"0000101", 9, 1},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"00100101", 1, 3},
    {"00100100", 3, 2},
    {"00100111", 10, 1},
    {"00100011", 11, 1},
    {"00100010", 12, 1},
    {"00100000", 13, 1},
    {"0000001010", 0, 7},
    {"0000001100", 1, 4},
    {"0000001011", 2, 3},
    {"0000001111", 4, 2},
    {"0000001001", 5, 2},
    {"0000001110", 14, 1},
    {"0000001101", 15, 1},
    {"0000001000", 16, 1},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"000000011011", 1, 5},
    {"000000010100", 2, 4},
    {"000000011100", 3, 3},
    {"000000010010", 4, 3},
    {"000000011110", 6, 2},
    {"000000010101", 7, 2},
    {"000000010001", 8, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},
    {"0000000010000", 10, 2},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};
// A dropped row would leave its bit patterns Invalid in the lookup table, and decode would refuse
// pictures that use them; the count catches that at compile time.
static_assert(std::size(kRunLevelCodes) == 111);

// ISO/IEC 11172-2 default intra quantiser matrix, row-major.
constexpr std::uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,  //
};

// DC size codes by size 0 to 8: {code, length}.
struct DcCode {
    // The code's bits at the low end; leading zeros count only through length, as in 0b00 of
    // length 2.
    std::uint8_t code;
    std::uint8_t length;
};
// No code is the start of another, so at most one entry matches the bits ahead and the search
// order does not matter. Seven 1 bits match no entry here, which decode reports as a bad code.
constexpr DcCode kLumaDc[9] = {{0b100, 3},   {0b00, 2},     {0b01, 2},      {0b101, 3},    {0b110, 3},
                               {0b1110, 4},  {0b11110, 5},  {0b111110, 6},  {0b1111110, 7}};
constexpr DcCode kChromaDc[9] = {{0b00, 2},     {0b01, 2},      {0b10, 2},       {0b110, 3},     {0b1110, 4},
                                 {0b11110, 5},  {0b111110, 6},  {0b1111110, 7},  {0b11111110, 8}};

// Filled once by build_tables and then shared by reference; nothing may write to it afterwards,
// since several threads can be reading.
struct Tables {
    double basis[8][8];
    std::uint8_t zigzag[64];
    // Four bytes for each possible 16-bit window, so one lookup finds a code whatever its length.
    std::vector<Ac> ac;
};

Tables build_tables() {
    Tables t;
    const double pi = std::acos(-1.0);
    // Frequency 0 takes sqrt(1/8) where the others take 1/2, which gives each row of eight length
    // 1. Over the two passes a DC coefficient is therefore scaled by 1/8: 40 comes out as 5 in
    // every sample.
    for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 8; ++n)
            t.basis[k][n] = (k == 0 ? std::sqrt(1.0 / 8) : 0.5) * std::cos((2 * n + 1) * k * pi / 16);

    // The scan walks the 15 diagonals on which row + column is d. Cells are gathered from the top
    // row down, and even diagonals are then read backwards: d = 1 gathers 1, 8 and keeps that
    // order, d = 2 gathers 2, 9, 16 and gives 16, 9, 2.
    int i = 0;
    for (int d = 0; d <= 14; ++d) {
        std::uint8_t diagonal[8];
        int count = 0;
        for (int r = 0; r <= 7; ++r) {
            const int c = d - r;
            if (c >= 0 && c <= 7) diagonal[count++] = static_cast<std::uint8_t>(r * 8 + c);
        }
        for (int j = 0; j < count; ++j) t.zigzag[i++] = diagonal[d % 2 == 0 ? count - 1 - j : j];
    }

    // What no fill below covers stays Invalid: the indices under 16, which begin with twelve 0
    // bits. decode relies on index 0 being one of them.
    t.ac.assign(65536, Ac{});
    // Writes the entry at every index that starts with the code. "10" is the prefix 2 with 14 free
    // bits, so it takes 0x8000 to 0xBFFF; a 16-bit code takes one index. No code starts another,
    // so no fill overwrites an earlier one.
    auto fill = [&](std::string_view bits, Ac entry) {
        std::uint32_t prefix = 0;
        for (char ch : bits) prefix = prefix << 1 | (ch == '1' ? 1u : 0u);
        const unsigned free = 16 - static_cast<unsigned>(bits.size());
        for (std::uint32_t low = 0; low < (1u << free); ++low) t.ac[prefix << free | low] = entry;
    };
    fill("10", {Ac::EndOfBlock, 0, 0, 2});
    fill("000001", {Ac::Escape, 0, 0, 6});
    for (const RunLevelCode& c : kRunLevelCodes) {
        const std::string_view bits = c.bits;
        fill(bits, {Ac::RunLevel, c.run, c.level, static_cast<std::uint8_t>(bits.size())});
    }
    return t;
}

// Built once under the language's one-time initialisation of local statics,
// so first decodes on several threads all see the finished tables.
const Tables& tables() {
    static const Tables t = build_tables();
    return t;
}

// Rounded half away from zero and clamped to 0..255 (clamping first gives
// the same byte); without branches, as pictures change sign and range often.
template <class F>
std::uint8_t to_byte(F v) {
    v = std::min(std::max(v, F(0)), F(255));
    const int whole = static_cast<int>(v);
    // The fraction is compared instead of adding 0.5 before truncating: in single precision
    // 0.49999997 + 0.5 rounds to 1, which would give 1 for a value that belongs to 0. At the upper
    // clamp the fraction is 0, so 256 is never reached.
    return static_cast<std::uint8_t>(whole + (v - static_cast<F>(whole) >= F(0.5) ? 1 : 0));
}

#if defined(__SSE2__)
// to_byte in four lanes, each result in the low byte of its 32-bit lane.
__m128i to_bytes(__m128 v) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255));
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
    // A true comparison lane is all ones, -1 as an integer, so subtracting it adds 1.
    return _mm_sub_epi32(whole, _mm_castps_si128(up));
}
#endif

Error msg(std::string text) { return Error::msg(std::move(text)); }

// Whole macroblocks of 16 let the block loops tile the planes exactly, and half of such a side is
// still a whole number of 8x8 chroma blocks.
bool size_ok(std::uint16_t side) { return side != 0 && side % 16 == 0; }

// Inverse transform of one block, the rows first, into `out` with the given
// stride. All-zero coefficient rows are skipped in both passes: they add only
// zeros, which leave every sum as it is. Sums run in the same order in the
// vector lanes as in scalar code, so both give the same bytes.
void inverse_transform(const Tables& t, const double (&f)[64], std::uint8_t* out, std::size_t stride) {
    int used[8];
    int count = 0;
    // Only the rows listed in `used` are written; the others stay uninitialised and must not be
    // read. The aligned vector loads and stores need the 16 bytes.
    alignas(16) double rows[8][8];
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    for (int r = 0; r < 8; ++r) {
        const double* fr = f + 8 * r;
        __m128d any = _mm_or_pd(_mm_or_pd(_mm_cmpneq_pd(_mm_loadu_pd(fr), zero), _mm_cmpneq_pd(_mm_loadu_pd(fr + 2), zero)),
                                _mm_or_pd(_mm_cmpneq_pd(_mm_loadu_pd(fr + 4), zero), _mm_cmpneq_pd(_mm_loadu_pd(fr + 6), zero)));
        if (_mm_movemask_pd(any) == 0) continue;
        // Four named sums, so that they stay in registers.
        __m128d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int k = 0; k < 8; ++k) {
            const __m128d c = _mm_set1_pd(fr[k]);
            const double* b = t.basis[k];
            a0 = _mm_add_pd(a0, _mm_mul_pd(c, _mm_loadu_pd(b)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(c, _mm_loadu_pd(b + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(c, _mm_loadu_pd(b + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(c, _mm_loadu_pd(b + 6)));
        }
        _mm_store_pd(&rows[r][0], a0);
        _mm_store_pd(&rows[r][2], a1);
        _mm_store_pd(&rows[r][4], a2);
        _mm_store_pd(&rows[r][6], a3);
        used[count++] = r;
    }
    const __m128d top = _mm_set1_pd(255), half = _mm_set1_pd(0.5), one = _mm_set1_pd(1);
    // Only horizontal frequencies (flat and smooth areas): basis[0] is one
    // value for every sample, so every pixel row comes out the same.
    const int rows_out = count == 1 && used[0] == 0 ? 1 : 8;
    for (int y = 0; y < rows_out; ++y) {
        __m128d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int i = 0; i < count; ++i) {
            const double* row = rows[used[i]];
            const __m128d b = _mm_set1_pd(t.basis[used[i]][y]);
            a0 = _mm_add_pd(a0, _mm_mul_pd(b, _mm_load_pd(row)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(b, _mm_load_pd(row + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(b, _mm_load_pd(row + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(b, _mm_load_pd(row + 6)));
        }
        // to_byte for two doubles. The conversion leaves its two integers in the low half, so
        // pairs are joined by their low 64 bits below.
        auto round_pair = [&](__m128d v) {
            v = _mm_min_pd(_mm_max_pd(v, zero), top);
            const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
            const __m128d up = _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(v, whole), half), one);
            return _mm_cvttpd_epi32(_mm_add_pd(whole, up));
        };
        const __m128i lo = _mm_unpacklo_epi64(round_pair(a0), round_pair(a1));
        const __m128i hi = _mm_unpacklo_epi64(round_pair(a2), round_pair(a3));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * stride), bytes);
    }
    for (int y = rows_out; y < 8; ++y) std::memcpy(out + y * stride, out, 8);
#else
    for (int r = 0; r < 8; ++r) {
        const double* fr = f + 8 * r;
        bool any = false;
        for (int k = 0; k < 8; ++k) any |= fr[k] != 0;
        if (!any) continue;
        for (int n = 0; n < 8; ++n) {
            double s = 0;
            for (int k = 0; k < 8; ++k) s += fr[k] * t.basis[k][n];
            rows[r][n] = s;
        }
        used[count++] = r;
    }
    for (int y = 0; y < 8; ++y) {
        double acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const int u = used[i];
            const double b = t.basis[u][y];
            for (int x = 0; x < 8; ++x) acc[x] += b * rows[u][x];
        }
        for (int x = 0; x < 8; ++x) out[y * stride + x] = to_byte(acc[x]);
    }
#endif
}

}  // namespace

std::span<const RunLevelCode> run_level_codes() { return kRunLevelCodes; }
// This, zigzag and basis build the tables if they are called first; the code list and the intra
// matrix are constants.
std::span<const Ac> ac_table() { return tables().ac; }
std::span<const std::uint8_t> zigzag() { return tables().zigzag; }
const double (&basis())[8][8] { return tables().basis; }
std::span<const std::uint8_t> default_intra_matrix() { return kIntraMatrix; }

// The scale is 1075 - 10 x quantiser, so larger quantisers give smaller entries, and from 108 on
// they are negative and used as they are. Quantiser 60 gives 475, and a first entry of (475 x 8 +
// 8) >> 4 = 238.
std::array<std::int32_t, 64> quant_matrix(std::uint8_t quantiser) {
    const std::int32_t scale = (215 - 2 * static_cast<std::int32_t>(quantiser)) * 5;
    std::array<std::int32_t, 64> q{};
    for (int i = 0; i < 64; ++i) q[i] = (scale * kIntraMatrix[i] + 8) >> 4;
    return q;
}

// Macroblocks come in raster order, each as four luma blocks, then U, then V; a block is a DC
// differential and run/level codes up to an end of block. The first error ends the decode, and the
// planes filled so far are dropped.
Result<FrameAndBits> decode(std::span<const std::uint8_t> picture) {
    if (picture.size() < 8) return fail(msg("picture header cut short"));
    const std::uint16_t width = util::le16(picture.data());
    const std::uint16_t height = util::le16(picture.data() + 2);
    if (!size_ok(width) || !size_ok(height)) return fail(msg(fmt::format("picture size {}x{}", width, height)));
    const auto q = quant_matrix(picture[4]);
    const Tables& t = tables();

    Bits bits{picture.data() + 8, (picture.size() - 8) / 4 * 4, 0};
    const std::size_t end_bits = bits.count * 8;

    Frame frame;
    frame.width = width;
    frame.height = height;
    const std::size_t cw = width / 2;
    // The running DC of Y, U and V. It carries on across macroblocks and rows and starts at 0 in
    // each call, so blocks have to be decoded in stream order.
    std::int64_t predictor[3] = {0, 0, 0};
    // Coefficients stay zero between blocks: only those set are cleared.
    double f[64] = {};
    // Raster indices this block set in f. The scan position grows with each code and may not pass
    // 63, so at most 63 slots are used.
    std::uint8_t touched[64];

    for (std::size_t my = 0; my < height / 16u; ++my) {
        // Growing can move the planes, so pointers into them are taken afresh for each block
        // below.
        frame.y.resize((my + 1) * 16 * width);
        frame.u.resize((my + 1) * 8 * cw);
        frame.v.resize((my + 1) * 8 * cw);
        for (std::size_t mx = 0; mx < width / 16u; ++mx) {
            for (int b = 0; b < 6; ++b) {
                const DcCode* dc = b < 4 ? kLumaDc : kChromaDc;
                const std::uint32_t top = bits.peek(8);
                int size = -1;
                for (int s = 0; s < 9; ++s) {
                    if (top >> (8 - dc[s].length) == dc[s].code) {
                        size = s;
                        bits.pos += dc[s].length;
                        break;
                    }
                }
                if (size < 0) return fail(msg(fmt::format("bad DC size code at bit {}", bits.pos)));
                std::int64_t diff = 0;
                // Size 0 has no value bits, and peek needs at least one.
                if (size > 0) {
                    const std::uint32_t v = bits.peek(static_cast<unsigned>(size));
                    bits.pos += static_cast<unsigned>(size);
                    // A first bit of 0 marks a negative value: for size 3, 101 is 5, while 010 is
                    // 2 - 8 + 1 = -5.
                    diff = v < (1u << (size - 1)) ? static_cast<std::int64_t>(v) - (1 << size) + 1 : v;
                }
                std::int64_t& pred = predictor[b < 4 ? 0 : b - 3];
                pred += diff;
                // The 8 cancels the 1/8 that the transform gives a DC, so the predictor is the
                // block's mean pixel value before clamping. The quantiser has no part in it.
                f[0] = static_cast<double>(pred * 8);
                int set = 0;

                int p = 0;
                // Bits past the end read as 0, and sixteen 0 bits are an Invalid entry, so a
                // stream that runs out cannot keep this loop going.
                for (;;) {
                    const Ac a = t.ac[bits.peek(16)];
                    int run = 0;
                    std::int32_t level = 0;
                    if (a.kind == Ac::Invalid) return fail(msg(fmt::format("bad AC code at bit {}", bits.pos)));
                    if (a.kind == Ac::EndOfBlock) {
                        bits.pos += 2;
                        break;
                    }
                    if (a.kind == Ac::RunLevel) {
                        bits.pos += a.length;
                        run = a.run;
                        level = a.level;
                        if (bits.peek(1)) level = -level;
                        bits.pos += 1;
                    } else {
                        bits.pos += 6;
                        run = static_cast<int>(bits.peek(6));
                        bits.pos += 6;
                        const auto l = static_cast<std::int32_t>(bits.peek(8));
                        bits.pos += 8;
                        // The bytes 0 and 128 announce a second byte: 0 then 200 is 200, and 128
                        // then 56 is 56 - 256 = -200. Other bytes are two's complement levels, so
                        // 253 is -3.
                        if (l == 0 || l == 128) {
                            const auto more = static_cast<std::int32_t>(bits.peek(8));
                            bits.pos += 8;
                            level = l == 0 ? more : more - 256;
                        } else {
                            level = l < 128 ? l : l - 256;
                        }
                    }
                    p += run + 1;
                    if (p > 63) return fail(msg(fmt::format("coefficient past the block at bit {}", bits.pos)));
                    const int n = t.zigzag[p];
                    // The shift works on the magnitude, so both signs round alike: with q = 75,
                    // levels 1 and -1 give 9 and -9, where -75 >> 3 would be -10. A negative q
                    // makes the magnitude negative and so flips the coefficient's sign.
                    const std::int32_t magnitude = (std::abs(level) * q[n]) >> 3;
                    f[n] = static_cast<double>(level < 0 ? -magnitude : level > 0 ? magnitude : 0);
                    touched[set++] = static_cast<std::uint8_t>(n);
                }
                // A code cut by the end can still be recognised, completed by the zeros behind it,
                // so only the position tells. This comes before the block reaches its plane.
                if (bits.pos > end_bits) return fail(msg("picture cut short"));

                if (b < 4) {
                    const std::size_t x = 16 * mx + 8 * (b % 2), y = 16 * my + 8 * (b / 2);
                    inverse_transform(t, f, frame.y.data() + y * width + x, width);
                } else {
                    auto& plane = b == 4 ? frame.u : frame.v;
                    inverse_transform(t, f, plane.data() + 8 * my * cw + 8 * mx, cw);
                }
                // f[0] may stay, as the next block overwrites it.
                for (int i = 0; i < set; ++i) f[touched[i]] = 0;
            }
        }
    }
    return FrameAndBits{std::move(frame), bits.pos};
}

std::vector<std::uint8_t> Frame::to_rgba() const {
    // The fill is the alpha of the scalar loop, and the opaque white returned when a plane is
    // short.
    std::vector<std::uint8_t> out(width * height * 4, 255);
    const std::size_t cw = width / 2;
    // The last chroma index the pixels use; a frame whose planes are short
    // of it (only one built by hand can be) converts to nothing.
    const std::size_t chroma = width && height ? (width - 1) / 2 + cw * ((height - 1) / 2) + 1 : 0;
    if (y.size() < width * height || u.size() < chroma || v.size() < chroma) return out;
    for (std::size_t py = 0; py < height; ++py) {
        const std::uint8_t* yr = y.data() + py * width;
        const std::uint8_t* ur = u.data() + (py / 2) * cw;
        const std::uint8_t* vr = v.data() + (py / 2) * cw;
        std::uint8_t* o = out.data() + py * width * 4;
        std::size_t px = 0;
#if defined(__SSE2__)
        // Four pixels at a time: the same single-precision operations in
        // lanes, which round exactly as the scalar ones do.
        const __m128 k16 = _mm_set1_ps(16), k128 = _mm_set1_ps(128), kLuma = _mm_set1_ps(1.1643835f);
        // Bounded by 2 x cw, not width, so both chroma samples of a step lie in this row; leftover
        // pixels go to the scalar loop.
        for (; px + 4 <= 2 * cw; px += 4) {
            std::int32_t four;
            std::memcpy(&four, yr + px, 4);
            const __m128i zero = _mm_setzero_si128();
            const __m128i ys = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
            const std::uint8_t u0 = ur[px / 2], u1 = ur[px / 2 + 1], v0 = vr[px / 2], v1 = vr[px / 2 + 1];
            const __m128 l = _mm_mul_ps(_mm_sub_ps(_mm_cvtepi32_ps(ys), k16), kLuma);
            const __m128 cb = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(u0, u0, u1, u1)), k128);
            const __m128 cr = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(v0, v0, v1, v1)), k128);
            const __m128 red = _mm_mul_ps(cr, _mm_set1_ps(1.5960267f));
            const __m128 green = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(cb, _mm_set1_ps(0.344136f)), _mm_mul_ps(cr, _mm_set1_ps(0.714136f))),
                                            _mm_set1_ps(-1.1383928f));
            const __m128 blue = _mm_mul_ps(cb, _mm_set1_ps(2.017232f));
            const __m128i r = to_bytes(_mm_add_ps(l, red)), g = to_bytes(_mm_add_ps(l, green)), b = to_bytes(_mm_add_ps(l, blue));
            // Red is lowest in each little-endian lane, so the bytes in memory run red, green,
            // blue, alpha.
            const __m128i rgba = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                              _mm_or_si128(_mm_slli_epi32(b, 16), _mm_set1_epi32(static_cast<int>(0xFF000000u))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * px), rgba);
        }
#endif
        for (; px < width; ++px) {
            // Luma 16 maps to 0 and 235 to 219 x 1.1643835 = 255; what falls outside is clamped by
            // to_byte.
            const float l = (static_cast<float>(yr[px]) - 16) * 1.1643835f;
            const float cb = static_cast<float>(ur[px / 2]) - 128;
            const float cr = static_cast<float>(vr[px / 2]) - 128;
            o[4 * px] = to_byte(l + cr * 1.5960267f);
            o[4 * px + 1] = to_byte(l + (cb * 0.344136f + cr * 0.714136f) * -1.1383928f);
            o[4 * px + 2] = to_byte(l + cb * 2.017232f);
        }
    }
    return out;
}

// Follows the sizes from chunk to chunk, beginning with the SCHl chunk itself. Only the first
// picture's header is looked at, for the movie's size; later pictures are checked when decode gets
// them.
Result<Movie> Movie::parse(std::span<const std::uint8_t> file) {
    if (file.size() < 4 || std::memcmp(file.data(), "SCHl", 4) != 0) return fail(msg("not an Ovra SCHl movie"));
    if (file.size() < 8) return fail(msg("no pictures"));
    Movie m;
    m.data = file;
    std::uint64_t offset = 0;
    for (;;) {
        // Eight bytes are left at offset here, by the size check above on the first turn and by
        // the one ending the loop after that.
        const std::uint32_t size = util::le32(file.data() + offset + 4);
        // The size includes the chunk's own 8 bytes, so 0 would never advance and anything under 8
        // is refused. offset has 64 bits, so adding a 32-bit size does not wrap.
        if (size < 8 || offset + size > file.size())
            return fail(msg(fmt::format("chunk of size {} at {:#x}", size, offset)));
        const std::uint8_t* tag = file.data() + offset;
        if (std::memcmp(tag, "SCEl", 4) == 0) break;
        if (std::memcmp(tag, "pIQT", 4) == 0) m.pictures.push_back({offset + 8, offset + size});
        offset += size;
        if (file.size() - offset < 8) break;
    }
    if (m.pictures.empty() || m.pictures[0].end - m.pictures[0].start < 8) return fail(msg("no pictures"));
    m.width = util::le16(file.data() + m.pictures[0].start);
    m.height = util::le16(file.data() + m.pictures[0].start + 2);
    if (!size_ok(m.width) || !size_ok(m.height)) return fail(msg(fmt::format("picture size {}x{}", m.width, m.height)));
    return m;
}

Result<Movie> Movie::parse(Buffer buffer, std::size_t start, std::size_t end) {
    // A null buffer or a range outside it is parsed as an empty file and so fails with the same
    // error as one.
    if (!buffer || start > end || end > buffer->size()) return parse(std::span<const std::uint8_t>{});
    auto m = parse(std::span<const std::uint8_t>(*buffer).subspan(start, end - start));
    // The span points into the vector that the pointer owns; moving the pointer leaves the vector
    // in place, so the span stays valid.
    if (m) m->kept = std::move(buffer);
    return m;
}

// Decodes anew on each call and keeps nothing. parse has checked the ranges; a later payload under
// 8 bytes is refused by decode.
Result<FrameAndBits> Movie::frame_and_bits(std::size_t n) const {
    if (n >= pictures.size()) return fail(msg(fmt::format("no frame {}", n)));
    const PictureRange& r = pictures[n];
    return decode(data.subspan(r.start, r.end - r.start));
}

}  // namespace zvk_formats::tqi
