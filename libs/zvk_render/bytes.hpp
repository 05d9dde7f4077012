#pragma once
// Plain values as the bytes that buffer writes take.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zvk_render {

inline std::span<const std::uint8_t> as_bytes(const void* data, std::size_t size) {
    return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace zvk_render
