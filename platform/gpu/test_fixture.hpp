#pragma once
// The fixture of the layer's tests: a headless device with the validation
// layer on; a test fails on any validation message, including those of
// objects freed at its end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpu/test_support.hpp"

namespace gpu::testing {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = open_headless();
        ASSERT_TRUE(opened) << opened.error();
        gpu_ = std::move(*opened);
        device = gpu_.device;
        queue = gpu_.queue;
    }

    void TearDown() override {
        if (device.state()) {
            EXPECT_TRUE(device.poll(PollType::Wait));
        }
        device = Device();
        queue = Queue();
        gpu_.device = Device();
        gpu_.queue = Queue();
        gpu_.adapter = Adapter();
        EXPECT_THAT(*gpu_.messages, ::testing::IsEmpty());
    }

    const Adapter& adapter() const { return gpu_.adapter; }

    // Runs `work` inside a validation scope and gives what it caught.
    template <class Work>
    std::optional<Error> caught(Work&& work) {
        device.push_error_scope(ErrorFilter::Validation);
        work();
        return device.pop_error_scope();
    }

    Texture target(std::uint32_t width, std::uint32_t height, TextureFormat format = TextureFormat::Rgba8Unorm) {
        return device.create_texture({"target", {width, height, 1}, 1, 1, TextureDimension::D2, format,
                                      TextureUsage::RenderAttachment | TextureUsage::CopySrc |
                                          TextureUsage::CopyDst | TextureUsage::TextureBinding});
    }

    std::vector<std::uint8_t> read(const Texture& texture) {
        auto bytes = read_texture(device, queue, texture);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    Device device;
    Queue queue;

private:
    Headless gpu_;
};

}  // namespace gpu::testing
