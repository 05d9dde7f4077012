// Buffers: queue writes, copies, mapping for reading, mapped creation, and
// the rules that keep a bad range from reaching the driver.

#include <algorithm>
#include <cstring>

#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using ::testing::HasSubstr;

using BufferTest = GpuTest;

// Waits for the GPU and returns the whole buffer, which needs MAP_READ and a size that is a
// multiple of 4. The callback writes to a local variable, so it has to run before this returns,
// and the waiting poll sees to that. A failed mapping gives an empty vector, which also fails the
// caller's comparison.
std::vector<std::uint8_t> map_and_read(const Device& device, Buffer& buffer) {
    bool mapped = false;
    buffer.map_async(MapMode::Read, 0, whole_size, [&](Result<void> done) { mapped = done.has_value(); });
    EXPECT_FALSE(mapped);  // callbacks run from poll, never inside map_async
    EXPECT_TRUE(device.poll(PollType::Wait));
    EXPECT_TRUE(mapped);
    auto range = buffer.get_mapped_range();
    EXPECT_TRUE(range);
    // Copied out before `unmap`, since the range points into the mapping.
    std::vector<std::uint8_t> bytes = range ? std::vector<std::uint8_t>(range->begin(), range->end())
                                            : std::vector<std::uint8_t>{};
    buffer.unmap();
    return bytes;
}

TEST_F(BufferTest, WriteCopyAndMapReadGiveTheBytesBack) {
    std::vector<std::uint8_t> data(1024);
    // The values wrap at 256, so index 20 holds 260 - 256 = 4. As 13 is odd, 256 bytes in a row
    // hold each value once, and a copy shifted by less than that would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
    Buffer source = device.create_buffer({"source", 1024, BufferUsage::CopySrc | BufferUsage::CopyDst, false});
    Buffer readback = device.create_buffer({"readback", 512, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    queue.write_buffer(source, 0, data);
    CommandEncoder encoder = device.create_command_encoder("copy");
    encoder.copy_buffer_to_buffer(source, 256, readback, 0, 512);
    queue.submit(encoder.finish());
    // The copy took 512 bytes from offset 256, hence source bytes 256 to 767.
    EXPECT_EQ(map_and_read(device, readback), std::vector<std::uint8_t>(data.begin() + 256, data.begin() + 768));
}

// As WebGPU asks, a new buffer reads as zeros, even in memory that an
// earlier buffer filled and gave back.
TEST_F(BufferTest, NewBuffersHoldZeros) {
    // The first size equals that of the old buffer, which lets its memory be handed out again. The
    // second is not a multiple of 4, so it depends on the rounding in `make_raw_buffer`.
    for (std::uint64_t size : {std::uint64_t{4096}, std::uint64_t{6}}) {
        const std::vector<std::uint8_t> filled(4096, 0xAB);
        {
            Buffer old = device.create_buffer({"old", 4096, BufferUsage::Storage | BufferUsage::CopyDst, false});
            queue.write_buffer(old, 0, filled);
            // An empty submission is enough to send the queued write. The wait then lets the GPU
            // finish, so that `old` can give back memory that really holds 0xAB when the scope
            // ends.
            queue.submit(std::span<const CommandBuffer>{});
            ASSERT_TRUE(device.poll(PollType::Wait));
        }
        Buffer fresh = device.create_buffer({"fresh", size, BufferUsage::Storage | BufferUsage::CopySrc, false});
        Buffer readback = device.create_buffer({"readback", 8, BufferUsage::MapRead | BufferUsage::CopyDst, false});
        CommandEncoder encoder = device.create_command_encoder("copy");
        // Copies 8 bytes for size 4096, but 6 / 4 * 4 = 4 for size 6. The other 4 bytes compared
        // below are then the zeros `readback` was created with.
        encoder.copy_buffer_to_buffer(fresh, 0, readback, 0, std::min<std::uint64_t>(size / 4 * 4, 8));
        queue.submit(encoder.finish());
        EXPECT_EQ(map_and_read(device, readback), std::vector<std::uint8_t>(8, 0)) << size;
    }
}

// The 7 bytes are rounded up to a size of 8, and the added byte must read as zero. The usage has
// no COPY_DST: the initial upload does not need it.
TEST_F(BufferTest, MappedAtCreationHoldsItsContents) {
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    Buffer source = device.create_buffer_init("init", BufferUsage::CopySrc | BufferUsage::Vertex, bytes);
    EXPECT_EQ(source.size(), 8u);
    EXPECT_EQ(source.map_state(), MapState::Unmapped);
    Buffer readback = device.create_buffer({"readback", 8, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    CommandEncoder encoder = device.create_command_encoder("copy");
    encoder.copy_buffer_to_buffer(source, 0, readback, 0, 8);
    queue.submit(encoder.finish());
    EXPECT_EQ(map_and_read(device, readback), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(BufferTest, BadDescriptorsGiveInvalidBuffers) {
    struct Case {
        const char* what;
        BufferDescriptor descriptor;
        const char* message;
    };
    // Each row breaks a single rule, so the message shows which check caught it. The size that is
    // too big is still a multiple of 4, and 6 is refused only because the buffer is mapped at
    // creation.
    const Case cases[] = {
        {"no usage", {"b", 16, 0, false}, "usage is empty"},
        {"map read with vertex", {"b", 16, BufferUsage::MapRead | BufferUsage::Vertex, false}, "MAP_READ"},
        {"too big", {"b", (256ull << 20) + 4, BufferUsage::Vertex, false}, "above the limit"},
        {"mapped odd size", {"b", 6, BufferUsage::Vertex, true}, "multiple of 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buffer;
        // Assigned from inside the lambda so that the returned buffer can be examined after the
        // error is caught.
        auto error = caught([&] { buffer = device.create_buffer(c.descriptor); });
        ASSERT_TRUE(error);
        EXPECT_THAT(error->message, HasSubstr(c.message));
        EXPECT_FALSE(buffer.is_valid());
    }
}

TEST_F(BufferTest, WritesOutsideTheBufferAreRefused) {
    Buffer buffer = device.create_buffer({"small", 16, BufferUsage::CopyDst | BufferUsage::Uniform, false});
    const std::uint8_t data[20] = {};
    auto past_end = caught([&] { queue.write_buffer(buffer, 0, data); });
    ASSERT_TRUE(past_end);
    EXPECT_THAT(past_end->message, HasSubstr("do not fit"));
    // Bytes 2 to 5 would fit in the 16, so only the alignment can be at fault.
    auto misaligned = caught([&] { queue.write_buffer(buffer, 2, std::span(data, 4)); });
    ASSERT_TRUE(misaligned);
    Buffer no_copy = device.create_buffer({"no copy", 16, BufferUsage::Uniform, false});
    // Offset and size are both fine here, which leaves the missing usage as the only reason to
    // refuse.
    auto usage = caught([&] { queue.write_buffer(no_copy, 0, std::span(data, 4)); });
    ASSERT_TRUE(usage);
    EXPECT_THAT(usage->message, HasSubstr("COPY_DST"));
}

TEST_F(BufferTest, MapRequestsFollowTheRules) {
    Buffer buffer = device.create_buffer({"readback", 64, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    std::optional<Result<void>> outcome;
    auto error = caught([&] {
        buffer.map_async(MapMode::Write, 0, 64, [&](Result<void> done) { outcome = done; });
        // The poll belongs inside `caught`, because a refused request still gets its callback from
        // there.
        ASSERT_TRUE(device.poll(PollType::Wait));
    });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, HasSubstr("MAP_WRITE"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->has_value());

    // Accepted because the refusal above left the buffer unmapped. It also shows that a null
    // callback is allowed.
    buffer.map_async(MapMode::Read, 0, 64, nullptr);
    // No poll has run yet, so the buffer is still pending, and that alone is enough to refuse a
    // second request.
    auto twice = caught([&] { buffer.map_async(MapMode::Read, 0, 64, nullptr); });
    ASSERT_TRUE(twice);
    EXPECT_THAT(twice->message, HasSubstr("already mapped"));
    ASSERT_TRUE(device.poll(PollType::Wait));
    EXPECT_EQ(buffer.map_state(), MapState::Mapped);
    // The mapping ends at 64, so 128 bytes from offset 0 do not fit.
    EXPECT_FALSE(buffer.get_mapped_range(0, 128));

    // A mapped buffer cannot be used by the GPU.
    Buffer source = device.create_buffer({"source", 64, BufferUsage::CopySrc, false});
    auto busy = caught([&] {
        CommandEncoder encoder = device.create_command_encoder("copy");
        encoder.copy_buffer_to_buffer(source, 0, buffer, 0, 64);
        queue.submit(encoder.finish());
    });
    ASSERT_TRUE(busy);
    EXPECT_THAT(busy->message, HasSubstr("mapped"));
    buffer.unmap();
}

TEST_F(BufferTest, DestroyedBufferInASubmissionIsAnError) {
    Buffer a = device.create_buffer({"a", 64, BufferUsage::CopySrc, false});
    Buffer b = device.create_buffer({"b", 64, BufferUsage::CopyDst, false});
    CommandEncoder encoder = device.create_command_encoder("copy");
    encoder.copy_buffer_to_buffer(a, 0, b, 0, 64);
    CommandBuffer commands = encoder.finish();
    // Destroyed only after `finish`, so recording succeeds and the error has to come from the
    // submission.
    a.destroy();
    auto error = caught([&] { queue.submit(commands); });
    ASSERT_TRUE(error);
    EXPECT_THAT(error->message, HasSubstr("destroyed"));
}

// `source` and the encoder go out of scope right after the submission, before anything has waited
// for the GPU. `readback` starts as zeros, so 0xAB can only come from a copy that ran with its
// source still alive.
TEST_F(BufferTest, DroppedObjectsStayAliveUntilTheGpuIsDone) {
    Buffer readback = device.create_buffer({"readback", 256, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    {
        std::vector<std::uint8_t> data(256, 0xAB);
        Buffer source = device.create_buffer({"source", 256, BufferUsage::CopySrc | BufferUsage::CopyDst, false});
        queue.write_buffer(source, 0, data);
        CommandEncoder encoder = device.create_command_encoder("copy");
        encoder.copy_buffer_to_buffer(source, 0, readback, 0, 256);
        queue.submit(encoder.finish());
    }
    EXPECT_EQ(map_and_read(device, readback), std::vector<std::uint8_t>(256, 0xAB));
}

}  // namespace
}  // namespace gpu::testing
