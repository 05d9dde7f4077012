/*
 * Works out where an object stands on a key-framed path and writes the result into its position,
 * rotation and slots. The step entry point picks a routine by kind; that routine checks the key
 * count, turns progress into a segment index and a fraction, reads the two or four keys around it
 * from script memory and blends them. Nothing is kept here between steps: the caller holds the
 * progress and the elapsed counter and passes them in. The marks that begin sets are separate,
 * since a step does not call it.
 */
#include "zvk_vrell/spline.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace zvk_vrell::spline {

namespace {

using Key7 = std::array<float, 7>;
using Key9 = std::array<float, 9>;
using Key2 = std::array<float, 2>;

Result<void> fault(const memory::Fault& f) { return zvk_core::fail(Error{Error::Kind::Fault, f, 0}); }
Result<void> too_few(std::uint32_t count) { return zvk_core::fail(Error{Error::Kind::TooFewKeys, {}, count}); }

// Progress clamped to 0..1; a progress that is not a number starts the path.
float clamped(float t) { return !(t > 0.0f) ? 0.0f : t > 1.0f ? 1.0f : t; }

// The index may lie outside the table, so callers limit or wrap it before they read a key.
struct Segment {
    std::int32_t i;
    float u;
};

// s split into a key index (truncated as f32, saturating) and the fraction.
Segment segment(double s) {
    // The index comes from the f32 rounding but the fraction from the double, so the fraction can
    // be slightly negative: 2.99999999 rounds to 3.0f and gives i = 3, u = -0.00000001.
    const float fs = static_cast<float>(s);
    std::int32_t i = INT32_MIN;
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so only values
    // that fit reach the cast. NaN and infinities keep INT32_MIN.
    if (std::isfinite(fs)) {
        if (fs >= 2147483648.0f) i = INT32_MAX;
        else if (fs > -2147483648.0f) i = static_cast<std::int32_t>(fs);
    }
    return {i, static_cast<float>(s - static_cast<double>(i))};
}

// Key index i + offset in wrapping 32-bit words, limited to the last key.
std::uint32_t limited(std::int32_t i, std::int32_t offset, std::uint32_t count) {
    // A negative sum wraps to a huge number and lands on the last key, not the first: i = 0 with
    // offset -1 gives count - 1. Callers that use -1 add 1.0 to s first, so their i is at least 1.
    // A count of 0 must be refused before this.
    return std::min(static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(offset), count - 1);
}

// Runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only shape the bend. Evenly spaced 0, 10, 20, 30
// give 15 at u = 0.5.
float catmull_rom(float u, float p0, float p1, float p2, float p3) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * ((-u3 + 2.0f * u2 - u) * p0 + (3.0f * u3 - 5.0f * u2 + 2.0f) * p1 +
                   (-3.0f * u3 + 4.0f * u2 + u) * p2 + (u3 - u2) * p3);
}

float lerp(float a, float b, float u) { return a + (b - a) * u; }

// Rotation sits in words 3 to 6 of both the 7-word and the 9-word key.
template <std::size_t N>
Quaternion quat_of(const std::array<float, N>& k) {
    return {k[3], k[4], k[5], k[6]};
}

// Slots hold raw 32-bit words, so the float goes in by its bits and not by numeric conversion.
void set_f32(layer::Object& o, std::uint16_t slot, float v) { o.set_slot(slot, std::bit_cast<std::uint32_t>(v)); }

void set_quat(layer::Object& o, std::uint16_t first, const Quaternion& q) {
    for (std::size_t k = 0; k < 4; ++k) set_f32(o, static_cast<std::uint16_t>(first + 4 * k), q[k]);
}

// Keys are read in the order of index and the first fault ends the loop, so that order decides
// which address is reported. On failure out may be partly filled, and callers return without using
// it.
template <std::size_t N, std::size_t M>
Result<void> read_keys(const memory::Memory& memory, std::uint32_t base, const std::array<std::uint32_t, M>& index,
                       std::array<std::array<float, N>, M>& out) {
    for (std::size_t k = 0; k < M; ++k) {
        auto got = key<N>(memory, base, index[k]);
        if (!got) return fault(got.error());
        out[k] = *got;
    }
    return {};
}

// Models, cards and puppets: Catmull-Rom through four keys.
Result<void> along_keys(layer::Object& o, std::uint8_t kind, const memory::Memory& memory, std::uint32_t base,
                        std::uint32_t count, float t) {
    // Kinds that update does not know also arrive here and are treated as puppets, as in begin.
    const bool puppet = kind != kModel && kind != kCard;
    const std::uint32_t needed = puppet ? 3 : 2;
    if (count < needed) return too_few(count);
    // The path starts at key 1. A model or card ends on the last key, a puppet on the one before
    // it. A model of 4 keys has 2 segments: t = 0.25 gives s = 1.5, halfway from key 1 to key 2.
    // The count check above keeps this subtraction from wrapping.
    const std::uint32_t segments = count - needed;
    const Segment seg = segment(static_cast<double>(segments) * static_cast<double>(clamped(t)) + 1.0);
    // Added in 64 bits, since i + 2 could overflow a 32-bit int when the index has saturated.
    const std::int64_t fourth = static_cast<std::int64_t>(seg.i) + 2;
    const std::int32_t last = puppet || fourth < count ? 2 : 1;
    const std::array<std::uint32_t, 4> index = {limited(seg.i, -1, count), limited(seg.i, 0, count),
                                                limited(seg.i, 1, count), limited(seg.i, last, count)};
    std::array<Key7, 4> k{};
    if (auto r = read_keys(memory, base, index, k); !r) return r;

    std::array<float, 3> p{};
    for (std::size_t c = 0; c < 3; ++c) p[c] = catmull_rom(seg.u, k[0][c], k[1][c], k[2][c], k[3][c]);
    // Rotation uses only the two keys around the point, while position uses all four.
    const Quaternion q = slerp(quat_of(k[1]), quat_of(k[2]), seg.u);
    if (kind == kModel) {
        set_quat(o, 0xC4, q);
        o.position = {p[0], p[1], p[2], 0.0f};
    } else if (kind == kCard) {
        // Shrinking x, y, z but not w, then normalising, turns the card less than its keys ask: a
        // 90 degree turn comes out at about 62 degrees.
        Quaternion soft = {0.6f * q[0], 0.6f * q[1], 0.6f * q[2], q[3]};
        const float len = std::sqrt(soft[0] * soft[0] + soft[1] * soft[1] + soft[2] * soft[2] + soft[3] * soft[3]);
        // An all-zero quaternion has no direction to keep: written as it is.
        if (len > 0.0f) {
            for (float& c : soft) c /= len;
        }
        set_quat(o, 0xC8, soft);
        o.position = {p[0], p[1], p[2], 0.0f};
    } else {
        // A puppet takes its place through slots 0xDC to 0xE4, and o.position is left alone.
        set_quat(o, 0xCC, q);
        set_f32(o, 0xDC, p[0]);
        set_f32(o, 0xE0, p[1]);
        set_f32(o, 0xE4, p[2]);
        o.set_slot(0xE8, 0);
    }
    return {};
}

// The camera: a closed loop, the last key joining the first.
Result<void> camera(layer::Object& o, const memory::Memory& memory, std::uint32_t base, std::uint32_t count, float t) {
    if (count < 1) return too_few(count);
    // There are count segments, not count - 1, because the last key runs on to the first. With 5
    // keys, t = 0.9 gives s = 4.5, halfway from key 4 to key 0.
    const Segment seg = segment(static_cast<double>(count) * static_cast<double>(clamped(t)));
    // At t = 1 the index equals count, and the remainder brings it back to key 0 with u = 0.
    const std::uint32_t i = static_cast<std::uint32_t>(seg.i) % count;
    const std::uint32_t j = i + 1 == count ? 0 : i + 1;
    std::array<Key9, 2> k{};
    if (auto r = read_keys(memory, base, std::array<std::uint32_t, 2>{i, j}, k); !r) return r;

    // Word 6 is taken from the earlier key unblended, so position[3] jumps at each key instead of
    // sliding.
    o.position = {lerp(k[0][0], k[1][0], seg.u) * 0.01f, lerp(k[0][1], k[1][1], seg.u) * 0.01f,
                  lerp(k[0][2], k[1][2], seg.u) * 0.01f, k[0][6]};
    const auto [x, y, z, w] = slerp(quat_of(k[0]), quat_of(k[1]), seg.u);
    // Two direction vectors follow, each with a zero fourth word: forward at 0xC4 and up at 0xD4.
    // With no rotation they are (0, 0, 1) and (0, 1, 0). The formulas take the quaternion as unit
    // length.
    set_f32(o, 0xC4, 2.0f * (x * z - y * w));
    set_f32(o, 0xC8, 2.0f * (y * z + x * w));
    set_f32(o, 0xCC, 1.0f - 2.0f * (x * x + y * y));
    o.set_slot(0xD0, 0);
    set_f32(o, 0xD4, 2.0f * (x * y + z * w));
    set_f32(o, 0xD8, 1.0f - 2.0f * (x * x + z * z));
    set_f32(o, 0xDC, 2.0f * (y * z - x * w));
    o.set_slot(0xE0, 0);
    o.set_slot(0xBC, 0);
    return {};
}

// Sprites: x and y along the keys, turned to face along the path.
Result<void> sprite(layer::Object& o, const memory::Memory& memory, std::uint32_t base, std::uint32_t count, float t,
                    bool looping, std::uint32_t& elapsed, std::uint32_t frames) {
    if (count < 3) return too_few(count);
    float p = clamped(t);
    if (looping) {
        // Looping keeps only the fraction, so 2.25 becomes 0.25 and -0.25 becomes 0.75. An
        // infinite t leaves NaN here and falls back to the start.
        p = t - std::floor(t);
        if (!std::isfinite(p)) p = 0.0f;
    }
    const Segment seg = segment(static_cast<double>(count - 3) * static_cast<double>(p) + 1.0);
    const std::array<std::uint32_t, 4> index = {limited(seg.i, -1, count), limited(seg.i, 0, count),
                                                limited(seg.i, 1, count), limited(seg.i, 2, count)};
    std::array<Key2, 4> k{};
    if (auto r = read_keys(memory, base, index, k); !r) return r;

    // Comes after the reads so that a fault leaves the counter alone. With 10 frames, 9 is reset
    // to 0 and 8 stays. The sum is 64-bit so that the largest counter value does not wrap to 0.
    if (looping && std::uint64_t{elapsed} + 1 >= frames) elapsed = 0;
    o.position[0] = catmull_rom(seg.u, k[0][0], k[1][0], k[2][0], k[3][0]);
    o.position[1] = catmull_rom(seg.u, k[0][1], k[1][1], k[2][1], k[3][1]);
    std::array<float, 2> d{};
    for (std::size_t c = 0; c < 2; ++c) {
        // The heading blends the curve's tangents at both ends of the segment, k2 - k0 and k3 -
        // k1. Their common factor of one half is left out, as only the direction is used.
        const double a = static_cast<double>(k[2][c]) - static_cast<double>(k[0][c]);
        const double b = static_cast<double>(k[3][c]) - static_cast<double>(k[1][c]);
        d[c] = static_cast<float>(a + static_cast<double>(seg.u) * (b - a));
    }
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // Equal keys give no direction: the sprite keeps the way it faced.
    if (len > 0.0f) {
        // These two hold a unit direction vector, not an angle; rotation[2] is not touched.
        o.rotation[0] = d[0] / len;
        o.rotation[1] = d[1] / len;
    }
    return {};
}

// A puppet along a relative path: linear between neighbouring keys.
Result<void> relative(layer::Object& o, const memory::Memory& memory, std::uint32_t base, std::uint32_t count,
                      float t) {
    if (count < 1) return too_few(count);
    const Segment seg = segment(static_cast<double>(count - 1) * static_cast<double>(clamped(t)));
    const std::uint32_t i = limited(seg.i, 0, count);
    // The last key has no successor and is paired with itself, so t = 1, or a table of one key,
    // never reads past the end.
    const std::uint32_t j = static_cast<std::uint64_t>(i) + 1 < count ? i + 1 : i;
    std::array<Key9, 2> k{};
    if (auto r = read_keys(memory, base, std::array<std::uint32_t, 2>{i, j}, k); !r) return r;

    set_quat(o, 0xCC, slerp(quat_of(k[0]), quat_of(k[1]), seg.u));
    o.set_slot(0x131, 1);
    // Taken whole from the later key, where the absolute puppet path writes 0 to the same slot.
    set_f32(o, 0xE8, k[1][6]);
    set_f32(o, 0xDC, 0.2f * lerp(k[0][0], k[1][0], seg.u));
    set_f32(o, 0xE0, 0.2f * lerp(k[0][1], k[1][1], seg.u));
    // The third coordinate is measured from 3, so a key value of 3 writes 0.
    set_f32(o, 0xE4, 0.2f * (lerp(k[0][2], k[1][2], seg.u) - 3.0f));
    return {};
}

// Approximates the arctangent for x in -1..1, the range slerp keeps it to; at x = 1 it gives about
// 0.78539.
double atan_rational(double x) {
    const double x2 = x * x;
    return x * (1.0 + 0.43157973885536194 * x2) / (1.0 + 0.7644394636154175 * x2 + 0.05831937864422798 * x2 * x2);
}

}  // namespace

std::string Error::text() const {
    if (kind == Kind::Fault) return fault.text();
    return fmt::format("key table of {} keys is too short for its path", count);
}

template <std::size_t N>
memory::Result<std::array<float, N>> key(const memory::Memory& memory, std::uint32_t base, std::uint32_t index) {
    std::array<float, N> out{};
    // Computed in 64 bits so that a large index cannot wrap back into mapped memory.
    const std::uint64_t start = std::uint64_t{base} + std::uint64_t{index} * (4 * N);
    // A key wholly inside one region reads at once; otherwise word by word
    // to find the first word that faults.
    if (start + 4 * N <= 0x100000000ull) {
        if (const std::uint8_t* p = memory.find(static_cast<std::uint32_t>(start), 4 * N)) {
            std::memcpy(out.data(), p, 4 * N);
            return out;
        }
    }
    // A key that spans two regions can still succeed here, as each word is looked up by itself.
    for (std::size_t w = 0; w < N; ++w) {
        const std::uint64_t at = start + 4 * w;
        if (at > 0xFFFFFFFFull) return zvk_core::fail(memory::Fault{0xFFFFFFFF, 4});
        auto word = memory.u32(static_cast<std::uint32_t>(at));
        if (!word) return zvk_core::fail(word.error());
        out[w] = std::bit_cast<float>(*word);
    }
    return out;
}

// The template body is visible only in this file, so each key size used elsewhere needs an
// instantiation here and its extern line in the header.
template memory::Result<std::array<float, 2>> key<2>(const memory::Memory&, std::uint32_t, std::uint32_t);
template memory::Result<std::array<float, 7>> key<7>(const memory::Memory&, std::uint32_t, std::uint32_t);
template memory::Result<std::array<float, 9>> key<9>(const memory::Memory&, std::uint32_t, std::uint32_t);

// For models and cards the mark sits in the word just after the quaternion that update writes, so
// stepping does not overwrite it.
void begin(layer::Object& o, std::uint8_t kind) {
    switch (kind) {
        case kModel: o.set_slot(0xD4, 1); break;
        case kCard: o.set_slot(0xD8, 1); break;
        case kCamera: o.set_slot(0xBC, 0); break;
        case kSprite: break;
        default: o.set_slot(0x130, 1); break;
    }
}

// Only sprites use looping, elapsed and frames; for the other kinds elapsed is never changed.
Result<void> update(layer::Object& o, std::uint8_t kind, const memory::Memory& memory, std::uint32_t base,
                    std::uint32_t count, float t, bool looping, std::uint32_t& elapsed, std::uint32_t frames) {
    switch (kind) {
        case kCamera: return camera(o, memory, base, count, t);
        case kSprite: return sprite(o, memory, base, count, t, looping, elapsed, frames);
        case kRelativePuppet: return relative(o, memory, base, count, t);
        default: return along_keys(o, kind, memory, base, count, t);
    }
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
    // The order of the additions affects the last bits of the float result, so regrouping them can
    // change the output slightly.
    const float d = ((a[2] * b[2] + a[3] * b[3]) + a[1] * b[1]) + a[0] * b[0];
    const float c = std::fabs(d);
    // Close rotations keep these linear weights and the result is not renormalised: at a dot
    // product of 0.8 and t = 0.5 its length is about 0.95.
    float wa = 1.0f - t;
    float wb = t;
    if (!(c > 0.7999990f)) {
        const double cd = c;
        const double g = static_cast<float>(std::sqrt(1.0 - cd * cd) / cd);
        // The angle comes from its tangent. Above 1 the reciprocal is used, to stay in the range
        // of the approximation. Perpendicular inputs make g infinite, 1 / g zero and the angle
        // half of pi.
        const double angle = std::fabs(g) > 1.0 ? 1.5707963705062866 - atan_rational(1.0 / g) : atan_rational(g);
        const float theta = static_cast<float>(angle);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    // A quaternion and its negative are the same rotation, so flipping b's weight takes the
    // shorter way round.
    if (d < 0.0f) wb = -wb;
    Quaternion out{};
    for (std::size_t k = 0; k < 4; ++k) out[k] = a[k] * wa + b[k] * wb;
    return out;
}

// Each branch solves first for a component that is large, so that s stays well away from zero as a
// divisor. The identity has trace 3, giving s = 4 and w = 1. Only the 3x3 rotation part is read.
Quaternion quaternion(const std::array<float, 16>& e) {
    const float tr = e[0] + e[5] + e[10];
    Quaternion q{};
    if (tr > 0.0f) {
        const float s = 2.0f * std::sqrt(tr + 1.0f);
        q = {(e[9] - e[6]) / s, (e[2] - e[8]) / s, (e[4] - e[1]) / s, s / 4.0f};
    } else if (e[0] > e[5] && e[0] > e[10]) {
        const float s = 2.0f * std::sqrt(1.0f + e[0] - e[5] - e[10]);
        q = {s / 4.0f, (e[1] + e[4]) / s, (e[2] + e[8]) / s, (e[9] - e[6]) / s};
    } else if (e[5] > e[10]) {
        const float s = 2.0f * std::sqrt(1.0f - e[0] + e[5] - e[10]);
        q = {(e[1] + e[4]) / s, s / 4.0f, (e[6] + e[9]) / s, (e[2] - e[8]) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f - e[0] - e[5] + e[10]);
        q = {(e[2] + e[8]) / s, (e[6] + e[9]) / s, s / 4.0f, (e[4] - e[1]) / s};
    }
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& c : q) c /= len;
    return q;
}

}  // namespace zvk_vrell::spline
