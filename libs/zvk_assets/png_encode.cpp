/*
 * Turns RGBA pixels into PNG bytes held in memory. The pixel count is checked first, then libpng
 * writes header, rows and trailer from a single guarded function while a write callback appends
 * its output to a byte list. Errors travel by longjmp back to that function, with their text left
 * in a sink that both callbacks share, so list and sink must outlive the libpng handles.
 */
#include "zvk_assets/png_encode.hpp"

#include <png.h>

#include <fmt/format.h>

#include <cstdio>
#include <memory>

namespace zvk_assets::png {
namespace {

// What libpng's callbacks reach. libpng leaves its functions by longjmp,
// which must not skip destructors: the byte list lives with the caller and
// grows only inside the write callback, between libpng's own frames.
struct Sink {
    std::vector<std::uint8_t>* bytes = nullptr;
    bool out_of_memory = false;
    char message[256] = {};
};

void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + count);
    } catch (...) {
        sink->out_of_memory = true;
    }
    // Raised outside the catch block, because a longjmp out of the handler would leave the caught
    // exception unfinished. The flag carries the failure across.
    if (sink->out_of_memory) png_error(png, "out of memory");
}

// Given to libpng although there is nothing to flush: with a null pointer it would fall back to
// its default, which treats the io pointer as a FILE.
void on_flush(png_structp) {}

bool encode(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = std::size_t{width} * 4;
    // Rows lie without padding, so row y starts at y * width * 4: row 2 of a 3-pixel-wide picture
    // starts at byte 24.
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, pixels + y * row_bytes);
    png_write_end(png, info);
    return true;
}

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

zvk_core::Result<std::vector<std::uint8_t>, std::string> encode_rgba(std::uint32_t width, std::uint32_t height,
                                                                     std::span<const std::uint8_t> pixels) {
    // libpng reads height rows of width pixels: fewer bytes would be read past.
    const std::uint64_t expected = std::uint64_t{width} * height * 4;
    // A 2 x 2 picture must bring exactly 16 bytes; a longer span is refused as well as a shorter
    // one.
    if (pixels.size() != expected) {
        return zvk_core::fail(fmt::format("{} bytes of pixels for a {}x{} picture", pixels.size(), width, height));
    }
    std::vector<std::uint8_t> bytes;
    auto sink = std::make_unique<Sink>();
    sink->bytes = &bytes;
    // Declared after `bytes` and `sink`, so it is destroyed before them on every return.
    WriteStruct ws;
    ws.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink.get(), on_error, on_warning);
    if (ws.png) ws.info = png_create_info_struct(ws.png);
    if (!ws.png || !ws.info) return zvk_core::fail(std::string("out of memory"));
    png_set_write_fn(ws.png, sink.get(), on_write, on_flush);
    if (!encode(ws.png, ws.info, width, height, pixels.data())) return zvk_core::fail(std::string(sink->message));
    return bytes;
}

}  // namespace zvk_assets::png
