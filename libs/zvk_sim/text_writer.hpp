#pragma once
// The state text of the simulation's records, fed piece by piece into a
// 64-bit FNV-1a hash and, for tests and tools, optionally into a string.
// Numbers print as a structural debug rendering does: shortest round-trip
// float digits ("1.0", "-0.0", "1e16", "9e-5"), "None"/"Some(..)", lists
// "[a, b]", tuples "(a, b)" and records "Name { field: value }".
// Writing allocates nothing unless a string is attached.

#include <cstdint>
#include <string>
#include <string_view>

namespace zvk_sim::text {

inline constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t state = fnv_offset);

class Writer {
public:
    explicit Writer(std::string* copy = nullptr) : copy_(copy) {}

    std::uint64_t hash() const { return hash_; }

    void raw(std::string_view piece);
    void u(std::uint64_t v);
    void i(std::int64_t v);
    void b(bool v);
    void f64(double v);
    void f32(float v);
    void str(std::string_view v);  // quoted, escaped

    // Records: begin("Name"), then field("x") before each value, then end().
    // A record without fields prints its name alone.
    void begin(std::string_view name);
    void field(std::string_view name);
    void end();
    // Lists and tuples: item() before each element.
    void list_begin();
    void list_end();
    void tuple_begin();
    void tuple_end();
    void item();
    void none() { raw("None"); }
    void some_begin() { raw("Some("); }
    void some_end() { raw(")"); }

private:
    struct Level {
        bool first = true;
        bool record = false;
    };
    std::string* copy_;
    std::uint64_t hash_ = fnv_offset;
    Level levels_[32];
    int depth_ = 0;

    void push(bool record);
};

}  // namespace zvk_sim::text
