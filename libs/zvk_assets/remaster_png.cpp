#include <png.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zvk_assets/remaster.hpp"
#include "zvk_core/files.hpp"

namespace zvk_assets::remaster {
namespace {

namespace fs = std::filesystem;

// What libpng's callbacks reach. Plain data only: libpng leaves its
// functions by longjmp, which must not skip destructors.
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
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
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->offset < count) png_error(png, "unexpected end of file");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// Reads up to the image data and sets the expansions: palettes and low bit
// depths to 8-bit channels, transparency to alpha, 16 bits to 8; then grey
// to RGB and an opaque alpha where there is none, so that rows arrive as
// the RGBA of level 0 and need no second copy.
bool read_header(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    header->passes = png_set_interlace_handling(png);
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

Result<texture::Texture> load_png(const fs::path& path) {
    const auto fail = [&](std::string_view message) {
        return zvk_core::fail(Error{fmt::format("{}: {}", path.string(), message)});
    };
    // The file's bytes are held while decoding: a file past the limit could
    // never decode within it.
    const auto bytes = zvk_core::read_regular_file(path, png_memory_limit);
    if (!bytes) return fail(bytes.error().text());

    Source source{bytes->data(), bytes->size()};
    ReadStruct rs;
    rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
    if (rs.png) rs.info = png_create_info_struct(rs.png);
    if (!rs.png || !rs.info) return fail("out of memory");
    png_set_read_fn(rs.png, &source, on_read);
    png_set_chunk_malloc_max(rs.png, png_memory_limit);

    Header header;
    if (!read_header(rs.png, rs.info, &header)) return fail(source.message);
    // The limit is on the decoded picture, which is always RGBA here, not on
    // the file's rows: a grey file's rows are a quarter of it. The mip chain
    // built afterwards adds at most a third more, so a 4096 x 4096 texture
    // still loads.
    const std::uint64_t needed = std::uint64_t{header.width} * header.height * 4;
    if (needed > png_memory_limit) {
        return fail(fmt::format("{} x {} pixels need {} bytes, more than the decoding limit of {}", header.width,
                                header.height, needed, png_memory_limit));
    }
    if (header.color_type == PNG_COLOR_TYPE_PALETTE) return fail("indexed colour left unexpanded");
    if (header.channels != 4 || header.row_bytes != std::size_t{header.width} * 4) {
        return fail(fmt::format("{} channels of {} bytes a row left after expanding to RGBA", header.channels,
                                header.row_bytes));
    }

    std::vector<std::uint8_t> rgba(std::size_t{header.width} * header.height * 4);
    if (!read_rows(rs.png, header, rgba.data())) return fail(source.message);
    texture::Texture t;
    t.name = path.string();
    t.width = header.width;
    t.height = header.height;
    t.levels = mip_chain(header.width, header.height, std::move(rgba));
    return t;
}

std::vector<std::vector<std::uint8_t>> mip_chain(std::uint32_t width, std::uint32_t height,
                                                 std::vector<std::uint8_t> rgba) {
    std::size_t w = width, h = height;
    rgba.resize(w * h * 4);
    std::vector<std::vector<std::uint8_t>> levels;
    levels.push_back(std::move(rgba));
    while (w > 1 || h > 1) {
        const std::size_t nw = std::max<std::size_t>(1, w / 2);
        const std::size_t nh = std::max<std::size_t>(1, h / 2);
        const std::vector<std::uint8_t>& prev = levels.back();
        std::vector<std::uint8_t> next(nw * nh * 4);
        for (std::size_t y = 0; y < nh; ++y) {
            for (std::size_t x = 0; x < nw; ++x) {
                const std::size_t xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
                const std::size_t ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
                const std::uint8_t* p[4] = {&prev[(ys[0] * w + xs[0]) * 4], &prev[(ys[0] * w + xs[1]) * 4],
                                            &prev[(ys[1] * w + xs[0]) * 4], &prev[(ys[1] * w + xs[1]) * 4]};
                std::uint32_t alpha = 0;
                for (const std::uint8_t* q : p) alpha += q[3];
                std::uint8_t* out = &next[(y * nw + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t sum = 0;
                    if (alpha > 0) {
                        for (const std::uint8_t* q : p) sum += std::uint32_t{q[c]} * q[3];
                        out[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
                    } else {
                        for (const std::uint8_t* q : p) sum += q[c];
                        out[c] = static_cast<std::uint8_t>((sum + 2) / 4);
                    }
                }
                out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
            }
        }
        levels.push_back(std::move(next));
        w = nw;
        h = nh;
    }
    return levels;
}

}  // namespace zvk_assets::remaster
