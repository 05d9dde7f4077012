#include "zvk_assets/bc7_encode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace zvk_assets::bc7 {
namespace {

// The alpha-fast settings.
constexpr int refine_iterations[8] = {2, 1, 2, 1, 2, 2, 2, 2};
constexpr int refine_iterations_channel = 2;
// Partitions fully tried after the quick estimate, for modes 1, 3 and 7.
int fast_skip_threshold(int mode) { return mode == 7 ? 8 : 4; }
// Modes 4 and 5 give each channel from this one to alpha its own index
// set in turn; 3 is alpha itself, so no rotation is tried.
constexpr int mode45_channel0 = 3;

// Endpoints of one subset, in the mode's precision.
struct Quant {
    int color_bits = 0;  // channels 0 .. 2
    int alpha_bits = 0;  // channel 3
    int pbits = 0;       // 0 none, 1 one per endpoint, 2 one shared by the pair
};

// The pixels of one subset, `channels` values each.
struct Points {
    int count = 0;
    int value[16][4] = {};
    int pixel[16] = {};
};

struct Fit {
    int code[2][4] = {};  // endpoint values without their p-bit
    int pbit[2] = {};
    std::uint8_t index[16] = {};  // by point
    std::int64_t error = 0;
};

using Vec = std::array<float, 4>;

struct BitWriter {
    Block block{};
    int position = 0;

    void put(int value, int count) {
        for (int i = 0; i < count; ++i, ++position) {
            if ((value >> i) & 1) block[position >> 3] |= static_cast<std::uint8_t>(1 << (position & 7));
        }
    }
};

int channel_bits(const Quant& q, int c) { return c < 3 ? q.color_bits : q.alpha_bits; }

int decoded(int code, int bits, int pbit) {
    return pbit < 0 ? expand(code, bits) : expand((code << 1) | pbit, bits + 1);
}

// std::lround to the same integer without the library call: the fraction
// left after truncation is exact in float.
int round_half_away(float x) {
    int t = static_cast<int>(x);
    const float fraction = x - static_cast<float>(t);
    if (fraction >= 0.5f) ++t;
    if (fraction <= -0.5f) --t;
    return t;
}

// The code whose widened value lies nearest `value`.
int quantize_by_search(float value, int bits, int pbit) {
    const int total = bits + (pbit < 0 ? 0 : 1);
    const float scaled = value / 255.0f * static_cast<float>((1 << total) - 1);
    const int guess = round_half_away(pbit < 0 ? scaled : (scaled - static_cast<float>(pbit)) / 2.0f);
    const int top = (1 << bits) - 1;
    int best = std::clamp(guess, 0, top);
    float best_error = std::abs(static_cast<float>(decoded(best, bits, pbit)) - value);
    for (int q = std::max(0, guess - 1); q <= std::min(top, guess + 1); ++q) {
        const float error = std::abs(static_cast<float>(decoded(q, bits, pbit)) - value);
        if (error < best_error) {
            best = q;
            best_error = error;
        }
    }
    return best;
}

// `quantize_by_search` looked up by half units of value: every boundary
// between the values of two codes lies on a half unit, so between two half
// units the nearest code is the same; values on one are searched.
struct NearestCodes {
    std::array<std::uint8_t, 510> code;
};

const NearestCodes& nearest_codes(int bits, int pbit) {
    static const auto tables = [] {
        std::array<NearestCodes, 15> t{};
        for (int b = 4; b <= 8; ++b) {
            for (int p = -1; p <= 1; ++p) {
                for (int k = 0; k < 510; ++k) {
                    const float middle = (static_cast<float>(k) + 0.5f) / 2.0f;
                    t[(b - 4) * 3 + p + 1].code[k] = static_cast<std::uint8_t>(quantize_by_search(middle, b, p));
                }
            }
        }
        return t;
    }();
    return tables[(bits - 4) * 3 + pbit + 1];
}

int quantize(float value, int bits, int pbit) {
    const float twice = value * 2.0f;
    const bool eight_bits = bits + (pbit < 0 ? 0 : 1) <= 8;  // as every mode's endpoints are
    if (!eight_bits || !(twice > 0.0f && twice < 510.0f)) return quantize_by_search(value, bits, pbit);
    const int k = static_cast<int>(twice);
    if (static_cast<float>(k) == twice) return quantize_by_search(value, bits, pbit);
    return nearest_codes(bits, pbit).code[k];
}

// Indices of least error for given endpoint codes; fills index and error.
// Once the error reaches `limit` the fit is of no use: it stops there with
// the largest error.
template <int channels>
void assign(const Points& pts, const Quant& q, int index_bits, std::int64_t limit, Fit& fit) {
    int end[2][4];
    for (int e = 0; e < 2; ++e) {
        for (int c = 0; c < channels; ++c) {
            end[e][c] = decoded(fit.code[e][c], channel_bits(q, c), q.pbits ? fit.pbit[e] : -1);
        }
    }
    const auto w = weights(index_bits);
    const int entries = 1 << index_bits;
    using Floats4 = float __attribute__((vector_size(16)));
    using Ints4 = std::int32_t __attribute__((vector_size(16)));
    // `interpolate` of every channel at once, in floats: every term is a
    // whole number below 2^15, and the shift a division by 64 and a
    // truncation of what is never negative, so each entry is the same.
    Floats4 low{}, high{};
    for (int c = 0; c < channels; ++c) {
        low[c] = static_cast<float>(end[0][c]);
        high[c] = static_cast<float>(end[1][c]);
    }
    float entry[16][4];
    for (int k = 0; k < entries; ++k) {
        const auto weight = static_cast<float>(w[k]);
        const Floats4 sum = (64.0f - weight) * low + weight * high + 32.0f;
        const Floats4 value = __builtin_convertvector(__builtin_convertvector(sum * 0.015625f, Ints4), Floats4);
        std::memcpy(entry[k], &value, sizeof value);
    }
    // The nearest entry lies next to the point's projection onto the line
    // between the endpoints: only the three entries around it are tried.
    float dir[4];
    float length2 = 0;
    for (int c = 0; c < channels; ++c) {
        dir[c] = static_cast<float>(end[1][c] - end[0][c]);
        length2 += dir[c] * dir[c];
    }
    const float scale = length2 > 0 ? static_cast<float>(entries - 1) / length2 : 0.0f;
    // Four points at a time, one to a lane, each lane doing what one point
    // alone would: every value, difference and error is a whole number well
    // inside a float's exact range, so the errors and choices are the
    // integer ones. Errors only add up, so the limit tested after each four
    // stops the fit exactly when a test after each point would.
    fit.error = 0;
    for (int i = 0; i < pts.count; i += 4) {
        Floats4 value[channels];
        Floats4 t{};
        for (int c = 0; c < channels; ++c) {
            const Ints4 v{pts.value[i][c], pts.value[i + 1][c], pts.value[i + 2][c], pts.value[i + 3][c]};
            value[c] = __builtin_convertvector(v, Floats4);
            t += __builtin_convertvector(v - end[0][c], Floats4) * dir[c];
        }
        Ints4 guess = __builtin_convertvector(t * scale + 0.5f, Ints4);
        guess = guess < 0 ? Ints4{} : guess;
        guess = guess > entries - 1 ? Ints4{} + (entries - 1) : guess;
        // Always three tries, in rising order; at either end of the palette
        // one entry is tried twice, which cannot change the choice.
        const Ints4 tries[3] = {guess - 1 < 0 ? Ints4{} : guess - 1, guess,
                                guess + 1 > entries - 1 ? Ints4{} + (entries - 1) : guess + 1};
        Ints4 best{};
        Floats4 best_error = Floats4{} + 4.0e9f;
        for (const Ints4& k : tries) {
            Floats4 error{};
            for (int c = 0; c < channels; ++c) {
                const Floats4 d = value[c] - Floats4{entry[k[0]][c], entry[k[1]][c], entry[k[2]][c], entry[k[3]][c]};
                error += d * d;
            }
            const Ints4 better = error < best_error;
            best = better ? k : best;
            best_error = better ? error : best_error;
        }
        const int n = std::min(4, pts.count - i);
        for (int l = 0; l < n; ++l) {
            fit.index[i + l] = static_cast<std::uint8_t>(best[l]);
            fit.error += static_cast<std::int64_t>(best_error[l]);
        }
        if (fit.error >= limit) {
            fit.error = INT64_MAX;
            return;
        }
    }
}

void assign(const Points& pts, int channels, const Quant& q, int index_bits, std::int64_t limit, Fit& fit) {
    switch (channels) {
        case 1: return assign<1>(pts, q, index_bits, limit, fit);
        case 3: return assign<3>(pts, q, index_bits, limit, fit);
        default: return assign<4>(pts, q, index_bits, limit, fit);
    }
}

// Quantises two float endpoints under every p-bit choice of the mode and
// keeps the one of least error, if below `limit` (else the error is the
// largest).
// With `nearest_pbits` and a p-bit per endpoint, only the choice that puts
// each endpoint nearest its own value is tried: a quick fit, whose error is
// never below the full one's.
Fit quantize_fit(const Points& pts, int channels, const Quant& q, int index_bits, const Vec& lo, const Vec& hi,
                 std::int64_t limit = INT64_MAX, bool nearest_pbits = false) {
    static constexpr int none[1][2] = {{-1, -1}};
    static constexpr int each[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    static constexpr int shared[2][2] = {{0, 0}, {1, 1}};
    const int (*choices)[2] = q.pbits == 1 ? each : q.pbits == 2 ? shared : none;
    const int count = q.pbits == 1 ? 4 : q.pbits == 2 ? 2 : 1;
    // Each endpoint under each of its p-bits, quantised once for every choice.
    int codes[2][2][4];
    for (int e = 0; e < 2; ++e) {
        const Vec& end = e == 0 ? lo : hi;
        for (int pbit = q.pbits ? 0 : -1; pbit < (q.pbits ? 2 : 0); ++pbit) {
            for (int c = 0; c < channels; ++c) {
                codes[e][std::max(pbit, 0)][c] = quantize(end[c], channel_bits(q, c), pbit);
            }
        }
    }
    Fit best;
    best.error = INT64_MAX;
    if (nearest_pbits && q.pbits == 1) {
        Fit fit;
        for (int e = 0; e < 2; ++e) {
            const Vec& end = e == 0 ? lo : hi;
            float miss[2] = {};
            for (int pbit = 0; pbit < 2; ++pbit) {
                for (int c = 0; c < channels; ++c) {
                    const float d = static_cast<float>(decoded(codes[e][pbit][c], channel_bits(q, c), pbit)) - end[c];
                    miss[pbit] += d * d;
                }
            }
            fit.pbit[e] = miss[1] < miss[0] ? 1 : 0;
            for (int c = 0; c < channels; ++c) fit.code[e][c] = codes[e][fit.pbit[e]][c];
        }
        assign(pts, channels, q, index_bits, limit, fit);
        return fit;
    }
    for (int choice = 0; choice < count; ++choice) {
        Fit fit;
        for (int e = 0; e < 2; ++e) {
            const int pbit = choices[choice][e];
            fit.pbit[e] = std::max(pbit, 0);
            for (int c = 0; c < channels; ++c) fit.code[e][c] = codes[e][fit.pbit[e]][c];
        }
        assign(pts, channels, q, index_bits, std::min(limit, best.error), fit);
        if (fit.error < best.error) best = fit;
    }
    return best;
}

Vec mean_of(const Points& pts, int channels) {
    Vec mean{};
    for (int i = 0; i < pts.count; ++i) {
        for (int c = 0; c < channels; ++c) mean[c] += static_cast<float>(pts.value[i][c]);
    }
    for (int c = 0; c < channels; ++c) mean[c] /= static_cast<float>(pts.count);
    return mean;
}

// The direction of greatest spread of a scatter matrix, by power iteration,
// and the spread along it; zero when there is no spread.
// The channel count is a template argument so the small loops unroll.
template <int channels>
float principal_axis(const float (&scatter)[4][4], int rounds, Vec& axis) {
    axis = Vec{};
    int widest = 0;
    for (int c = 0; c < channels; ++c) {
        if (scatter[c][c] > scatter[widest][widest]) widest = c;
    }
    if (scatter[widest][widest] <= 0.0f) return 0.0f;
    // Each round multiplies by the matrix a column at a time, four rows at
    // once; every row still adds its terms in the same order.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes column[channels];
    for (int b = 0; b < channels; ++b) column[b] = Lanes{scatter[0][b], scatter[1][b], scatter[2][b], scatter[3][b]};
    Lanes v{};
    for (int c = 0; c < channels; ++c) v[c] = scatter[c][widest];
    for (int round = 0; round < rounds; ++round) {
        Lanes next{};
        for (int b = 0; b < channels; ++b) next += column[b] * v[b];
        float norm = 0;
        for (int c = 0; c < channels; ++c) norm += next[c] * next[c];
        norm = std::sqrt(norm);
        if (norm <= 0.0f) break;
        v = next / norm;
    }
    float length = 0;
    for (int c = 0; c < channels; ++c) length += v[c] * v[c];
    length = std::sqrt(length);
    for (int c = 0; c < channels; ++c) v[c] /= length;
    float along = 0;
    for (int a = 0; a < channels; ++a) {
        for (int b = 0; b < channels; ++b) along += v[a] * scatter[a][b] * v[b];
    }
    for (int c = 0; c < channels; ++c) axis[c] = v[c];
    return along;
}

float principal_axis(const float (&scatter)[4][4], int channels, int rounds, Vec& axis) {
    switch (channels) {
        case 1: return principal_axis<1>(scatter, rounds, axis);
        case 3: return principal_axis<3>(scatter, rounds, axis);
        default: return principal_axis<4>(scatter, rounds, axis);
    }
}

// Sums of values and of products of values of a set of pixels, from which
// the scatter about their mean follows without another pass.
struct Moments {
    int count = 0;
    int sum[4] = {};
    int product[4][4] = {};

    void add(const std::uint8_t* px, int sign) {
        count += sign;
        for (int a = 0; a < 4; ++a) {
            sum[a] += sign * px[a];
            for (int b = 0; b < 4; ++b) product[a][b] += sign * px[a] * px[b];
        }
    }

    void add(const Moments& m) {
        count += m.count;
        for (int a = 0; a < 4; ++a) {
            sum[a] += m.sum[a];
            for (int b = 0; b < 4; ++b) product[a][b] += m.product[a][b];
        }
    }
};

// Lanes of partitions ranked side by side.
constexpr int lanes = 4;
using Floats = float __attribute__((vector_size(4 * lanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * lanes)));

Floats select(Ints mask, Floats yes, Floats no) {
    return reinterpret_cast<Floats>((reinterpret_cast<Ints>(yes) & mask) | (reinterpret_cast<Ints>(no) & ~mask));
}

Floats lane_sqrt(Floats x) {
#if defined(__SSE__)
    return reinterpret_cast<Floats>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#else
    for (int l = 0; l < lanes; ++l) x[l] = std::sqrt(x[l]);
    return x;
#endif
}

// `Moments` of one subset in each lane; products only for a <= b.
struct LaneMoments {
    Ints count{};
    Ints sum[4] = {};
    Ints product[4][4] = {};

    static LaneMoments broadcast(const Moments& m) {
        LaneMoments d;
        d.count = Ints{} + m.count;
        for (int a = 0; a < 4; ++a) {
            d.sum[a] = Ints{} + m.sum[a];
            for (int b = a; b < 4; ++b) d.product[a][b] = Ints{} + m.product[a][b];
        }
        return d;
    }

    // Adds `m` in the lanes whose mask is all ones.
    void add(const Moments& m, Ints in) {
        count += in & m.count;
        for (int a = 0; a < 4; ++a) {
            sum[a] += in & m.sum[a];
            for (int b = a; b < 4; ++b) product[a][b] += in & m.product[a][b];
        }
    }

    LaneMoments minus(const LaneMoments& m) const {
        LaneMoments d = *this;
        d.count -= m.count;
        for (int a = 0; a < 4; ++a) {
            d.sum[a] -= m.sum[a];
            for (int b = a; b < 4; ++b) d.product[a][b] -= m.product[a][b];
        }
        return d;
    }
};

// Squared distance of each lane's pixels from the best line through them,
// the quick estimate by which partitions are ranked (four rounds of
// `principal_axis`: a rough ranking is enough).
template <int channels>
Floats line_residuals(const LaneMoments& m) {
    const Floats count = __builtin_convertvector(m.count, Floats);
    Floats scatter[4][4] = {};
    for (int a = 0; a < channels; ++a) {
        for (int b = a; b < channels; ++b) {
            scatter[a][b] = scatter[b][a] = __builtin_convertvector(m.product[a][b], Floats) -
                                            __builtin_convertvector(m.sum[a], Floats) *
                                                __builtin_convertvector(m.sum[b], Floats) / count;
        }
    }
    Floats total{};
    for (int a = 0; a < channels; ++a) total += scatter[a][a];

    // principal_axis<channels> with its four rounds.
    Floats widest = scatter[0][0];
    Floats v[4];
    for (int c = 0; c < channels; ++c) v[c] = scatter[c][0];
    for (int b = 1; b < channels; ++b) {
        const Ints wider = scatter[b][b] > widest;
        widest = select(wider, scatter[b][b], widest);
        for (int c = 0; c < channels; ++c) v[c] = select(wider, scatter[c][b], v[c]);
    }
    const Ints spread = widest > 0.0f;
    Ints live = spread;
    for (int round = 0; round < 4; ++round) {
        Floats next[4];
        for (int a = 0; a < channels; ++a) {
            next[a] = Floats{};
            for (int b = 0; b < channels; ++b) next[a] += scatter[a][b] * v[b];
        }
        Floats norm{};
        for (int c = 0; c < channels; ++c) norm += next[c] * next[c];
        norm = lane_sqrt(norm);
        live &= norm > 0.0f;
        // A lane whose norm vanished stops where it is, as the loop breaks.
        const Floats divisor = select(live, norm, Floats{} + 1.0f);
        for (int c = 0; c < channels; ++c) v[c] = select(live, next[c] / divisor, v[c]);
    }
    Floats length{};
    for (int c = 0; c < channels; ++c) length += v[c] * v[c];
    length = lane_sqrt(length);
    const Floats safe_length = select(spread, length, Floats{} + 1.0f);
    for (int c = 0; c < channels; ++c) v[c] /= safe_length;
    Floats along{};
    for (int a = 0; a < channels; ++a) {
        for (int b = 0; b < channels; ++b) along += v[a] * scatter[a][b] * v[b];
    }
    return total - select(spread, along, Floats{});
}

// Estimates of every two-subset partition in RGB (3 channels) or RGBA (4),
// each worked out when first asked for.
class Ranking {
public:
    explicit Ranking(const Pixels& px) : px_(px) {}

    const float* estimates(int channels) {
        // With one alpha throughout, its scatter terms come out exactly zero
        // and the RGBA estimates are the RGB ones to the bit.
        bool flat_alpha = true;
        for (int i = 1; i < 16; ++i) flat_alpha &= px_[4 * i + 3] == px_[3];
        const int kind = channels == 4 && !flat_alpha ? 1 : 0;
        if (!done_[kind]) {
            kind == 0 ? rank<3>(estimates_[0]) : rank<4>(estimates_[1]);
            done_[kind] = true;
        }
        return estimates_[kind];
    }

private:
    template <int channels>
    void rank(float (&out)[64]) const {
        Moments each[16];
        Moments all;
        for (int i = 0; i < 16; ++i) {
            each[i].add(&px_[4 * i], 1);
            all.add(each[i]);
        }
        // The pixels of each partition's first subset, as bits.
        static const std::array<std::uint16_t, 64> firsts = [] {
            std::array<std::uint16_t, 64> bits{};
            for (int p = 0; p < 64; ++p) {
                for (int i = 0; i < 16; ++i) {
                    if (subset_of(2, p, i) == 0) bits[p] = static_cast<std::uint16_t>(bits[p] | (1 << i));
                }
            }
            return bits;
        }();
        // Four partitions at a time, one to a lane; each lane does what one
        // partition alone would, in the same order, so the estimates are the
        // same to the bit.
        for (int group = 0; group < 64; group += lanes) {
            LaneMoments first;
            for (int i = 0; i < 16; ++i) {
                Ints in;
                for (int l = 0; l < lanes; ++l) in[l] = -((firsts[group + l] >> i) & 1);
                first.add(each[i], in);
            }
            const LaneMoments second = LaneMoments::broadcast(all).minus(first);
            const Floats residual = line_residuals<channels>(first) + line_residuals<channels>(second);
            for (int l = 0; l < lanes; ++l) out[group + l] = residual[l];
        }
    }

    const Pixels& px_;
    bool done_[2] = {};
    float estimates_[2][64] = {};
};

struct Spread {
    Vec mean{};
    Vec axis{};
};

Spread spread_of(const Points& pts, int channels) {
    Spread s;
    s.mean = mean_of(pts, channels);
    float scatter[4][4] = {};
    for (int i = 0; i < pts.count; ++i) {
        float d[4];
        for (int c = 0; c < channels; ++c) d[c] = static_cast<float>(pts.value[i][c]) - s.mean[c];
        for (int a = 0; a < channels; ++a) {
            for (int b = a; b < channels; ++b) scatter[a][b] += d[a] * d[b];
        }
    }
    // Products commute exactly, so the lower half is the upper one's mirror.
    for (int a = 0; a < channels; ++a) {
        for (int b = 0; b < a; ++b) scatter[a][b] = scatter[b][a];
    }
    principal_axis(scatter, channels, 8, s.axis);
    return s;
}

// Endpoints at the extremes of the points along their axis of spread.
std::pair<Vec, Vec> initial_endpoints(const Points& pts, int channels) {
    const Spread s = spread_of(pts, channels);
    float lo_t = 0, hi_t = 0;
    for (int i = 0; i < pts.count; ++i) {
        float t = 0;
        for (int c = 0; c < channels; ++c) t += (static_cast<float>(pts.value[i][c]) - s.mean[c]) * s.axis[c];
        lo_t = std::min(lo_t, t);
        hi_t = std::max(hi_t, t);
    }
    Vec lo{}, hi{};
    for (int c = 0; c < channels; ++c) {
        lo[c] = std::clamp(s.mean[c] + s.axis[c] * lo_t, 0.0f, 255.0f);
        hi[c] = std::clamp(s.mean[c] + s.axis[c] * hi_t, 0.0f, 255.0f);
    }
    return {lo, hi};
}

// Endpoints of least squared error for fixed indices; false when the
// indices do not determine them (all equal).
bool least_squares(const Points& pts, int channels, int index_bits, const Fit& fit, Vec& lo, Vec& hi) {
    const auto w = weights(index_bits);
    float aa = 0, ab = 0, bb = 0;
    Vec ax{}, bx{};
    for (int i = 0; i < pts.count; ++i) {
        const float b = static_cast<float>(w[fit.index[i]]) / 64.0f;
        const float a = 1.0f - b;
        aa += a * a;
        ab += a * b;
        bb += b * b;
        for (int c = 0; c < channels; ++c) {
            ax[c] += a * static_cast<float>(pts.value[i][c]);
            bx[c] += b * static_cast<float>(pts.value[i][c]);
        }
    }
    const float det = aa * bb - ab * ab;
    if (std::abs(det) < 1e-6f) return false;
    for (int c = 0; c < channels; ++c) {
        lo[c] = std::clamp((bb * ax[c] - ab * bx[c]) / det, 0.0f, 255.0f);
        hi[c] = std::clamp((aa * bx[c] - ab * ax[c]) / det, 0.0f, 255.0f);
    }
    return true;
}

// `initial_endpoints` of the point sets of one block, each worked out when
// first asked for: modes 1 and 3 try the same partitions, mode 7 fits each
// of its subsets quickly and then fully, mode 6 and mode 7's first test fit
// the whole block, and modes 4 and 5 fit the same colours and scalars. A
// set is named by its pixels, its channel count and the rotation that put
// a channel last.
class Starts {
public:
    const std::pair<Vec, Vec>& of(const Points& pts, int channels, int rotation = 0) {
        std::uint32_t key = static_cast<std::uint32_t>(channels) << 16 | static_cast<std::uint32_t>(rotation) << 20;
        for (int i = 0; i < pts.count; ++i) key |= 1u << pts.pixel[i];
        for (int k = 0; k < count_; ++k) {
            if (keys_[k] == key) return ends_[k];
        }
        const int k = count_ < size ? count_++ : size - 1;
        keys_[k] = key;
        ends_[k] = initial_endpoints(pts, channels);
        return ends_[k];
    }

private:
    // More sets than any block asks for; past it the last entry is reused.
    static constexpr int size = 64;
    int count_ = 0;
    std::uint32_t keys_[size];
    std::pair<Vec, Vec> ends_[size];
};

// The fit with endpoints at the points' extremes, before any refinement;
// one whose error would reach `limit` comes back with the largest error.
Fit first_fit(const Points& pts, int channels, const Quant& q, int index_bits, const std::pair<Vec, Vec>& ends,
              std::int64_t limit = INT64_MAX, bool nearest_pbits = false) {
    return quantize_fit(pts, channels, q, index_bits, ends.first, ends.second, limit, nearest_pbits);
}

// Least-squares refinements of a first fit. A fit is wanted only with an
// error below `budget`; one that isn't may come back with any error from
// `budget` up.
Fit refine_fit(const Points& pts, int channels, const Quant& q, int index_bits, int iterations,
               std::int64_t budget, const Fit& first) {
    Vec lo, hi;
    Fit best = first;
    Fit current = best;
    for (int round = 0; round < iterations && best.error > 0; ++round) {
        if (!least_squares(pts, channels, index_bits, current, lo, hi)) break;
        // The last round's fit matters only if it beats the best.
        const std::int64_t limit = round + 1 == iterations ? std::min(best.error, budget) : INT64_MAX;
        Fit next = quantize_fit(pts, channels, q, index_bits, lo, hi, limit);
        if (next.error < best.error) best = next;
        // The same indices would give the same endpoints again.
        const bool settled = std::equal(next.index, next.index + pts.count, current.index);
        current = next;
        if (settled) break;
    }
    return best;
}

Fit fit_points(const Points& pts, int channels, const Quant& q, int index_bits, int iterations,
               std::int64_t budget, const std::pair<Vec, Vec>& ends) {
    return refine_fit(pts, channels, q, index_bits, iterations, budget,
                      first_fit(pts, channels, q, index_bits, ends));
}

// Refinement seldom takes more than half off a first fit's error, so a
// candidate whose quick first fits add up to two and a half times the
// error it must beat, or more, is given up (on gradients, noise, edges and
// cut-outs this has cost no measurable quality). The first fits' error that leaves a
// candidate hope, given the error `fixed` it has whatever its fits and the
// error `wanted` it must beat:
std::int64_t hopeless_first_errors(std::int64_t fixed, std::int64_t wanted) {
    if (wanted == INT64_MAX) return INT64_MAX;
    return 5 * (wanted - fixed) / 2;
}

Points subset_points(const Pixels& px, int subsets, int partition, int subset) {
    Points pts;
    for (int i = 0; i < 16; ++i) {
        if (subset_of(subsets, partition, i) != subset) continue;
        for (int c = 0; c < 4; ++c) pts.value[pts.count][c] = px[4 * i + c];
        pts.pixel[pts.count] = i;
        ++pts.count;
    }
    return pts;
}

// Flips a subset's endpoints and indices when its anchor index has its top
// bit set, since the format implies that bit zero.
void fix_anchor(Fit& fit, const Points& pts, int anchor, int index_bits) {
    const int top = (1 << index_bits) - 1;
    for (int i = 0; i < pts.count; ++i) {
        if (pts.pixel[i] != anchor) continue;
        if (fit.index[i] < (1 << (index_bits - 1))) return;
    }
    std::swap(fit.code[0], fit.code[1]);
    std::swap(fit.pbit[0], fit.pbit[1]);
    for (int i = 0; i < pts.count; ++i) fit.index[i] = static_cast<std::uint8_t>(top - fit.index[i]);
}

struct Candidate {
    Block block{};
    std::int64_t error = INT64_MAX;
};

// Modes 1, 3, 6 and 7: every channel on one index set. A candidate whose
// error would reach `bound` is not wanted: its search stops early and it
// comes back with the largest error.
Candidate encode_joint(const Pixels& px, int mode, Ranking& ranking, Starts& starts, std::int64_t bound) {
    const ModeInfo& info = modes[mode];
    const int channels = info.alpha_bits > 0 ? 4 : 3;
    const Quant q{info.color_bits, info.alpha_bits, info.endpoint_pbits ? 1 : info.shared_pbits ? 2 : 0};
    std::int64_t alpha_error = 0;
    if (channels == 3) {
        for (int i = 0; i < 16; ++i) alpha_error += (255 - px[4 * i + 3]) * (255 - px[4 * i + 3]);
    }

    // Alpha alone may already rule the mode out.
    if (alpha_error >= bound) return Candidate{};

    // Mode 7's endpoints on one line through the whole block, with the fine
    // indices of mode 6: its partitions rarely do much better than that
    // where its coarse endpoints are what holds it back, so when even that
    // is far past the error to beat, neither ranking nor partition is tried.
    if (mode == 7 && bound < INT64_MAX) {
        const std::int64_t hope = hopeless_first_errors(0, bound);
        const Points all = subset_points(px, 1, 0, 0);
        if (first_fit(all, channels, q, 4, starts.of(all, channels), hope, true).error >= hope) return Candidate{};
    }

    int tried[64] = {0};
    int tries = 1;
    if (info.subsets > 1) {
        const float* estimates = ranking.estimates(channels);
        std::pair<float, int> ranked[64];
        for (int p = 0; p < 64; ++p) ranked[p] = {estimates[p], p};
        tries = fast_skip_threshold(mode);
        std::partial_sort(ranked, ranked + tries, ranked + 64);
        for (int t = 0; t < tries; ++t) tried[t] = ranked[t].second;
    }

    Candidate best;
    int best_partition = 0;
    Fit best_fits[2];
    for (int t = 0; t < tries; ++t) {
        const int partition = tried[t];
        const std::int64_t wanted = std::min(best.error, bound);
        Points pts[2];
        Fit fits[2];
        for (int s = 0; s < info.subsets; ++s) pts[s] = subset_points(px, info.subsets, partition, s);
        if (mode == 7) {
            // What is left of the quick first fits' hope after each subset's.
            std::int64_t hope = hopeless_first_errors(alpha_error, wanted);
            for (int s = 0; s < info.subsets && hope > 0; ++s) {
                const Fit quick = first_fit(pts[s], channels, q, info.index_bits, starts.of(pts[s], channels), hope,
                                            true);
                hope = quick.error >= hope ? 0 : hope == INT64_MAX ? hope : hope - quick.error;
            }
            if (hope <= 0) continue;
        }
        for (int s = 0; s < info.subsets; ++s) {
            fits[s] = first_fit(pts[s], channels, q, info.index_bits, starts.of(pts[s], channels));
        }
        std::int64_t error = alpha_error;
        // Errors only add up, so a partition already past the best can't win.
        for (int s = 0; s < info.subsets && error < wanted; ++s) {
            fits[s] = refine_fit(pts[s], channels, q, info.index_bits, refine_iterations[mode], wanted - error,
                                 fits[s]);
            error = fits[s].error == INT64_MAX ? INT64_MAX : error + fits[s].error;
        }
        if (error < wanted) {
            best.error = error;
            best_partition = partition;
            std::copy(fits, fits + 2, best_fits);
        }
    }

    if (best.error == INT64_MAX) return best;

    Points pts[2];
    std::uint8_t index[16] = {};
    for (int s = 0; s < info.subsets; ++s) {
        pts[s] = subset_points(px, info.subsets, best_partition, s);
        fix_anchor(best_fits[s], pts[s], anchor_of(info.subsets, best_partition, s), info.index_bits);
        for (int i = 0; i < pts[s].count; ++i) index[pts[s].pixel[i]] = best_fits[s].index[i];
    }

    BitWriter out;
    out.put(1 << mode, mode + 1);
    out.put(best_partition, info.partition_bits);
    for (int c = 0; c < channels; ++c) {
        const int bits = c < 3 ? info.color_bits : info.alpha_bits;
        for (int s = 0; s < info.subsets; ++s) {
            out.put(best_fits[s].code[0][c], bits);
            out.put(best_fits[s].code[1][c], bits);
        }
    }
    for (int s = 0; s < info.subsets; ++s) {
        if (info.endpoint_pbits) {
            out.put(best_fits[s].pbit[0], 1);
            out.put(best_fits[s].pbit[1], 1);
        } else if (info.shared_pbits) {
            out.put(best_fits[s].pbit[0], 1);
        }
    }
    for (int i = 0; i < 16; ++i) {
        bool anchor = false;
        for (int s = 0; s < info.subsets; ++s) anchor |= anchor_of(info.subsets, best_partition, s) == i;
        out.put(index[i], info.index_bits - (anchor ? 1 : 0));
    }
    best.block = out.block;
    return best;
}

// Modes 4 and 5: colour and one scalar channel on separate index sets.
Candidate encode_separate(const Pixels& px, int mode, Starts& starts, std::int64_t bound) {
    const ModeInfo& info = modes[mode];
    Candidate best;
    for (int channel = mode45_channel0; channel < 4; ++channel) {
        const int rotation = channel == 3 ? 0 : channel + 1;
        Points color;
        Points scalar;
        color.count = scalar.count = 16;
        for (int i = 0; i < 16; ++i) {
            int v[4] = {px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]};
            std::swap(v[channel], v[3]);
            for (int c = 0; c < 3; ++c) color.value[i][c] = v[c];
            scalar.value[i][0] = v[3];
            color.pixel[i] = scalar.pixel[i] = i;
        }
        const int selections = info.index_selection_bits ? 2 : 1;
        for (int selection = 0; selection < selections; ++selection) {
            const int color_index_bits = selection ? info.index2_bits : info.index_bits;
            const int scalar_index_bits = selection ? info.index_bits : info.index2_bits;
            const std::int64_t wanted = std::min(best.error, bound);
            Fit cf = fit_points(color, 3, Quant{info.color_bits, 0, 0}, color_index_bits, refine_iterations[mode],
                                wanted, starts.of(color, 3, rotation));
            if (cf.error >= wanted) continue;
            Fit af = fit_points(scalar, 1, Quant{info.alpha_bits, 0, 0}, scalar_index_bits,
                                refine_iterations_channel, wanted - cf.error, starts.of(scalar, 1, rotation));
            if (af.error >= wanted - cf.error) continue;
            const std::int64_t error = cf.error + af.error;
            if (error >= best.error || error >= bound) continue;
            best.error = error;
            fix_anchor(cf, color, 0, color_index_bits);
            fix_anchor(af, scalar, 0, scalar_index_bits);
            const Fit& first = selection ? af : cf;
            const Fit& second = selection ? cf : af;

            BitWriter out;
            out.put(1 << mode, mode + 1);
            out.put(rotation, info.rotation_bits);
            out.put(selection, info.index_selection_bits);
            for (int c = 0; c < 3; ++c) {
                out.put(cf.code[0][c], info.color_bits);
                out.put(cf.code[1][c], info.color_bits);
            }
            out.put(af.code[0][0], info.alpha_bits);
            out.put(af.code[1][0], info.alpha_bits);
            for (int i = 0; i < 16; ++i) out.put(first.index[i], info.index_bits - (i == 0 ? 1 : 0));
            for (int i = 0; i < 16; ++i) out.put(second.index[i], info.index2_bits - (i == 0 ? 1 : 0));
            best.block = out.block;
        }
    }
    return best;
}

Candidate encode_mode(const Pixels& px, int mode, Ranking& ranking, Starts& starts, std::int64_t bound) {
    return mode == 4 || mode == 5 ? encode_separate(px, mode, starts, bound)
                                  : encode_joint(px, mode, ranking, starts, bound);
}

}  // namespace

Block encode_block(const Pixels& pixels) {
    Ranking ranking(pixels);
    Starts starts;
    // Mode 6 wins most blocks; knowing its error first lets the other modes
    // give up as soon as they can't beat it. The earlier of equal modes
    // still wins: those before 6 need only tie with it.
    const Candidate six = encode_mode(pixels, 6, ranking, starts, INT64_MAX);
    Candidate best;
    for (int mode : {1, 3, 4, 5, 6, 7}) {
        std::int64_t bound = best.error;
        if (mode < 6 && six.error < INT64_MAX) bound = std::min(bound, six.error + 1);
        Candidate c = mode == 6 ? six : encode_mode(pixels, mode, ranking, starts, bound);
        if (c.error < best.error) best = c;
        if (best.error == 0) break;
    }
    return best.block;
}

Block encode_block_in_mode(const Pixels& pixels, int mode) {
    Ranking ranking(pixels);
    Starts starts;
    return encode_mode(pixels, mode, ranking, starts, INT64_MAX).block;
}

}  // namespace zvk_assets::bc7
