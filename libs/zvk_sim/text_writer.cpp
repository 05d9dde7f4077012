#include "zvk_sim/text_writer.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_sim::text {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state) {
    for (unsigned char c : bytes) {
        state ^= c;
        state *= fnv_prime;
    }
    return state;
}

static_assert(zvk_core::debug_text_max <= 32);

namespace {

// The debug form of a double or float. Below 2^53 (2^24 for float), where
// neighbours are at most one apart: whole values as their integer digits and
// ".0", since no shorter digits round back, and from 1e-4 up the shortest
// round-trip fixed digits, the same the shortest scientific form lays out
// (past that, fixed prints a whole value's exact digits instead). The rest,
// rare in a match state, through the general writer.
template <class F>
std::size_t write_debug_fast(char* out, F v, F whole_limit) {
    if (v == 0) {
        const char* text = std::signbit(v) ? "-0.0" : "0.0";
        const std::size_t n = std::signbit(v) ? 4 : 3;
        std::memcpy(out, text, 4);
        return n;
    }
    if (!std::isfinite(v)) return zvk_core::write_debug(out, v);
    const F m = std::fabs(v);
    if (m < F(1e-4) || m >= whole_limit) return zvk_core::write_debug(out, v);
    if (v == std::trunc(v)) {
        const auto r = std::to_chars(out, out + 24, static_cast<std::int64_t>(v));
        std::memcpy(r.ptr, ".0", 2);
        return static_cast<std::size_t>(r.ptr + 2 - out);
    }
    const auto r = std::to_chars(out, out + 32, v, std::chars_format::fixed);
    std::size_t n = static_cast<std::size_t>(r.ptr - out);
    if (std::memchr(out, '.', n) == nullptr) {
        std::memcpy(out + n, ".0", 2);
        n += 2;
    }
    return n;
}

}  // namespace

void Writer::flush() {
    hash_ = fnv1a({pending_, size_}, hash_);
    size_ = 0;
}

void Writer::u(std::uint64_t v) {
    char* p = room(number_max);
    take(static_cast<std::size_t>(std::to_chars(p, p + number_max, v).ptr - p));
}

void Writer::i(std::int64_t v) {
    char* p = room(number_max);
    take(static_cast<std::size_t>(std::to_chars(p, p + number_max, v).ptr - p));
}

void Writer::f64(double v) {
    char* p = room(number_max);
    take(write_debug_fast(p, v, 9007199254740992.0));
}

void Writer::f32(float v) {
    char* p = room(number_max);
    take(write_debug_fast(p, v, 16777216.0f));
}

void Writer::str(std::string_view v) { raw(zvk_core::debug_str(v)); }

void Writer::push(bool record) {
    assert(depth_ < 32);
    levels_[depth_++] = {true, record};
}

}  // namespace zvk_sim::text
