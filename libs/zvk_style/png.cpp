/*
 * Decodes PNG bytes for the style's art, turning any decoder error into an empty result and
 * dropping its message.
 */
#include "zvk_style/png.hpp"

#include <string>

#include "zvk_assets/png_decode.hpp"

namespace zvk_style {
namespace {
constexpr std::uint64_t decoded_limit = 64ull << 20;
}

std::optional<Picture> decode_png(std::span<const std::uint8_t> bytes) {
    // Refused from the header, before any pixel memory is taken.
    const auto within = [](std::uint32_t width, std::uint32_t height) -> std::optional<std::string> {
        // Multiplied in 64 bits: 65536 x 16384 x 4 is 2^32, which would wrap to 0 in 32 bits and
        // pass.
        if (std::uint64_t{width} * height * 4 <= decoded_limit) return std::nullopt;
        return std::string("too large");
    };
    auto decoded = zvk_assets::png::decode_rgba(bytes, decoded_limit, within);
    if (!decoded) return std::nullopt;
    return Picture{std::move(decoded->pixels), decoded->width, decoded->height};
}

}  // namespace zvk_style
