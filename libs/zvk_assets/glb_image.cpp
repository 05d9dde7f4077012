#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstring>

#include "zvk_assets/glb.hpp"

namespace zvk_assets::glb {
namespace {

// WebGPU's baseline texture limit: whatever decodes can be uploaded.
constexpr std::uint32_t kMaxSide = 8192;

// What libpng's callbacks reach. Plain data only: libpng leaves by longjmp,
// which must not skip destructors.
struct PngSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
};

void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

void on_png_read(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->offset < count) png_error(png, "unexpected end of file");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int color_type = 0;
    int passes = 1;
    std::size_t row_bytes = 0;
};

bool png_header(png_structp png, png_infop info, PngHeader* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    h->width = png_get_image_width(png, info);
    h->height = png_get_image_height(png, info);
    if (h->width == 0 || h->height == 0 || h->width > kMaxSide || h->height > kMaxSide) return false;
    png_set_expand(png);
    png_set_strip_16(png);
    h->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    h->color_type = png_get_color_type(png, info);
    h->row_bytes = png_get_rowbytes(png, info);
    return true;
}

bool png_rows(png_structp png, const PngHeader& h, std::uint8_t* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < h.passes; ++pass) {
        for (png_uint_32 y = 0; y < h.height; ++y) png_read_row(png, out + y * h.row_bytes, nullptr);
    }
    return true;
}

std::optional<Picture> decode_png(std::span<const std::uint8_t> bytes) {
    PngSource source{bytes.data(), bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_png_error, on_png_warning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, on_png_read);
    std::optional<Picture> out;
    PngHeader h;
    if (png_header(png, info, &h)) {
        std::vector<std::uint8_t> rows(h.row_bytes * h.height);
        if (png_rows(png, h, rows.data())) {
            Picture picture{h.width, h.height, {}};
            switch (h.color_type) {
                case PNG_COLOR_TYPE_GRAY: picture.pixels = expand_grey(rows); break;
                case PNG_COLOR_TYPE_GRAY_ALPHA: picture.pixels = expand_grey_alpha(rows); break;
                case PNG_COLOR_TYPE_RGB: picture.pixels = expand_rgb(rows); break;
                case PNG_COLOR_TYPE_RGB_ALPHA: picture.pixels = std::move(rows); break;
                default: break;
            }
            if (!picture.pixels.empty()) out = std::move(picture);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes) {
    tjhandle tj = tjInitDecompress();
    if (tj == nullptr) return std::nullopt;
    std::optional<Picture> out;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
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
    tjDestroy(tj);
    return out;
}

}  // namespace

std::optional<Picture> decode_image(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decode_jpeg(bytes);
    return decode_png(bytes);
}

}  // namespace zvk_assets::glb
