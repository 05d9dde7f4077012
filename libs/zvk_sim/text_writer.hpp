#pragma once
// The state text of the simulation's records, fed piece by piece into a
// 64-bit FNV-1a hash and, for tests and tools, optionally into a string.
// Numbers print as a structural debug rendering does: shortest round-trip
// float digits ("1.0", "-0.0", "1e16", "9e-5"), "None"/"Some(..)", lists
// "[a, b]", tuples "(a, b)" and records "Name { field: value }".
// Writing allocates nothing unless a string is attached.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zvk_sim::text {

inline constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state = fnv_offset);

class Writer {
public:
    explicit Writer(std::string* copy = nullptr) : copy_(copy) {}

    std::uint64_t hash() const { return fnv1a({pending_, size_}, hash_); }

    // Pieces gather in a buffer that is hashed in one run when full: the hash
    // is a serial chain, and one long run keeps it going where thousands of
    // tiny calls, each with its own loop exit, would stall it.
    void raw(std::string_view piece) {
        if (piece.size() > capacity) {
            flush();
            hash_ = fnv1a(piece, hash_);
            if (copy_ != nullptr) copy_->append(piece);
            return;
        }
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        take(piece.size());
    }
    void u(std::uint64_t v);
    void i(std::int64_t v);
    void b(bool v) { v ? put("true") : put("false"); }
    void f64(double v);
    void f32(float v);
    void str(std::string_view v);  // quoted, escaped

    // Records: begin("Name"), then field("x") before each value, then end().
    // A record without fields prints its name alone.
    void begin(std::string_view name) {
        raw(name);
        push(true);
    }
    void field(std::string_view name) {
        Level& l = levels_[depth_ - 1];
        if (name.size() > capacity - 8) {
            raw(l.first ? " { " : ", ");
            l.first = false;
            raw(name);
            raw(": ");
            return;
        }
        char* p = room(name.size() + 5);
        std::size_t n = 2;
        if (l.first) {
            std::memcpy(p, " { ", 3);
            n = 3;
        } else {
            std::memcpy(p, ", ", 2);
        }
        l.first = false;
        std::memcpy(p + n, name.data(), name.size());
        n += name.size();
        std::memcpy(p + n, ": ", 2);
        take(n + 2);
    }
    void end() {
        const Level l = levels_[--depth_];
        if (!l.first) put(" }");
    }
    // Lists and tuples: item() before each element.
    void list_begin() {
        put("[");
        push(false);
    }
    void list_end() {
        --depth_;
        put("]");
    }
    void tuple_begin() {
        put("(");
        push(false);
    }
    void tuple_end() {
        --depth_;
        put(")");
    }
    void item() {
        Level& l = levels_[depth_ - 1];
        if (!l.first) put(", ");
        l.first = false;
    }
    void none() { put("None"); }
    void some_begin() { put("Some("); }
    void some_end() { put(")"); }

private:
    static constexpr std::size_t capacity = 4096;
    static constexpr std::size_t number_max = 32;  // longest number text

    struct Level {
        bool first = true;
        bool record = false;
    };
    std::string* copy_;
    std::uint64_t hash_ = fnv_offset;
    std::size_t size_ = 0;
    char pending_[capacity];
    Level levels_[32];
    int depth_ = 0;

    void push(bool record);
    void flush();
    // At least `n` (at most `capacity`) free bytes at the end of the buffer,
    // then taking the first `n` of them as written.
    char* room(std::size_t n) {
        if (capacity - size_ < n) flush();
        return pending_ + size_;
    }
    void take(std::size_t n) {
        if (copy_ != nullptr) copy_->append(pending_ + size_, n);
        size_ += n;
    }
    // A constant piece, copied with its length known here.
    template <std::size_t N>
    void put(const char (&piece)[N]) {
        std::memcpy(room(N - 1), piece, N - 1);
        take(N - 1);
    }
};

}  // namespace zvk_sim::text
