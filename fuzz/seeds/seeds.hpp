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

}  // namespace zvk_fuzz
