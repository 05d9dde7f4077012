#pragma once
// Buffers: vertex, index, uniform and storage data, copy sources and targets,
// and buffers mapped for reading back or written at creation.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gpu/result.hpp"

namespace gpu {

namespace detail {
struct BufferState;
}

struct BufferDescriptor {
    std::string label{};
    std::uint64_t size = 0;
    std::uint32_t usage = 0;  // BufferUsage bits
    // The buffer starts mapped for writing; `unmap` hands it to the GPU.
    bool mapped_at_creation = false;
};

enum class MapMode { Read, Write };
enum class MapState { Unmapped, Pending, Mapped };

class Buffer {
public:
    Buffer() = default;

    bool is_valid() const;
    std::uint64_t size() const;
    std::uint32_t usage() const;
    const std::string& label() const;
    MapState map_state() const;

    // Asks for a mapping; `done` runs from `Device::poll` once the GPU has
    // finished with the buffer (with an error when the request was refused).
    void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                   std::function<void(Result<void>)> done);
    // The mapped bytes of a range inside the mapping.
    Result<std::span<std::uint8_t>> get_mapped_range(std::uint64_t offset = 0,
                                                     std::uint64_t size = whole_size);
    void unmap();
    // Frees the memory once the GPU no longer uses it; later use is an error.
    void destroy();

    explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::BufferState>& state() const { return state_; }

private:
    std::shared_ptr<detail::BufferState> state_{};
};

}  // namespace gpu
