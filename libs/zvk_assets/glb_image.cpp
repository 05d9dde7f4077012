/*
 * Turns the bytes of a picture into a Picture, choosing the decoder by the first two bytes. Both
 * decoders refuse sides of zero or above kMaxSide, and a failure of either comes back as an empty
 * optional without a reason.
 */
#include <turbojpeg.h>

#include "zvk_assets/glb.hpp"
#include "zvk_assets/png_decode.hpp"

namespace zvk_assets::glb {
namespace {

// WebGPU's baseline texture limit: whatever decodes can be uploaded.
constexpr std::uint32_t kMaxSide = 8192;

std::optional<Picture> decode_png(std::span<const std::uint8_t> bytes) {
    // Handed to the PNG decoder as its size check; a returned text means refusal.
    const auto within = [](std::uint32_t width, std::uint32_t height) -> std::optional<std::string> {
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return "too large";
        return std::nullopt;
    };
    auto picture = png::decode_rgba(bytes, std::nullopt, within);
    if (!picture) return std::nullopt;
    return Picture{picture->width, picture->height, std::move(picture->pixels)};
}

std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes) {
    tjhandle tj = tjInitDecompress();
    if (tj == nullptr) return std::nullopt;
    std::optional<Picture> out;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    // The header is read first, so the size is checked before it decides the allocation. CMYK and
    // YCCK are refused because TurboJPEG does not convert them to RGB.
    if (tjDecompressHeader3(tj, data, size, &width, &height, &subsampling, &colorspace) == 0 && width > 0 &&
        height > 0 && width <= int(kMaxSide) && height <= int(kMaxSide) && colorspace != TJCS_CMYK &&
        colorspace != TJCS_YCCK) {
        const bool grey = colorspace == TJCS_GRAY;
        const int format = grey ? TJPF_GRAY : TJPF_RGB;
        std::vector<std::uint8_t> raw(std::size_t(width) * height * tjPixelSize[format]);
        if (tjDecompress2(tj, data, size, raw.data(), width, 0, height, format, TJFLAG_ACCURATEDCT) == 0) {
            out = Picture{std::uint32_t(width), std::uint32_t(height), grey ? expand_grey(raw) : expand_rgb(raw)};
        }
    }
    // No path returns between creating the handle and this line, so it is released after failures
    // too.
    tjDestroy(tj);
    return out;
}

}  // namespace

std::optional<Picture> decode_image(std::span<const std::uint8_t> bytes) {
    // FF D8 opens a JPEG; everything else is tried as PNG.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decode_jpeg(bytes);
    return decode_png(bytes);
}

}  // namespace zvk_assets::glb
