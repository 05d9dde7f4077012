#pragma once
// The shortest decimal that reads back to a given double or float, the
// closest to it where several have that length, the larger of two equally
// close ones (as Rust's own formatting breaks that tie): the digits that
// Rust-style number text lays out. Computed with one 128-bit (64-bit for float)
// multiplication per bound, without big numbers, allocation or branches
// on the value, because the state checksum formats thousands of numbers
// every tick beside a hash that a mispredicted branch would leave idle.
//
// Schubfach's method: with k chosen so that the rounding interval of the
// value holds at most one multiple of 10^(k+1) and at least one of 10^k,
// the value and both ends of its interval are scaled by 10^-k through a
// rounded-up 128-bit power of ten, rounded to odd so that comparisons with
// the candidates stay exact. The shorter candidate wins where it lies
// inside; otherwise the multiple of 10^k nearest to the value, rounding a
// value exactly halfway up.

#include <bit>
#include <cstdint>

namespace zvk_core {

// digits x 10^exponent, digits without trailing zeros (1 to 17 of them).
struct Decimal {
    std::uint64_t digits = 0;
    int exponent = 0;
};

namespace detail {

struct Pow10 {
    std::uint64_t high, low;
};

// 10^e for e from pow10_first to 324, as 128-bit fractions rounded up with
// the top bit set (shortest_decimal.cpp, written by tools/make_pow10_table.py).
inline constexpr int pow10_first = -292;
extern const Pow10 pow10_table[];

inline constexpr std::uint64_t pow10_u64[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

using u128 = unsigned __int128;

// floor(log10(2^q)), floor(log10(3/4 * 2^q)) and floor(log2(10^e)) over the
// exponents a double can have (checked exactly by the table's generator).
constexpr int floor_log10_pow2(int q) { return (q * 1262611) >> 22; }
constexpr int floor_log10_three_quarters_pow2(int q) { return (q * 1262611 - 524031) >> 22; }
constexpr int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }

// (g * cp) / 2^128 rounded to odd. The power is rounded up by less than one
// unit, so a product that should be whole comes out above it by less than
// 2^-69: only a fraction of at least 2^-63 counts as one.
inline std::uint64_t round_to_odd(Pow10 g, std::uint64_t cp) {
    const u128 x = static_cast<u128>(g.low) * cp;
    const u128 y = static_cast<u128>(g.high) * cp;
    const std::uint64_t z = static_cast<std::uint64_t>(y) + static_cast<std::uint64_t>(x >> 64);
    const std::uint64_t whole = static_cast<std::uint64_t>(y >> 64) + (z < static_cast<std::uint64_t>(y));
    return whole | (z > 1);
}

// The same in 64 bits for float: the power's high half, rounded up, and a
// product below 2^30, so a whole product comes out above by less than 2^-34.
inline std::uint32_t round_to_odd(std::uint64_t g, std::uint32_t cp) {
    const u128 p = static_cast<u128>(g) * cp;
    const auto whole = static_cast<std::uint32_t>(p >> 64);
    return whole | ((static_cast<std::uint64_t>(p) >> 32) != 0);
}

// Drops up to 31 trailing zeros, largest steps first, each step taken or
// not by a select. Digits without a trailing zero leave at once: the values
// a checksum formats afresh each tick are mostly full-length ones, so the
// test predicts well and spares them the five steps.
inline Decimal strip(std::uint64_t digits, int exponent) {
    if (digits % 10 != 0) return {digits, exponent};
    const auto step = [&](std::uint64_t p, int count) {
        const std::uint64_t q = digits / p;
        const bool whole = q * p == digits;
        digits = whole ? q : digits;
        exponent += whole ? count : 0;
    };
    step(10000000000000000ull, 16);
    step(100000000ull, 8);
    step(10000ull, 4);
    step(100ull, 2);
    step(10ull, 1);
    return {digits, exponent};
}

// The bounds and the value scaled by 10^-k, in quarter units, rounded to
// odd; `even` when the bounds themselves read back to the value.
template <class U>
Decimal choose(U lower, U upper, U vb, int k, bool even) {
    lower += !even;
    upper -= !even;
    const U s = vb / 4;
    const U sp = s / 10;
    const bool up_inside = lower <= 40 * sp;
    const bool wp_inside = 40 * sp + 40 <= upper;
    const bool shorter = s >= 10 && up_inside != wp_inside;
    const bool u_inside = lower <= 4 * s;
    const bool w_inside = 4 * s + 4 <= upper;
    const U mid = 4 * s + 2;
    const bool round_up = vb >= mid;
    const U longer = s + (u_inside != w_inside ? w_inside : round_up);
    return strip(shorter ? sp + wp_inside : longer, shorter ? k + 1 : k);
}

}  // namespace detail

// `magnitude` is finite and greater than zero.
inline Decimal shortest_decimal(double magnitude) {
    using namespace detail;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    const std::uint64_t c = biased != 0 ? fraction | std::uint64_t{1} << 52 : fraction;
    const int q = biased != 0 ? biased - 1075 : -1074;
    const bool closer_below = fraction == 0 && biased > 1;
    const int k = closer_below ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    const int h = q + floor_log2_pow10(-k) + 1;
    const Pow10 g = pow10_table[-k - pow10_first];
    return choose(round_to_odd(g, (4 * c - 2 + closer_below) << h), round_to_odd(g, (4 * c + 2) << h),
                  round_to_odd(g, (4 * c) << h), k, (c & 1) == 0);
}

inline Decimal shortest_decimal(float magnitude) {
    using namespace detail;
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t fraction = bits & ((std::uint32_t{1} << 23) - 1);
    const int biased = static_cast<int>(bits >> 23) & 0xff;
    const std::uint32_t c = biased != 0 ? fraction | std::uint32_t{1} << 23 : fraction;
    const int q = biased != 0 ? biased - 150 : -149;
    const bool closer_below = fraction == 0 && biased > 1;
    const int k = closer_below ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    const int h = q + floor_log2_pow10(-k) + 1;
    const std::uint64_t g = pow10_table[-k - pow10_first].high + 1;
    return choose(round_to_odd(g, (4 * c - 2 + closer_below) << h), round_to_odd(g, (4 * c + 2) << h),
                  round_to_odd(g, (4 * c) << h), k, (c & 1) == 0);
}

// The number of decimal digits of v, 1 for 0.
inline int decimal_length(std::uint64_t v) {
    v |= 1;
    const int t = ((64 - std::countl_zero(v)) * 1233) >> 12;
    return t + 1 - (v < detail::pow10_u64[t]);
}

// Eight decimal digits of v < 10^8 as ASCII, the first in the lowest byte:
// the halves, quarters and digits split side by side in the lanes of one
// 64-bit word.
inline std::uint64_t ascii8(std::uint32_t v) {
    const std::uint64_t halves = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    return (tens | ((pairs - 10 * tens) << 8)) + 0x3030303030303030ull;
}

// Writes the `length` decimal digits of v (its decimal_length) at out.
void write_decimal_digits(char* out, std::uint64_t v, int length);

}  // namespace zvk_core
