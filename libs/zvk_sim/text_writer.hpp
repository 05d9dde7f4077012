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

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

    // A number's text, at most 32 bytes: straight-line steps, three
    // instructions a byte where the loop takes five, with the length tested
    // after each byte from the third on. A mispredicted end then discards
    // only what follows the number, not its own steps already under way.
    [[nodiscard]] Hash add_number(std::string_view piece) const {
        const std::size_t n = piece.size();
        if (n < 3 || n > 32) return add(piece);
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
        std::uint64_t h = (state ^ p[0]) * fnv_prime;
        h = (h ^ p[1]) * fnv_prime;
        h = (h ^ p[2]) * fnv_prime;
#define ZVK_FNV_STEP(k) \
    if (n == k) return {h}; \
    h = (h ^ p[k]) * fnv_prime;
        ZVK_FNV_STEP(3) ZVK_FNV_STEP(4) ZVK_FNV_STEP(5) ZVK_FNV_STEP(6) ZVK_FNV_STEP(7) ZVK_FNV_STEP(8)
        ZVK_FNV_STEP(9) ZVK_FNV_STEP(10) ZVK_FNV_STEP(11) ZVK_FNV_STEP(12) ZVK_FNV_STEP(13) ZVK_FNV_STEP(14)
        ZVK_FNV_STEP(15) ZVK_FNV_STEP(16) ZVK_FNV_STEP(17) ZVK_FNV_STEP(18) ZVK_FNV_STEP(19) ZVK_FNV_STEP(20)
        ZVK_FNV_STEP(21) ZVK_FNV_STEP(22) ZVK_FNV_STEP(23) ZVK_FNV_STEP(24) ZVK_FNV_STEP(25) ZVK_FNV_STEP(26)
        ZVK_FNV_STEP(27) ZVK_FNV_STEP(28) ZVK_FNV_STEP(29) ZVK_FNV_STEP(30) ZVK_FNV_STEP(31)
#undef ZVK_FNV_STEP
        return {h};
    }
};

// The texts of doubles hashed lately, by bit pattern. Much of a match state
// repeats from one tick to the next (the opponent trails, the settings,
// players at rest); a repeat is hashed from here without the shortest-digit
// search, which leaves the processor's width to the hash. Direct-mapped, it
// allocates only when built, and every slot always holds a true pair, so a
// value's text never depends on what was hashed before. One hash at a time
// uses it: the caller owns it and keeps it from one checksum to the next.
class NumberMemo {
public:
    struct Slot {
        std::uint64_t bits;
        char text[23];
        std::uint8_t size;
    };

    // 2^log2_slots slots of 32 bytes (256 KB by default, where the hits of a
    // match state level off), each starting as 0.0; log2_slots is held to 1
    // to 20.
    explicit NumberMemo(int log2_slots = 13)
        : slots_(std::size_t{1} << std::clamp(log2_slots, 1, 20), Slot{0, {'0', '.', '0'}, 3}),
          shift_(64 - std::clamp(log2_slots, 1, 20)) {}

    Slot& slot(std::uint64_t bits) { return slots_[(bits * 0x9E3779B97F4A7C15ull) >> shift_]; }

private:
    std::vector<Slot> slots_;
    int shift_;
};

// The hash, with number texts taken from a memo where it has them.
struct MemoHash {
    std::uint64_t state = fnv_offset;
    NumberMemo* memo = nullptr;
    [[nodiscard]] MemoHash add(std::string_view piece) const { return {fnv1a(piece, state), memo}; }
    [[nodiscard]] MemoHash add_number(std::string_view piece) const {
        return {Hash{state}.add_number(piece).state, memo};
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

// Whole values below 100 are laid out faster than they are looked up.
[[nodiscard]] inline MemoHash f64(MemoHash o, double v) {
    const double magnitude = std::fabs(v);
    if (magnitude < 100.0 && magnitude == static_cast<double>(static_cast<std::uint32_t>(magnitude))) {
        return f64<MemoHash>(o, v);
    }
    const auto bits = std::bit_cast<std::uint64_t>(v);
    NumberMemo::Slot& s = o.memo->slot(bits);
    if (s.bits == bits) return o.add_number({s.text, s.size});
    zvk_core::NumberRoom room;
    const std::string_view text = zvk_core::debug_text(room, v);
    if (text.size() <= sizeof s.text) {
        // A fixed-size copy: the room holds sizeof s.text bytes from the
        // text's start (number_text.hpp), those past its end unused.
        std::memcpy(s.text, text.data(), sizeof s.text);
        s.size = static_cast<std::uint8_t>(text.size());
        s.bits = bits;
    }
    return o.add_number(text);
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
