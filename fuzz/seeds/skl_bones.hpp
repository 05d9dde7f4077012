#pragma once
// A small bone chain for the .skl and model seeds.
#include "testing/skl_writer.hpp"

namespace zvk_fuzz {

inline std::vector<zvk_testing::skl::Bone> skl_bones(std::size_t count) {
    std::vector<zvk_testing::skl::Bone> bones(count);
    for (std::size_t i = 0; i < count; ++i) {
        bones[i].name = "bone" + std::to_string(i);
        if (i > 0) {
            bones[i].parent = static_cast<std::uint32_t>(i - 1);
            bones[i].local = zvk_testing::skl::translation(0, 0, 1);
        }
    }
    bones[0].morph_count = 2;
    return bones;
}

}  // namespace zvk_fuzz
