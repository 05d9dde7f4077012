#include "zvk_game/fe/write_png.hpp"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "zvk_core/files.hpp"

namespace zvk_game::fe {
namespace {

constexpr std::size_t buffer_size = 8192;

// What libpng's callbacks reach. Plain data only: libpng leaves its
// functions by longjmp, which must not skip destructors.
struct Sink {
    int fd = -1;
    std::size_t used = 0;
    int write_errno = 0;  // set when the file refused bytes
    char message[256] = {};
    std::uint8_t buffer[buffer_size];
};

// The whole buffer to the file; false with errno kept on failure.
bool drain(Sink* sink) {
    std::size_t done = 0;
    while (done < sink->used) {
        const ssize_t n = ::write(sink->fd, sink->buffer + done, sink->used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->write_errno = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    sink->used = 0;
    return true;
}

void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    while (count > 0) {
        if (sink->used == buffer_size && !drain(sink)) png_error(png, "write failed");
        const std::size_t n = std::min(count, buffer_size - sink->used);
        std::memcpy(sink->buffer + sink->used, data, n);
        sink->used += n;
        data += n;
        count -= n;
    }
}

// The buffer goes out when full and once at the end, not at libpng's flushes.
void on_flush(png_structp) {}

bool encode(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, pixels + y * row_bytes);
    png_write_end(png, info);
    return true;
}

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

struct File {
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

zvk_core::Result<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                              std::uint32_t height, std::vector<std::uint8_t> pixels) {
    // libpng reads height rows of width pixels: fewer bytes would be read past.
    const std::uint64_t expected = std::uint64_t{width} * height * 4;
    if (pixels.size() != expected) {
        return zvk_core::fail(fmt::format("{} bytes of pixels for a {}x{} picture", pixels.size(), width, height));
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;

    const std::string shown = path.string();
    File file;
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file.fd < 0) return zvk_core::fail(fmt::format("{}: {}", shown, zvk_core::io_error_from_errno(errno).text()));

    auto sink = std::make_unique<Sink>();
    sink->fd = file.fd;
    WriteStruct ws;
    ws.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink.get(), on_error, on_warning);
    if (ws.png) ws.info = png_create_info_struct(ws.png);
    if (!ws.png || !ws.info) return zvk_core::fail(std::string("out of memory"));
    png_set_write_fn(ws.png, sink.get(), on_write, on_flush);

    const auto file_error = [&](int code) {
        return zvk_core::fail(fmt::format("{}: {}", shown, zvk_core::io_error_from_errno(code).text()));
    };
    if (!encode(ws.png, ws.info, width, height, pixels.data())) {
        if (sink->write_errno != 0) return file_error(sink->write_errno);
        return zvk_core::fail(std::string(sink->message));
    }
    if (!drain(sink.get())) return file_error(sink->write_errno);
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return file_error(errno);
    return {};
}

}  // namespace zvk_game::fe
