/*
 * Turns PNG bytes in memory into 8-bit RGBA by driving libpng in two stages, header then rows,
 * with the caller's size check and the pixel allocation between them. libpng pulls its input
 * through a read callback; on failure an error callback stores the text in the shared source and
 * jumps back to the running stage, which returns false. The source must therefore outlive the
 * libpng handles.
 */
#include "zvk_assets/png_decode.hpp"

#include <png.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstring>

namespace zvk_assets::png {
namespace {

// What libpng's callbacks reach. Plain data only: libpng leaves its
// functions by longjmp, which must not skip destructors.
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Never passes `size`: on_read advances it only after checking that the bytes are there.
    std::size_t offset = 0;
    char message[256] = {};
};

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int color_type = 0;
    int passes = 1;
    std::size_t row_bytes = 0;
};

void on_error(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    // Copied before the jump, since the text may sit in a libpng frame that the jump discards; it
    // is cut to 255 characters.
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

// With a null handler libpng would print warnings to stderr itself.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // With 10 bytes, offset 8 and a count of 4, 2 < 4 raises the error; png_error does not return,
    // so nothing is copied.
    if (source->size - source->offset < count) png_error(png, "unexpected end of file");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// Reads up to the image data and sets the expansions, so that rows arrive
// as RGBA and need no second copy.
bool read_header(png_structp png, png_infop info, Header* header) {
    // Each stage sets its own jump target, because jumping into a function that has already
    // returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    header->passes = png_set_interlace_handling(png);
    // Applies the conversions requested above to `info`, so the getters below describe rows as
    // delivered, not as stored.
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->channels = png_get_channels(png, info);
    header->color_type = png_get_color_type(png, info);
    header->row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Row by row, pass by pass (as png_read_image does), without a table of
// row pointers.
bool read_rows(png_structp png, const Header& header, std::uint8_t* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < header.passes; ++pass) {
        // An interlaced picture takes several passes over the same rows, each adding its own
        // pixels, so `out` must keep what earlier passes wrote.
        for (png_uint_32 y = 0; y < header.height; ++y) png_read_row(png, out + y * header.row_bytes, nullptr);
    }
    return true;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

zvk_core::Result<Rgba, std::string> decode_rgba(std::span<const std::uint8_t> bytes,
                                                std::optional<std::size_t> chunk_limit, const SizeCheck& check) {
    Source source{bytes.data(), bytes.size()};
    ReadStruct rs;
    rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (rs.png) rs.info = png_create_info_struct(rs.png);
    if (!rs.png || !rs.info) return tl::unexpected(std::string("out of memory"));
    png_set_read_fn(rs.png, &source, on_read);
    if (chunk_limit) png_set_chunk_malloc_max(rs.png, *chunk_limit);

    Header header;
    if (!read_header(rs.png, rs.info, &header)) return tl::unexpected(std::string(source.message));
    if (auto refused = check(header.width, header.height)) return tl::unexpected(std::move(*refused));
    if (header.color_type == PNG_COLOR_TYPE_PALETTE) return tl::unexpected(std::string("indexed colour left unexpanded"));
    // read_rows steps by `row_bytes` through a buffer sized at four bytes a pixel, so the two must
    // agree: 100 pixels give 400 bytes.
    if (header.channels != 4 || header.row_bytes != std::size_t{header.width} * 4) {
        return tl::unexpected(fmt::format("{} channels of {} bytes a row left after expanding to RGBA", header.channels,
                                          header.row_bytes));
    }

    Rgba out{header.width, header.height, std::vector<std::uint8_t>(std::size_t{header.width} * header.height * 4)};
    if (!read_rows(rs.png, header, out.pixels.data())) return tl::unexpected(std::string(source.message));
    return out;
}

}  // namespace zvk_assets::png
