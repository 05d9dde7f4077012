#pragma once
// The Debug text of a double or float (Rust's `{:?}`: "1.0", "-0.0",
// "0.30000000000000004", "1e16", "9e-5") laid out inside a small room.
// Magnitudes below 100, most of a match state, take a short way: whole
// values from a digit-pair table, others as their digits stored as whole
// words ending at the text's end, the integer part and the point stored
// over the front, later stores winning; values decaying towards zero, in
// exponent form, the same way with the first digit moved before the point
// and the exponent stored after. Each byte of the text then comes from one
// store, which a reader taking the bytes one at a time (the state hash)
// gets straight back without waiting for the stores to reach the cache.
// Everything else goes through rust_fmt.cpp.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "zvk_core/shortest_decimal.hpp"

namespace zvk_core {

// A text laid out here starts at most 24 bytes in, so that at least 40 of
// the room's bytes follow its start, for callers that copy a fixed size.
struct NumberRoom {
    char bytes[64];
};

// NaN, the infinities, magnitudes of 100 and more.
std::string_view debug_text_rare(NumberRoom& room, double value);
std::string_view debug_text_rare(NumberRoom& room, float value);

namespace detail {

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void store_word(char* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

// `whole` below 100 before the point, then ".0" for a whole value or the
// digits of `d` after it; the sign last, over the pair's leading zero.
inline std::string_view small_text(NumberRoom& room, bool negative, std::uint32_t whole, const Decimal* d) {
    char* const body = room.bytes + 24;
    const int whole_length = whole < 10 ? 1 : 2;
    char* end = body + whole_length + 2;
    if (d != nullptr) {
        // 1e-4 <= value < 100 and not whole: the shortest digits end with
        // the last fraction digit, at most 17 of them and at most 20 places.
        end = body + whole_length + 1 - d->exponent;
        const std::uint64_t v = d->digits;
        store_word(end - 24, 0x3030303030303030ull | (v / 10000000000000000ull) << 56);
        store_word(end - 16, ascii8(static_cast<std::uint32_t>(v / 100000000 % 100000000)));
        store_word(end - 8, ascii8(static_cast<std::uint32_t>(v % 100000000)));
    } else {
        std::memcpy(body + whole_length, ".0", 2);
    }
    std::memcpy(body + whole_length - 2, digit_pairs + 2 * whole, 2);
    body[whole_length] = '.';
    body[-1] = '-';
    char* const start = body - negative;
    return {start, static_cast<std::size_t>(end - start)};
}

// 0 < value < 1e-4: the first digit, the point and the others only when
// there are others, then "e-" and the exponent's one to three digits.
inline std::string_view tiny_text(NumberRoom& room, bool negative, Decimal d) {
    char* const first = room.bytes + 24;
    const int n = decimal_length(d.digits);
    // All digits one place to the right of their final places, then the
    // first copied back over the front and the point written after it.
    char* const digits_end = first + n + 1;
    const std::uint64_t v = d.digits;
    store_word(digits_end - 24, 0x3030303030303030ull | (v / 10000000000000000ull) << 56);
    store_word(digits_end - 16, ascii8(static_cast<std::uint32_t>(v / 100000000 % 100000000)));
    store_word(digits_end - 8, ascii8(static_cast<std::uint32_t>(v % 100000000)));
    first[0] = first[1];
    first[1] = '.';
    // One digit has no point: the exponent goes over it.
    char* const e = digits_end - (n == 1);
    const auto x = static_cast<std::uint32_t>(-(d.exponent + n - 1));
    const int x_length = 1 + (x >= 10) + (x >= 100);
    const std::uint64_t x_digits =
        (0x303030u | (x / 100) | (x / 10 % 10) << 8 | (x % 10) << 16) >> (8 * (3 - x_length));
    store_word(e, 0x2d65u | x_digits << 16);
    first[-1] = '-';
    char* const start = first - negative;
    return {start, static_cast<std::size_t>(e + 2 + x_length - start)};
}

template <class F>
std::string_view debug_text(NumberRoom& room, F value) {
    const F magnitude = std::fabs(value);
    if (magnitude < F(100)) {
        const auto whole = static_cast<std::uint32_t>(magnitude);
        if (magnitude == static_cast<F>(whole)) return small_text(room, std::signbit(value), whole, nullptr);
        if (magnitude >= F(1e-4)) {
            const Decimal d = shortest_decimal(magnitude);
            return small_text(room, std::signbit(value), whole, &d);
        }
        return tiny_text(room, std::signbit(value), shortest_decimal(magnitude));
    }
    return debug_text_rare(room, value);
}

}  // namespace detail

inline std::string_view debug_text(NumberRoom& room, double value) { return detail::debug_text(room, value); }
inline std::string_view debug_text(NumberRoom& room, float value) { return detail::debug_text(room, value); }

}  // namespace zvk_core
