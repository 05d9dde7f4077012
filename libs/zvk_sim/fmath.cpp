#include "zvk_sim/fmath.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "zvk_sim/fmath_constants.hpp"

namespace zvk_sim::fmath {

namespace {

using namespace detail;
using u128 = unsigned __int128;

// A value carried as an unevaluated sum hi + lo with |lo| far below |hi|.
struct Pair {
    double hi = 0.0;
    double lo = 0.0;
};

constexpr double quarter_pi = 0x1.921fb54442d18p-1;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 2^e for an e in the normal exponent range; exact.
double pow2(int e) { return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52); }

// a * b exactly as p + e (Dekker's product; no fused multiply-add needed).
Pair two_prod(double a, double b) {
    constexpr double split = 134217729.0;  // 2^27 + 1
    const double ca = split * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = split * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

// a + b exactly as s + e, for any order of magnitudes (Knuth).
Pair two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

template <std::size_t N>
double horner(const double (&c)[N], double z) {
    double p = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) p = p * z + c[i];
    return p;
}

// Reduces a finite ax >= pi/4 to ax = n * pi/2 + r with |r| <= pi/4, by
// multiplying its integer mantissa with a 192-bit window of 2/pi: exact
// enough for every double, however large. Returns n mod 4.
int reduce(double ax, Pair& r) {
    const auto bits = std::bit_cast<std::uint64_t>(ax);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;  // ax = m * 2^e
    // Bits of 2/pi above position e - 1 after the point only add multiples
    // of 4 to ax * 2/pi, which the quadrant does not need.
    const int start = e - 1 + 63;
    const int w = start >> 6;
    const int sh = start & 63;
    auto window = [&](int k) {
        const std::uint64_t a = two_over_pi_bits[w + k];
        if (sh == 0) return a;
        return (a << sh) | (two_over_pi_bits[w + k + 1] >> (64 - sh));
    };
    const std::uint64_t w0 = window(0), w1 = window(1), w2 = window(2);

    u128 t = static_cast<u128>(m) * w2;
    const auto p0 = static_cast<std::uint64_t>(t);
    t = static_cast<u128>(m) * w1 + (t >> 64);
    const auto p1 = static_cast<std::uint64_t>(t);
    t = static_cast<u128>(m) * w0 + (t >> 64);
    const auto p2 = static_cast<std::uint64_t>(t);

    // The product is ax * 2/pi scaled by 2^190: bits 190 and 191 hold the
    // quadrant, the 128 bits below them the fraction.
    int n = static_cast<int>((p2 >> 62) & 3);
    u128 f = (static_cast<u128>(p2 & ((std::uint64_t{1} << 62) - 1)) << 66) | (static_cast<u128>(p1) << 2) |
             (p0 >> 62);
    bool negative = false;
    if (f >> 127) {  // fraction >= 1/2: take it as fraction - 1
        f = ~f + 1;
        negative = true;
        n = (n + 1) & 3;
    }
    if (f == 0) {
        r = {};
        return n;
    }
    const auto top = static_cast<std::uint64_t>(f >> 64);
    const int lz = top != 0 ? std::countl_zero(top) : 64 + std::countl_zero(static_cast<std::uint64_t>(f));
    f <<= lz;
    const auto h = static_cast<std::int64_t>(f >> 75);                                          // 53 bits
    const auto l = static_cast<std::int64_t>((f >> 22) & ((u128{1} << 53) - 1));                // next 53
    const double fh = static_cast<double>(h) * pow2(-53 - lz);
    const double fl = static_cast<double>(l) * pow2(-106 - lz);

    Pair p = two_prod(fh, pio2_hi);
    p.lo += fh * pio2_lo + fl * pio2_hi;
    const double hi = p.hi + p.lo;
    const double lo = p.lo - (hi - p.hi);
    r = negative ? Pair{-hi, -lo} : Pair{hi, lo};
    return n;
}

// sin(x + y) for |x| <= pi/4 and |y| below half an ulp of x.
double sin_kernel(double x, double y) {
    const double z = x * x;
    const double tail = x * z * horner(sin_series, z);
    return x + (tail + y * (1.0 - 0.5 * z));
}

// cos(x + y) likewise; 1 - x^2/2 is formed exactly so that only the final
// addition rounds at full size.
double cos_kernel(double x, double y) {
    const Pair zz = two_prod(x, x);
    const double z = zz.hi;
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    const double w_err = (1.0 - w) - hz;
    const double tail = z * z * horner(cos_series, z);
    return w + (w_err + (tail - 0.5 * zz.lo - x * y));
}

bool finite(double x) { return (std::bit_cast<std::uint64_t>(x) & 0x7ff0000000000000ull) != 0x7ff0000000000000ull; }

double abs(double x) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffull); }

}  // namespace

double sin(double x) {
    if (!finite(x)) return nan;
    const double ax = abs(x);
    if (ax < 0x1p-27) return x;
    if (ax <= quarter_pi) return sin_kernel(x, 0.0);
    Pair r;
    const int n = reduce(ax, r);
    double s = 0.0;
    switch (n) {
        case 0: s = sin_kernel(r.hi, r.lo); break;
        case 1: s = cos_kernel(r.hi, r.lo); break;
        case 2: s = -sin_kernel(r.hi, r.lo); break;
        default: s = -cos_kernel(r.hi, r.lo); break;
    }
    return x < 0 ? -s : s;
}

double cos(double x) {
    if (!finite(x)) return nan;
    const double ax = abs(x);
    if (ax < 0x1p-27) return 1.0;
    if (ax <= quarter_pi) return cos_kernel(ax, 0.0);
    Pair r;
    const int n = reduce(ax, r);
    switch (n) {
        case 0: return cos_kernel(r.hi, r.lo);
        case 1: return -sin_kernel(r.hi, r.lo);
        case 2: return -cos_kernel(r.hi, r.lo);
        default: return sin_kernel(r.hi, r.lo);
    }
}

double acos(double x) {
    if (!(x >= -1.0 && x <= 1.0)) return nan;
    if (x == 1.0) return 0.0;
    if (x == -1.0) return pi_hi;
    const double ax = abs(x);
    if (ax <= 0.5) {
        // pi/2 - asin x, with pi/2 - x formed exactly.
        const double z = x * x;
        const double t = x * z * horner(asin_series, z);
        const Pair s = two_sum(pio2_hi, -x);
        return s.hi + (s.lo + (pio2_lo - t));
    }
    // acos x = 2 asin sqrt((1 - x) / 2) for x > 1/2, pi minus that for x < -1/2.
    const double z = (1.0 - ax) * 0.5;  // exact
    const double s = std::sqrt(z);
    // s = head + c with head's low 32 bits cleared, so head * head is exact.
    const double head = std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) & 0xffffffff00000000ull);
    const double c = (z - head * head) / (s + head);
    const double w = s * z * horner(asin_series, z);
    if (x > 0) return 2.0 * (head + (c + w));
    const Pair d = two_sum(pi_hi, -2.0 * head);
    return d.hi + (d.lo + (pi_lo - 2.0 * (c + w)));
}

double exp(double x) {
    if (x != x) return nan;
    if (x > 710.0) return std::numeric_limits<double>::infinity();
    if (x < -746.0) return 0.0;
    if (abs(x) < 0x1p-54) return 1.0 + x;
    // x = k ln2 + r, |r| <= ln2 / 2, with r carried as r + rc.
    constexpr double round_magic = 0x1.8p52;
    const double kd = (x * inv_ln2 + round_magic) - round_magic;
    const int k = static_cast<int>(kd);
    const double hi = x - kd * ln2_hi;  // exact: k * ln2_hi has spare bits
    const double lo = kd * ln2_lo;
    const double r = hi - lo;
    const double rc = (hi - r) - lo;
    const double t = r * r * horner(exp_series, r);
    const double s1 = 1.0 + r;
    const double e1 = (1.0 - s1) + r;
    double y = s1 + (e1 + (t + rc * (1.0 + r)));
    int scale = k;
    if (scale > 1023) {
        y *= 2.0;
        scale -= 1;
    }
    if (scale < -1021) return (y * pow2(scale + 1000)) * pow2(-1000);  // one rounding into the subnormals
    return y * pow2(scale);
}

float sin_f32(float x) { return static_cast<float>(sin(static_cast<double>(x))); }

float cos_f32(float x) { return static_cast<float>(cos(static_cast<double>(x))); }

}  // namespace zvk_sim::fmath
