/*
 * Checks the overlay's logic that needs no GPU device: batching quads, placing pictures on a
 * page's shelves, looking up blend entries and choosing backends. Batching turns a list of quads
 * into an order, which holds indices into that list, and runs, which are counted stretches of the
 * order that can share one draw. The tests state both as plain numbers, so a change in sorting,
 * skipping or joining shows up directly.
 */
#include "zvk_render/overlay.hpp"

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

namespace zvk_render::overlay {
namespace {

// Sets only the texture, key and blend, which decide the batching in these tests; the corners play
// no part.
OverlayQuad quad(std::uint64_t texture, std::uint32_t key, std::uint8_t blend = 2) {
    OverlayQuad q;
    q.texture = texture;
    q.key = key;
    q.blend = blend;
    return q;
}

// Batches without a page lookup, so each texture stands for itself. Ids outside the known set act
// as forgotten textures.
Batches batch_of(const std::vector<OverlayQuad>& quads, const std::set<std::uint64_t>& known = {1, 2}) {
    return batch(std::span<const OverlayQuad>(quads), [&](std::uint64_t id) { return known.count(id) != 0; });
}

TEST(OverlayBatch, SortsByKeyStably) {
    // Keys 5, 1, 5, 1 give indices 1 and 3, then 0 and 2. Quads of equal key keep their list
    // order, which decides what lies on top.
    const Batches b = batch_of({quad(1, 5), quad(1, 1), quad(1, 5), quad(1, 1)});
    EXPECT_EQ(b.order, (std::vector<std::size_t>{1, 3, 0, 2}));
}

TEST(OverlayBatch, RunsOfEqualTextureAndBlend) {
    struct Case {
        std::vector<OverlayQuad> quads;
        std::vector<std::size_t> run_counts;
    };
    const Case cases[] = {
        {{quad(1, 0), quad(1, 0), quad(1, 0)}, {3}},
        {{quad(1, 0), quad(1, 0, 7), quad(1, 0)}, {1, 1, 1}},
        {{quad(1, 0), quad(2, 0), quad(2, 0)}, {1, 2}},
        // Past the end of the list is entry 2, so it joins a run of 2.
        {{quad(1, 0, 2), quad(1, 0, 99)}, {2}},
        // A forgotten texture's quad is dropped; its neighbours then join.
        {{quad(1, 0), quad(9, 0), quad(1, 0)}, {2}},
    };
    for (const Case& c : cases) {
        const Batches b = batch_of(c.quads);
        std::vector<std::size_t> counts;
        std::size_t next = 0;
        for (const overlay::Run& run : b.runs) {
            // Runs have to follow one another without gaps or overlaps, each starting where the
            // counts so far end.
            EXPECT_EQ(run.first, next);
            next += run.count;
            counts.push_back(run.count);
        }
        EXPECT_EQ(counts, c.run_counts);
    }
}

TEST(OverlayBatch, PicturesOfOnePageShareARun) {
    // 1 and 2 lie in page 0, 3 in page 1, 4 and 5 are textures of their own.
    const std::vector<OverlayQuad> quads{quad(1, 0), quad(2, 0), quad(4, 0), quad(4, 0), quad(2, 0),
                                         quad(3, 0), quad(1, 0), quad(1, 0, 7), quad(5, 0), quad(1, 0)};
    // Equal keys keep the list order here. Neighbours join when page and blend agree, or texture
    // and blend for those on no page. Page 0 still comes up in several runs, because joining
    // across another texture would change what is drawn over what.
    const Batches b = batch(
        std::span<const OverlayQuad>(quads), [](std::uint64_t) { return true; },
        [](std::uint64_t id) { return id <= 2 ? 0u : id == 3 ? 1u : no_page; });
    std::vector<std::array<std::size_t, 3>> runs;
    for (const overlay::Run& run : b.runs) runs.push_back({run.count, run.texture, run.page});
    // Each entry is count, texture, page. A run carries the texture of its first quad, so the
    // first one, made of textures 1 and 2, says 1.
    const std::vector<std::array<std::size_t, 3>> want{
        {2, 1, 0}, {2, 4, no_page}, {1, 2, 0}, {1, 3, 1}, {1, 1, 0}, {1, 1, 0}, {1, 5, no_page}, {1, 1, 0}};
    EXPECT_EQ(runs, want);
}

TEST(OverlayShelves, LowestShelfThatHoldsItElseANewOneUntilThePageIsFull) {
    using At = std::optional<std::array<std::uint32_t, 2>>;
    // The page is 8 by 8. The calls open shelves at heights 0, 2 and 6, of height 2, 4 and 2,
    // which uses it up. Each later call depends on the widths that the earlier ones took.
    Shelves s(8);
    EXPECT_EQ(s.place(3, 2), At({0, 0}));
    EXPECT_EQ(s.place(3, 4), At({0, 2}));  // too tall for the first shelf
    EXPECT_EQ(s.place(2, 2), At({3, 0}));  // both hold it; the lower wastes less
    EXPECT_EQ(s.place(2, 3), At({3, 2}));
    EXPECT_EQ(s.place(4, 2), At({0, 6}));  // no shelf has the width left
    EXPECT_EQ(s.place(1, 1), At({5, 0}));
    EXPECT_EQ(s.place(4, 3), std::nullopt);  // and no height is left for a shelf
    // Wider than the page, and then a picture without width: both are refused.
    EXPECT_EQ(s.place(9, 1), std::nullopt);
    EXPECT_EQ(s.place(0, 1), std::nullopt);
    // Clearing drops the shelves, so a picture as large as the page fits again.
    s.clear();
    EXPECT_EQ(s.place(8, 8), At({0, 0}));
}

TEST(OverlayBatch, UnknownTexturesAreSkipped) {
    const Batches b = batch_of({quad(1, 0), quad(3, 0), quad(2, 0)});
    // Order still holds positions in the full list, so the skipped quad leaves a gap between 0 and
    // 2.
    EXPECT_EQ(b.order, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(batch_of({quad(3, 0)}).runs.empty());
}

TEST(OverlayBlend, IndexAndFactors) {
    // The list ends at 21; an index past it falls back to entry 2.
    EXPECT_EQ(blend_index(21), 21);
    EXPECT_EQ(blend_index(22), 2);
    EXPECT_EQ(blend_index(99), 2);
    EXPECT_EQ(blend_factor(0), gpu::BlendFactor::One);
    EXPECT_EQ(blend_factor(11), gpu::BlendFactor::One);
    EXPECT_EQ(blend_factor(9), gpu::BlendFactor::Dst);
    const gpu::ColorTargetState replace = colour_target(gpu::TextureFormat::Rgba8Unorm, blends[20]);
    EXPECT_FALSE(replace.blend);
    // Entry 9 takes the source from the destination. Its mask of 7 has bits 0 to 2 set, so it
    // writes colour and leaves alpha alone.
    const gpu::ColorTargetState sub = colour_target(gpu::TextureFormat::Rgba8Unorm, blends[9]);
    ASSERT_TRUE(sub.blend);
    EXPECT_EQ(sub.blend->alpha.operation, gpu::BlendOperation::ReverseSubtract);
    EXPECT_EQ(sub.write_mask, 7u);
}

TEST(PrimaryBackends, NeverOpenGlUnlessTheEnvironmentSaysSo) {
    // Variables set in the shell that runs the tests would change the result, so they are removed
    // first.
    unsetenv("GPU_BACKEND");
    unsetenv("GPU_VALIDATION");
    int calls = 0;
    gpu::InstanceDescriptor d;
    d.backends = gpu::Backend::Gl;
    d.flags = gpu::InstanceFlag::Validation;
    d.on_validation_message = [&](const std::string&) { ++calls; };
    gpu::InstanceDescriptor out = primary_backends(d);
    // The descriptor asked for OpenGL alone, and the function replaces that choice while passing
    // flags and callback through. 46 includes the 2 that Vulkan gives below.
    EXPECT_EQ(out.backends, 46u);
    EXPECT_EQ(out.flags, d.flags);
    ASSERT_TRUE(out.on_validation_message);
    out.on_validation_message("x");
    EXPECT_EQ(calls, 1);

    setenv("GPU_BACKEND", "vulkan", 1);
    EXPECT_EQ(primary_backends(d).backends, 2u);
    setenv("GPU_BACKEND", "gl", 1);
    EXPECT_EQ(primary_backends(d).backends, std::uint32_t{gpu::Backend::Gl});
    // The environment is shared by the whole process, so it is put back for tests that run later.
    unsetenv("GPU_BACKEND");
}

}  // namespace
}  // namespace zvk_render::overlay
