// Queue writes share staging memory: many writes of one batch sit side by
// side, a long run of writes is submitted part by part, and staging memory
// is taken again only once the GPU has read it.

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using StagingTest = GpuTest;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u + seed) >> 11);
    return bytes;
}

// The whole buffer as it is after every earlier write and submission.
std::vector<std::uint8_t> contents(const Device& device, Queue& queue, const Buffer& buffer) {
    auto bytes = read_buffer(device, queue, buffer);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Sizes that leave every later write at an odd place in the shared memory,
// textures of odd widths and a layout offset among them, and one write
// bigger than the shared pieces: nothing is submitted until they are read.
TEST_F(StagingTest, WritesOfOneBatchLandWhereTheyWereSent) {
    std::vector<std::uint8_t> expected(8u << 20, 0);
    Buffer buffer = device.create_buffer_init("target", BufferUsage::CopySrc | BufferUsage::CopyDst, expected);
    struct Picture {
        Texture texture;
        std::vector<std::uint8_t> texels;
    };
    std::vector<Picture> pictures;
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < 60; ++i) {
        const auto bytes = pattern(4 * (1 + i % 7), i);
        queue.write_buffer(buffer, at, bytes);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
        at += bytes.size() + 4;
        if (i % 10 == 3) {
            const std::uint32_t width = 1 + i % 5, height = 2 + i % 3;
            Picture picture{target(width, height), pattern(std::size_t{width} * height * 4, 100 + i)};
            // Eight bytes before the texels that the layout skips.
            std::vector<std::uint8_t> data(8 + picture.texels.size(), 0xEE);
            std::copy(picture.texels.begin(), picture.texels.end(), data.begin() + 8);
            queue.write_texture({picture.texture}, data, {8, width * 4, height}, {width, height, 1});
            pictures.push_back(std::move(picture));
        }
    }
    const auto big = pattern(5u << 20, 7);
    queue.write_buffer(buffer, 2u << 20, big);
    std::copy(big.begin(), big.end(), expected.begin() + (2 << 20));
    const auto after = pattern(12, 8);
    queue.write_buffer(buffer, at, after);
    std::copy(after.begin(), after.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));

    const auto got = contents(device, queue, buffer);
    ASSERT_EQ(got.size(), expected.size());
    const auto wrong = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    EXPECT_EQ(wrong, static_cast<std::ptrdiff_t>(got.size())) << "the first wrong byte";
    for (const Picture& picture : pictures) EXPECT_EQ(read(picture.texture), picture.texels);
}

// Two passes over a buffer larger than a batch may stage, with a copy
// submitted between them: the copy sees the whole first pass and none of the
// second, and the end holds the second pass, whatever memory the second
// pass's writes took again.
TEST_F(StagingTest, LongRunsOfWritesKeepTheirOrder) {
    const std::uint64_t size = 24u << 20, piece = 256u << 10;
    Buffer buffer = device.create_buffer({"target", size, BufferUsage::CopySrc | BufferUsage::CopyDst, false});
    Buffer first = device.create_buffer({"first", size, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    std::vector<std::uint8_t> passes[2];
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        passes[pass] = pattern(size, 1000 * (pass + 1));
        for (std::uint64_t at = 0; at < size; at += piece) {
            queue.write_buffer(buffer, at, std::span(passes[pass]).subspan(at, piece));
        }
        if (pass == 0) {
            CommandEncoder encoder = device.create_command_encoder("first");
            encoder.copy_buffer_to_buffer(buffer, 0, first, 0, size);
            queue.submit(encoder.finish());
        }
    }
    EXPECT_TRUE(contents(device, queue, buffer) == passes[1]);
    first.map_async(MapMode::Read, 0, whole_size, nullptr);
    ASSERT_TRUE(device.poll(PollType::Wait));
    auto range = first.get_mapped_range();
    ASSERT_TRUE(range);
    EXPECT_TRUE(std::equal(range->begin(), range->end(), passes[0].begin(), passes[0].end()));
    first.unmap();
}

}  // namespace
}  // namespace gpu::testing
