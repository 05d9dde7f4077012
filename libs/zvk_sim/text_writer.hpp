#pragma once
// The state text of the simulation's records, fed piece by piece into a
// 64-bit FNV-1a hash or, for tests and tools, into a string. Numbers print
// as a structural debug rendering does: shortest round-trip float digits
// ("1.0", "-0.0", "1e16", "9e-5"), "None"/"Some(..)", lists "[a, b]",
// tuples "(a, b)" and records "Name { field: value }".
//
// A sink travels by value from writer to writer and comes back as the
// result, so that the hash state stays in a register: the hash is one
// serial multiply chain, and while it runs over one piece the processor
// formats the next number beside it. Gathering the text first and hashing
// it afterwards would run the two one after the other.

#include <cstdint>
#include <string>
#include <string_view>

#include "zvk_core/number_text.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/shortest_decimal.hpp"

namespace zvk_sim::text {

inline constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state = fnv_offset) {
    for (const char c : bytes) {
        state ^= static_cast<unsigned char>(c);
        state *= fnv_prime;
    }
    return state;
}

// The hash of the text written so far.
struct Hash {
    std::uint64_t state = fnv_offset;
    [[nodiscard]] Hash add(std::string_view piece) const { return {fnv1a(piece, state)}; }

    // A number's text, at most 32 bytes: straight-line steps entered by one
    // jump on the length, three instructions a byte where the loop takes
    // five, leaving more of the processor to format the next number.
    [[nodiscard]] Hash add_number(std::string_view piece) const {
        std::uint64_t h = state;
        const auto* end = reinterpret_cast<const unsigned char*>(piece.data()) + piece.size();
#define ZVK_FNV_STEP(k) \
    case k: h = (h ^ end[-(k)]) * fnv_prime; [[fallthrough]];
        switch (piece.size()) {
            ZVK_FNV_STEP(32) ZVK_FNV_STEP(31) ZVK_FNV_STEP(30) ZVK_FNV_STEP(29) ZVK_FNV_STEP(28) ZVK_FNV_STEP(27)
            ZVK_FNV_STEP(26) ZVK_FNV_STEP(25) ZVK_FNV_STEP(24) ZVK_FNV_STEP(23) ZVK_FNV_STEP(22) ZVK_FNV_STEP(21)
            ZVK_FNV_STEP(20) ZVK_FNV_STEP(19) ZVK_FNV_STEP(18) ZVK_FNV_STEP(17) ZVK_FNV_STEP(16) ZVK_FNV_STEP(15)
            ZVK_FNV_STEP(14) ZVK_FNV_STEP(13) ZVK_FNV_STEP(12) ZVK_FNV_STEP(11) ZVK_FNV_STEP(10) ZVK_FNV_STEP(9)
            ZVK_FNV_STEP(8) ZVK_FNV_STEP(7) ZVK_FNV_STEP(6) ZVK_FNV_STEP(5) ZVK_FNV_STEP(4) ZVK_FNV_STEP(3)
            ZVK_FNV_STEP(2) ZVK_FNV_STEP(1)
            case 0: break;
            default: return add(piece);
        }
#undef ZVK_FNV_STEP
        return {h};
    }
};

// The text itself.
struct Copy {
    std::string* text;
    [[nodiscard]] Copy add(std::string_view piece) const {
        text->append(piece);
        return *this;
    }
    [[nodiscard]] Copy add_number(std::string_view piece) const { return add(piece); }
};

template <class Out>
[[nodiscard]] Out u(Out o, std::uint64_t v) {
    if (v < 10) {
        const char digit = static_cast<char>('0' + v);
        return o.add({&digit, 1});
    }
    char buf[20];
    const int n = zvk_core::decimal_length(v);
    zvk_core::write_decimal_digits(buf, v, n);
    return o.add({buf, static_cast<std::size_t>(n)});
}

template <class Out>
[[nodiscard]] Out i(Out o, std::int64_t v) {
    if (v >= 0) return u(o, static_cast<std::uint64_t>(v));
    // Negated in unsigned arithmetic, which holds the smallest value too.
    return u(o.add("-"), 0 - static_cast<std::uint64_t>(v));
}

template <class Out>
[[nodiscard]] Out b(Out o, bool v) {
    return v ? o.add("true") : o.add("false");
}

// Laid out in place and hashed from there, byte by byte (number_text.hpp).
template <class Out>
[[nodiscard]] Out f64(Out o, double v) {
    zvk_core::NumberRoom room;
    return o.add_number(zvk_core::debug_text(room, v));
}

template <class Out>
[[nodiscard]] Out f32(Out o, float v) {
    zvk_core::NumberRoom room;
    return o.add_number(zvk_core::debug_text(room, v));
}

// Quoted and escaped.
template <class Out>
[[nodiscard]] Out str(Out o, std::string_view v) {
    return o.add(zvk_core::debug_str(v));
}

}  // namespace zvk_sim::text
