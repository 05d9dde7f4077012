#pragma once
// Writer of synthetic .skl skeleton files for the tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_testing::skl {

inline constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Bone {
    std::optional<std::uint32_t> parent;  // bone index, written as a record offset
    std::optional<std::uint32_t> raw_parent;  // a raw link value, overriding `parent`
    std::optional<std::uint32_t> second_link;
    std::optional<std::uint32_t> third_link;
    std::array<float, 16> local = kIdentity;
    std::string name;
    std::uint32_t morph_count = 0;
    std::uint32_t word0 = 0;
    // An earlier bone whose stored name this one points at instead of `name`.
    std::optional<std::uint32_t> name_of;
};

// The bone table starts at `table_offset` (at least 12); names follow it.
std::vector<std::uint8_t> write(const std::vector<Bone>& bones, std::uint32_t table_offset = 16);

// A local matrix that only translates.
std::array<float, 16> translation(float x, float y, float z);

}  // namespace zvk_testing::skl
