#include "zvk_sim/text_writer.hpp"

#include <cassert>
#include <charconv>

#include "zvk_core/rust_fmt.hpp"

namespace zvk_sim::text {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state) {
    for (unsigned char c : bytes) {
        state ^= c;
        state *= fnv_prime;
    }
    return state;
}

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
    char buf[zvk_core::debug_text_max];
    raw({buf, zvk_core::write_debug(buf, v)});
}

void Writer::f32(float v) {
    char buf[zvk_core::debug_text_max];
    raw({buf, zvk_core::write_debug(buf, v)});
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
