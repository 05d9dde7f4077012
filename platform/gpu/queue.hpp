#pragma once
// The device's one queue. Writes take effect before any command buffer
// submitted after them, in call order.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gpu/buffer.hpp"
#include "gpu/command_encoder.hpp"
#include "gpu/texture.hpp"

namespace gpu {

namespace detail {
struct DeviceState;
}

class Queue {
public:
    Queue() = default;

    void submit(std::span<const CommandBuffer> command_buffers);
    void submit(const CommandBuffer& command_buffer) { submit(std::span(&command_buffer, 1)); }
    void write_buffer(const Buffer& buffer, std::uint64_t offset,
                      std::span<const std::uint8_t> data);
    // Rows of `data` follow `layout`; for compressed formats they are rows of
    // blocks. No 256-byte row alignment is needed here.
    void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                       const TexelCopyBufferLayout& layout, const Extent3d& size);

    explicit Queue(std::shared_ptr<detail::DeviceState> device) : device_(std::move(device)) {}

private:
    std::shared_ptr<detail::DeviceState> device_{};
};

}  // namespace gpu
