#pragma once
// One seed input of a fuzz target: a file name under the target's seed
// folder and its bytes, made by the writers in testing/.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_fuzz {

struct Seed {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline Seed seed(std::string name, std::span<const std::uint8_t> bytes) {
    return Seed{std::move(name), {bytes.begin(), bytes.end()}};
}

inline Seed seed_text(std::string name, std::string_view text) {
    return Seed{std::move(name), {text.begin(), text.end()}};
}

// Two files as one input, as fuzz/input.hpp's `split` cuts them.
inline std::vector<std::uint8_t> join(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(a.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace zvk_fuzz
