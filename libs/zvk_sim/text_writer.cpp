#include "zvk_sim/text_writer.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_sim::text {

namespace {

// Lays out shortest digits from to_chars' scientific form ("d.ddde±XX").
std::size_t layout(char* buf, const char* sci, std::size_t sci_len, bool negative, bool exponent_form) {
    char digits[24];
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i < sci_len && sci[i] != 'e'; ++i)
        if (sci[i] != '.') digits[n++] = sci[i];
    int exp = 0;
    bool exp_negative = false;
    for (++i; i < sci_len; ++i) {
        if (sci[i] == '-') exp_negative = true;
        else if (sci[i] >= '0' && sci[i] <= '9') exp = exp * 10 + (sci[i] - '0');
    }
    if (exp_negative) exp = -exp;

    std::size_t o = 0;
    if (negative) buf[o++] = '-';
    if (exponent_form) {
        buf[o++] = digits[0];
        if (n > 1) {
            buf[o++] = '.';
            for (std::size_t k = 1; k < n; ++k) buf[o++] = digits[k];
        }
        buf[o++] = 'e';
        const auto r = std::to_chars(buf + o, buf + o + 8, exp);
        return static_cast<std::size_t>(r.ptr - buf);
    }
    const int count = static_cast<int>(n);
    if (exp < 0) {
        buf[o++] = '0';
        buf[o++] = '.';
        for (int k = 0; k < -exp - 1; ++k) buf[o++] = '0';
        for (int k = 0; k < count; ++k) buf[o++] = digits[k];
    } else if (exp >= count - 1) {
        for (int k = 0; k < count; ++k) buf[o++] = digits[k];
        for (int k = 0; k < exp - (count - 1); ++k) buf[o++] = '0';
        buf[o++] = '.';
        buf[o++] = '0';
    } else {
        for (int k = 0; k <= exp; ++k) buf[o++] = digits[k];
        buf[o++] = '.';
        for (int k = exp + 1; k < count; ++k) buf[o++] = digits[k];
    }
    return o;
}

template <class F>
std::size_t format_float(char* buf, F value) {
    if (std::isnan(value)) {
        std::memcpy(buf, "NaN", 3);
        return 3;
    }
    const bool negative = std::signbit(value);
    if (std::isinf(value)) {
        if (negative) {
            std::memcpy(buf, "-inf", 4);
            return 4;
        }
        std::memcpy(buf, "inf", 3);
        return 3;
    }
    if (value == 0) {
        if (negative) {
            std::memcpy(buf, "-0.0", 4);
            return 4;
        }
        std::memcpy(buf, "0.0", 3);
        return 3;
    }
    const F magnitude = negative ? -value : value;
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific);
    const bool exponent_form = magnitude >= F(1e16) || magnitude < F(1e-4);
    return layout(buf, sci, static_cast<std::size_t>(r.ptr - sci), negative, exponent_form);
}

}  // namespace

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state) {
    for (unsigned char c : bytes) {
        state ^= c;
        state *= fnv_prime;
    }
    return state;
}

std::size_t format_f64(char* buf, double value) { return format_float(buf, value); }
std::size_t format_f32(char* buf, float value) { return format_float(buf, value); }

void Writer::raw(std::string_view piece) {
    hash_ = fnv1a(piece, hash_);
    if (copy_ != nullptr) copy_->append(piece);
}

void Writer::u(std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    raw({buf, static_cast<std::size_t>(r.ptr - buf)});
}

void Writer::i(std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    raw({buf, static_cast<std::size_t>(r.ptr - buf)});
}

void Writer::b(bool v) { raw(v ? "true" : "false"); }

void Writer::f64(double v) {
    char buf[40];
    raw({buf, format_f64(buf, v)});
}

void Writer::f32(float v) {
    char buf[40];
    raw({buf, format_f32(buf, v)});
}

void Writer::str(std::string_view v) { raw(zvk_core::debug_str(v)); }

void Writer::push(bool record) {
    assert(depth_ < 32);
    levels_[depth_++] = {true, record};
}

void Writer::begin(std::string_view name) {
    raw(name);
    push(true);
}

void Writer::field(std::string_view name) {
    Level& l = levels_[depth_ - 1];
    raw(l.first ? " { " : ", ");
    l.first = false;
    raw(name);
    raw(": ");
}

void Writer::end() {
    const Level l = levels_[--depth_];
    if (!l.first) raw(" }");
}

void Writer::list_begin() {
    raw("[");
    push(false);
}

void Writer::list_end() {
    --depth_;
    raw("]");
}

void Writer::tuple_begin() {
    raw("(");
    push(false);
}

void Writer::tuple_end() {
    --depth_;
    raw(")");
}

void Writer::item() {
    Level& l = levels_[depth_ - 1];
    if (!l.first) raw(", ");
    l.first = false;
}

}  // namespace zvk_sim::text
