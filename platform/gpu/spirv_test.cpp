/*
 * Checks reflect_spirv from both sides: programs compiled from GLSL must give the right entry
 * point and resource kinds, and the same kind of words, damaged by hand, must give an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpu/spirv.hpp"
#include "gpu/test_support.hpp"

namespace gpu::testing {
namespace {

using detail::SpirvResource;

// The texture and the sampler are declared apart, so set 2 must show two bindings of different
// kinds, and the array texture in set 3 must differ from the plain one by `arrayed`.
TEST(Spirv, ReflectsEntryPointsAndResources) {
    auto words = compile_glsl(R"(#version 450
layout(set = 0, binding = 0) uniform Frame { mat4 view_proj; } frame;
layout(set = 1, binding = 0) readonly buffer Bones { mat4 m[]; } bones;
layout(set = 2, binding = 0) uniform texture2D tex;
layout(set = 2, binding = 1) uniform sampler samp;
layout(set = 3, binding = 0) uniform texture2DArray shadow;
layout(location = 0) out vec4 colour;
void main() {
    colour = frame.view_proj[0] + bones.m[0][0] + texture(sampler2D(tex, samp), vec2(0.5))
           + texture(sampler2DArray(shadow, samp), vec3(0.5));
})",
                              ShaderStage::Fragment);
    ASSERT_TRUE(words) << words.error();
    auto info = detail::reflect_spirv(*words);
    ASSERT_TRUE(info) << info.error().message;
    ASSERT_EQ(info->entry_points.size(), 1u);
    EXPECT_EQ(info->entry_points[0].name, "main");
    EXPECT_EQ(info->entry_points[0].execution_model, 4u);
    // Looks bindings up by their numbers, so the test does not depend on the order in which the
    // compiler declares the variables.
    auto kind_at = [&](std::uint32_t set, std::uint32_t binding) -> std::optional<detail::SpirvBinding> {
        for (const auto& b : info->bindings) {
            if (b.set == set && b.binding == binding) return b;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(kind_at(0, 0));
    EXPECT_EQ(kind_at(0, 0)->kind, SpirvResource::UniformBuffer);
    EXPECT_EQ(kind_at(1, 0)->kind, SpirvResource::StorageBuffer);
    EXPECT_EQ(kind_at(2, 0)->kind, SpirvResource::Texture);
    EXPECT_FALSE(kind_at(2, 0)->arrayed);
    EXPECT_EQ(kind_at(2, 1)->kind, SpirvResource::Sampler);
    EXPECT_TRUE(kind_at(3, 0)->arrayed);
}

TEST(Spirv, BrokenWordsAreErrorsNotCrashes) {
    auto good = compile_glsl("#version 450\nvoid main() {}\n", ShaderStage::Vertex);
    ASSERT_TRUE(good);
    std::vector<std::uint32_t> zero_count = *good;
    // Index 5 is the first instruction after the five-word header. Clearing it makes its length 0,
    // with which the walk could not move on.
    zero_count[5] = 0;
    std::vector<std::uint32_t> overrun = *good;
    // Keeps the opcode in the lower half and claims 65535 words, far more than this small program
    // has.
    overrun[5] = (overrun[5] & 0xFFFF) | (0xFFFFu << 16);
    // Three words are fewer than the header, though the magic number is right.
    std::vector<std::uint32_t> truncated(good->begin(), good->begin() + 3);
    std::vector<std::uint32_t> bad_magic = *good;
    bad_magic[0] = 0x12345678;
    for (const auto& words : {zero_count, overrun, truncated, bad_magic}) {
        EXPECT_FALSE(detail::reflect_spirv(words));
    }
}

}  // namespace
}  // namespace gpu::testing
